#pragma once
// SDL keyboard events to BIOS-style raw key codes.

#include "kit/display_backend.h"

#include <SDL.h>

#include <string_view>
#include <vector>

namespace kit::gfx {

// Modifier bits of an SDL modifier state.
std::uint16_t modifierBits(std::uint16_t sdlMod);

// A key press. Keys without a character, and any key with Ctrl or Alt, give
// their code here; false for plain character keys, whose character arrives
// as text input instead (so keyboard layouts are respected).
bool decodeSdlKey(SDL_Keycode sym, std::uint16_t sdlMod, InputEvent& out);

// The characters of a text-input event, one key event each; characters
// outside ISO 8859-1 and text typed with Ctrl or Alt are dropped.
void decodeSdlText(std::string_view utf8, std::uint16_t sdlMod, std::vector<InputEvent>& out);

} // namespace kit::gfx
