#pragma once
// PNG files of screen captures.

#include <cstdint>
#include <string>
#include <vector>

namespace kitdemo {

// Writes 0xRRGGBB pixels, row by row, as an 8-bit RGB PNG. False on failure.
bool writePng(const std::string& path, const std::vector<std::uint32_t>& rgb, int width,
              int height);

} // namespace kitdemo
