#pragma once
// 8-bit texts to Unicode. The programs' texts are ISO 8859-1 bytes; a text
// object can be marked as code page 437 (the PC's own screen character set),
// where 0xEA is Ω, 0xE6 is µ and 0xB0..0xDF are the block and box characters.
// Control bytes (below 0x20 and 0x7F) map to themselves in both sets.

#include "kit/display_backend.h"

#include <string>
#include <string_view>

namespace kit {

char32_t toUnicode(std::uint8_t byte, Charset charset);
std::u32string toUnicode(std::string_view bytes, Charset charset);

// The text as UTF-8, for terminals, window captions and fonts.
std::string toUtf8(std::string_view bytes, Charset charset = Charset::latin1);
void appendUtf8(std::string& out, char32_t c);

// UTF-8 to code points; a malformed sequence gives U+FFFD for its first byte.
std::u32string decodeUtf8(std::string_view utf8);

} // namespace kit
