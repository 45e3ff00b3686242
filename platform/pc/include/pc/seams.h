#pragma once
// What tests put in place of the machine, all in one place. An empty member
// is the real thing; the program itself never sets them. (The clock has its
// own seam, pc::ScopedClock, since the program chooses its clock too.)

#include <optional>

#include "pc/memory_figures.h"

namespace pc {

struct Seams {
    // What memoryFigures() answers, in place of the figures read from Linux.
    std::optional<MemoryFigures> memoryFigures;
};

// The seams in force; tests set and clear their members.
Seams& seams();

} // namespace pc
