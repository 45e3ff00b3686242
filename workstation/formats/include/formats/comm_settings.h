#pragma once
// The communication settings and comm.cfg: three decimal lines (port index,
// baud rate, parity code), read at start and written at exit.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "serial/serial.h"

struct CommSettings {
    std::int16_t portIndex = 0;               // 0 = COM1, 1 = COM2
    std::int32_t baud = 1200;                 // one of SERIAL_BAUD_RATES
    std::int16_t parity = SERIAL_PARITY_NONE; // a SerialParity
    bool operator==(const CommSettings&) const = default;
};

// The settings the main window starts with, and falls back to: COM1, 1200 baud,
// no parity.
inline constexpr CommSettings DEFAULT_COMM_SETTINGS{0, 1200, SERIAL_PARITY_NONE};

// Formatted extraction of the three values. false (settings untouched) when the
// stream fails: a value missing, unreadable or outside its type's range. On
// success each out-of-range value is replaced by its default.
bool readCommSettings(std::istream& in, CommSettings& settings);
// The three values, each followed by "\n".
void writeCommSettings(std::ostream& out, const CommSettings& settings);

// The settings file.
inline constexpr const char* COMM_CFG_NAME = "comm.cfg";

// startDir + "\" (unless it is a drive root such as "C:\") + "comm.cfg", whatever
// the length; empty when startDir is empty (the start directory is unknown).
std::string commCfgPath(const std::string& startDir);
