#pragma once
// The printer devices. "LPT1" and "LPT2" opened as files (file.h, stream.h)
// write to the host paths QL470_LPT1 (default /dev/lp0) and QL470_LPT2
// (default /dev/lp1). The path is never created: a missing printer fails to open.

#include <string>
#include <string_view>

namespace dos {

// 1 for "LPT1", 2 for "LPT2" (any case, an optional trailing ':'), else 0.
int printerNumber(std::string_view dosPath);
// Host path of printer 1 or 2.
std::string printerPath(int printer);

} // namespace dos
