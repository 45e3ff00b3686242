/*
 * Turns the serial settings into three lines of text and back, and builds the path of their file.
 * Reading corrects an out-of-range number field by field, to port 0, 1200 baud or parity 0, while
 * text that does not parse leaves the caller's settings untouched.
 */
#include "app/comm_settings.h"

#include <istream>
#include <ostream>

namespace {

bool validBaud(std::int32_t baud) {
    return baud == 1200 || baud == 2400 || baud == 4800 || baud == 9600 || baud == 19200;
}

} // namespace

bool readCommSettings(std::istream& in, CommSettings& settings) {
    std::int16_t portIndex = 0;
    std::int32_t baud = 0;
    std::int16_t parity = 0;
    in >> portIndex >> baud >> parity;
    if (in.fail()) {
        return false;
    }
    settings.portIndex = (portIndex == 0 || portIndex == 1) ? portIndex : 0;
    settings.baud = validBaud(baud) ? baud : 1200;
    settings.parity = (parity >= 0 && parity <= 2) ? parity : 0;
    return true;
}

void writeCommSettings(std::ostream& out, const CommSettings& settings) {
    out << settings.portIndex << "\n" << settings.baud << "\n" << settings.parity << "\n";
}

std::string commCfgPath(const std::string& startDir, const char* name) {
    if (startDir.empty()) {
        return {};
    }
    std::string path = startDir;
    // A root such as "C:\" already ends in a backslash; "C:\WORK" gets one before the name.
    bool root = path.size() == 3 && path[1] == ':' && path[2] == '\\';
    if (!root) {
        path += '\\';
    }
    path += name;
    return path;
}
