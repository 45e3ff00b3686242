#pragma once
// A copy of the graphics screen, for the demo's screenshots and the tests. Lives beside the graphics back-end, outside the
// kit's own API.

#include <cstdint>
#include <vector>

namespace kit {

// The live graphics back-end's logical screen as 0xRRGGBB pixels, row by row.
// False when no graphics back-end is open.
bool captureGraphicsScreen(std::vector<std::uint32_t>& rgb, int& width, int& height);
// What its window shows (as last shown, with the text cursor), at the window's size.
bool captureGraphicsWindow(std::vector<std::uint32_t>& rgb, int& width, int& height);

} // namespace kit
