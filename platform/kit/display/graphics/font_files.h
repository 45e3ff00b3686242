#pragma once
// Where the graphics screen's TrueType fonts come from.

#include <string>

namespace kit::gfx {

// The font file of a family ("DejaVu Sans Mono"), found through fontconfig,
// else at knownPath, else empty. QL470_FONT, when set, names the file to use
// for every family instead.
std::string findFontFile(const char* family, const char* knownPath);

} // namespace kit::gfx
