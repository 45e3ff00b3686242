#pragma once
// ncurses key values to BIOS-style raw key codes.

#include "kit/display_backend.h"

#include <cstdint>
#include <string_view>

namespace kit::term {

// Decodes one wget_wch result into a key event: isKeyCode when wget_wch said
// KEY_CODE_YES, code the key or character, alt when a lone ESC came first,
// keyName ncurses' keyname() of a key code (modified keys such as "kLFT5"
// only have a name). False when the input is no key the kit knows.
bool decodeCursesKey(bool isKeyCode, std::uint32_t code, bool alt, std::string_view keyName,
                     InputEvent& out);

// An xterm-style key sequence the terminal description does not list, as
// read after its ESC: "[1;5D" (Ctrl+Left), "[15;3~" (Alt+F5), "OQ" (F2),
// "[Z" (Shift+Tab). False for anything else.
bool decodeEscapeSequence(std::string_view afterEsc, InputEvent& out);

} // namespace kit::term
