/*
 * Stores the serial port settings as three whitespace-separated numbers (port index, baud, parity)
 * and builds the path of their file from a start directory.
 */
#include "formats/comm_settings.h"

#include <istream>
#include <ostream>

bool readCommSettings(std::istream& in, CommSettings& settings) {
    std::int16_t portIndex = 0;
    std::int32_t baud = 0;
    std::int16_t parity = 0;
    in >> portIndex >> baud >> parity;
    // Parsing into locals first leaves settings untouched when a number is missing or malformed; a
    // number that parses but is not allowed falls back to its own default alone.
    if (in.fail()) {
        return false;
    }
    settings.portIndex =
        (portIndex == 0 || portIndex == 1) ? portIndex : DEFAULT_COMM_SETTINGS.portIndex;
    settings.baud = serialBaudSupported(baud) ? baud : DEFAULT_COMM_SETTINGS.baud;
    settings.parity = (parity >= SERIAL_PARITY_NONE && parity <= SERIAL_PARITY_EVEN)
                          ? parity
                          : DEFAULT_COMM_SETTINGS.parity;
    return true;
}

void writeCommSettings(std::ostream& out, const CommSettings& settings) {
    out << settings.portIndex << "\n" << settings.baud << "\n" << settings.parity << "\n";
}

std::string commCfgPath(const std::string& startDir) {
    if (startDir.empty()) {
        return {};
    }
    std::string path = startDir;
    bool root = path.size() == 3 && path[1] == ':' && path[2] == '\\';
    if (!root) {
        path += '\\';
    }
    path += COMM_CFG_NAME;
    return path;
}
