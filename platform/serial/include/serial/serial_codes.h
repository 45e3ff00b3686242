#pragma once
// The serial-port library's values, shared by its calls and its port objects: the
// baud rates, the parity codes and the results.

#include <array>
#include <cstdint>

// The baud rates a port can be set to, lowest first.
inline constexpr std::array<std::int32_t, 5> SERIAL_BAUD_RATES = {1200, 2400, 4800, 9600, 19200};
constexpr bool serialBaudSupported(std::int32_t baud) {
    for (std::int32_t rate : SERIAL_BAUD_RATES)
        if (rate == baud)
            return true;
    return false;
}

// Parity codes of serialOpen.
enum SerialParity : int {
    SERIAL_PARITY_NONE = 0,
    SERIAL_PARITY_ODD = 1,
    SERIAL_PARITY_EVEN = 2,
};

constexpr int SERIAL_OK = 0;
constexpr int SERIAL_BAD_PORT = -1;     // null port object or port number out of range
constexpr int SERIAL_BAD_ARGUMENT = -2; // unsupported baud, parity, sizes or item
constexpr int SERIAL_OPEN_FAILED = -3;  // device missing, not a terminal, or not set up
constexpr int SERIAL_BUSY = -4;         // device or port number already in use
constexpr int SERIAL_BUFFER_FULL = -5;  // no room in the transmit queue
constexpr int SERIAL_LINE_FULL = -6;    // line read stopped at size - 1 characters
constexpr int SERIAL_IO_ERROR = -7;     // the device reported an error or hung up
constexpr int SERIAL_TIMEOUT = -8;      // the time-out passed

constexpr int SERIAL_TERM_NONE = -1; // serialWriteString: no terminator
constexpr int SERIAL_TERM_CRLF = -2; // serialReadLineTimed: the pair CR LF ends the line

constexpr int SERIAL_ITEM_OVERFLOW = 4; // serialStatusItem: receive buffer overflowed
