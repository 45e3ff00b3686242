// Builds without the graphics window: no graphics screen can be opened.
#include "../absent_backend.h"
#include "kit/graphics_capture.h"

namespace kit {

std::unique_ptr<DisplayBackend> makeGraphicsBackend(int mode) {
    return std::make_unique<AbsentBackend>(false, 640, mode == 3 ? 350 : 480, 8,
                                           mode == 3 ? 14 : 16);
}

bool captureGraphicsScreen(std::vector<std::uint32_t>&, int&, int&) {
    return false;
}

bool captureGraphicsWindow(std::vector<std::uint32_t>&, int&, int&) {
    return false;
}

} // namespace kit
