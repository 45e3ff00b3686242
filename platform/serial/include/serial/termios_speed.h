#pragma once
// The termios speeds of the baud rates a port can be set to, and what a device
// port applies to its terminal.

#include <cstdint>
#include <functional>
#include <termios.h>

namespace serial {

// B1200, B2400, B4800, B9600 or B19200 for that rate; B0 for any other.
speed_t termiosSpeed(std::int32_t baud);

// Tests: called with the settings every device open applies, since a
// pseudo-terminal drops some of them (parity enable); empty to stop.
using TermiosHook = std::function<void(const termios&)>;
void setTermiosHookForTests(TermiosHook hook);

} // namespace serial
