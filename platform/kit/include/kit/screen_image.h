#pragma once
// The PC's 16 colours as RGB, and PNG files of screens drawn in them: the
// graphics screenshots, the memory display's pictures and the demo's captures.

#include <cstdint>
#include <span>
#include <string>

namespace kit {

// 0xRRGGBB of each colour, indexed by Colour.
extern const std::uint32_t pcColours[16];

// Writes 0xRRGGBB pixels, row by row, as an 8-bit RGB PNG: to path.tmp first,
// then renamed over path, so that a reader never sees half a file. False when
// it could not be written (path.tmp is then removed).
bool writePng(const std::string& path, std::span<const std::uint32_t> rgb, int width, int height);

} // namespace kit
