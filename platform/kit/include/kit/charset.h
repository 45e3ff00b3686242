#pragma once
// 8-bit texts to Unicode and back. The programs' texts are ISO 8859-1 bytes; a text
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

// The reverse: the byte of character c in the set, or -1 when the set lacks it.
int fromUnicode(char32_t c, Charset charset);
// UTF-8 to 8-bit text. False when a character is not in the set: *bad
// (when given) is then the first such character, and out holds the text
// with '?' in its place.
bool fromUtf8(std::string_view utf8, Charset charset, std::string& out, char32_t* bad = nullptr);

} // namespace kit
