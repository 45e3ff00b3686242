/*
 * Turns marked-up text into positioned characters in one pass; the other functions reuse that
 * layout, so drawing, plain text and hot-key lookup agree on what '&' means.
 */
#include "kit/shown_text.h"

namespace kit {

int ShownText::left(const Region& r, HAlign align) const {
    switch (align) {
    case HAlign::center:
        return r.left + (r.width() - width) / 2;
    // The right edge is inclusive: right 9 and width 4 start at 6.
    case HAlign::right:
        return r.right - width + 1;
    default:
        return r.left;
    }
}

ShownText layoutText(std::string_view text, bool hotKeys,
                     const std::function<int(std::uint8_t)>& advance) {
    ShownText out;
    out.chars.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hot = false;
        // "&File" makes F hot at x 0, "&&" shows one plain '&', and a lone '&' at the end shows as
        // itself.
        if (hotKeys && text[i] == '&' && i + 1 < text.size()) {
            ++i;
            hot = text[i] != '&';
        }
        auto code = static_cast<std::uint8_t>(text[i]);
        out.chars.push_back({code, hot, out.width});
        out.width += advance ? advance(code) : 1;
    }
    return out;
}

std::string shownCharacters(std::string_view text, bool hotKeys) {
    std::string out;
    for (const ShownChar& c : layoutText(text, hotKeys, nullptr).chars)
        out += static_cast<char>(c.code);
    return out;
}

char hotKeyOf(std::string_view text) {
    for (const ShownChar& c : layoutText(text, true, nullptr).chars)
        if (c.hot) {
            char k = static_cast<char>(c.code);
            return k >= 'A' && k <= 'Z' ? static_cast<char>(k - 'A' + 'a') : k;
        }
    return 0;
}

} // namespace kit
