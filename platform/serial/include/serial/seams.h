#pragma once
// What tests put in place of the host, all in one place. An empty member is
// the real thing; the program itself never sets them. (Ports themselves are
// chosen with setPortFactory.)

#include <functional>
#include <termios.h>

namespace serial {

// Called with the settings every device open applies, since a pseudo-terminal
// drops some of them (parity enable).
using TermiosHook = std::function<void(const termios&)>;

struct Seams {
    TermiosHook termios;
};

// The seams in force; tests set and clear their members.
Seams& seams();

} // namespace serial
