/*
 * Supplies both backend factories as null results, providing no display.
 */
#include "kit/display_backend.h"

namespace kit {
std::unique_ptr<DisplayBackend> makeGraphicsBackend(int) { return nullptr; }
std::unique_ptr<DisplayBackend> makeTerminalBackend() { return nullptr; }
} // namespace kit
