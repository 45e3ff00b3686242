#pragma once
// What tests put in place of the screen, all in one place. An empty member is
// the real thing; the program itself never sets them.

#include <functional>

namespace kit {

class Display;

// Makes the display openDisplay gives for mode (as passed: 4, 3 or negative).
using DisplayFactory = std::function<Display*(int mode)>;

struct Seams {
    DisplayFactory displays;
};

// The seams in force; tests set and clear their members.
Seams& seams();

} // namespace kit
