#pragma once
// How a text stands on the screen once its hot-key marks are read: "&x" shows x
// as the hot key, "&&" shows one "&", and a lone "&" at the end shows as itself.
// Every back-end lays texts out with this, and the kit finds hot keys with it.

#include "kit/display_backend.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct ShownChar {
    std::uint8_t code; // the 8-bit character shown
    bool hot;          // the hot key: underlined
    int x;             // offset from the text's start, in the advance's units
};

struct ShownText {
    std::vector<ShownChar> chars;
    int width = 0; // the sum of the advances

    // Where the first character stands when the text is aligned in r.
    int left(const Region& r, HAlign align) const;
};

// advance(code) is the width of one character (1 for a cell).
ShownText layoutText(std::string_view text, bool hotKeys,
                     const std::function<int(std::uint8_t)>& advance);

// The characters shown, without hot-key marks when hotKeys is set.
std::string shownCharacters(std::string_view text, bool hotKeys = true);

// The first hot key of a text in lower case (letters A to Z folded), 0 when none.
char hotKeyOf(std::string_view text);

} // namespace kit
