#include "dos/printer.h"

#include <cstdlib>

namespace dos {

int printerNumber(std::string_view p) {
    if (!p.empty() && p.back() == ':')
        p.remove_suffix(1);
    if (p.size() != 4)
        return 0;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (up(p[0]) != 'L' || up(p[1]) != 'P' || up(p[2]) != 'T')
        return 0;
    return p[3] == '1' ? 1 : p[3] == '2' ? 2 : 0;
}

std::string printerPath(int printer) {
    const char* var = printer == 2 ? "QL470_LPT2" : "QL470_LPT1";
    const char* v = std::getenv(var);
    if (v && *v)
        return v;
    return printer == 2 ? "/dev/lp1" : "/dev/lp0";
}

} // namespace dos
