#pragma once
// BIOS-style key codes (scan code << 8 | ASCII) of a US keyboard, shared by
// the terminal and the graphics back-ends so both report the same codes.

#include <cstdint>

namespace kit::bios {

// clang-format off
enum class Key : std::uint8_t {
    escape, enter, tab, backspace,
    up, down, left, right, home, end, pageUp, pageDown, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};
// clang-format on

// The code of a named key with Modifier bits (Alt wins over Ctrl over Shift).
std::uint16_t keyCode(Key key, std::uint16_t modifiers);

// The code of a character key: c is the ISO 8859-1 byte typed (for Ctrl and
// Alt the letter itself, not the control byte). 0 when the BIOS has no code
// for the combination (Alt with a non-ASCII character).
std::uint16_t charCode(std::uint8_t c, std::uint16_t modifiers);

// The scan code of an ASCII character on a US keyboard, 0 when none; shifted
// is set for characters typed with Shift.
std::uint8_t scanCode(std::uint8_t c, bool* shifted = nullptr);

} // namespace kit::bios
