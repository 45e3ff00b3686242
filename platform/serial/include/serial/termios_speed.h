#pragma once
// The termios speeds of the baud rates a port can be set to.

#include <cstdint>
#include <termios.h>

namespace serial {

// B1200, B2400, B4800, B9600 or B19200 for that rate; B0 for any other.
speed_t termiosSpeed(std::int32_t baud);

} // namespace serial
