/*
 * Converts text between single-byte character sets, Unicode code points and UTF-8. Unicode is the
 * middle step both ways: bytes become code points and then UTF-8, while incoming UTF-8 is decoded
 * to code points and then looked up in the target set. Malformed or unrepresentable input does not
 * stop a conversion; a substitute character takes its place.
 */
#include "kit/charset.h"

namespace kit {
namespace {

// Code page 437, bytes 0x80..0xFF.
constexpr char16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

} // namespace

char32_t toUnicode(std::uint8_t byte, Charset charset) {
    if (charset == Charset::cp437 && byte >= 0x80)
        return cp437High[byte - 0x80];
    return byte; // ISO 8859-1 is the first 256 code points
}

std::u32string toUnicode(std::string_view bytes, Charset charset) {
    std::u32string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.push_back(toUnicode(static_cast<std::uint8_t>(c), charset));
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values past the end of Unicode have no valid UTF-8 form, so the replacement
    // character is written for them.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Two bytes carry 5 + 6 bits: 0xE9 becomes 0xC3 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: 0x2502 becomes 0xE2 0x94 0x82.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string toUtf8(std::string_view bytes, Charset charset) {
    std::string out;
    // An estimate only; the string grows further when many bytes need two or three.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes)
        appendUtf8(out, toUnicode(static_cast<std::uint8_t>(c), charset));
    return out;
}

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<std::uint8_t>(utf8[i]);
        // The lead byte's high bits give the number of bytes that follow. A stray continuation
        // byte, or 0xF8 and above, gives -1.
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        char32_t c = extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : extra == 3 ? b & 0x07 : b;
        // A sequence cut off by the end of the input fails here, which also keeps the loop below
        // from reading past it.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto cb = static_cast<std::uint8_t>(utf8[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        // The least value that needs each length. An overlong form is refused: 0xC0 0x80 decodes
        // to 0, below 0x80.
        static constexpr char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && extra > 0 && (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            // Only one byte is skipped, so decoding picks up at the very next one: 0xE2 followed
            // by 'A' gives U+FFFD and then 'A'.
            out.push_back(0xFFFD);
            ++i;
        } else {
            out.push_back(c);
            i += static_cast<std::size_t>(extra) + 1;
        }
    }
    return out;
}

int fromUnicode(char32_t c, Charset charset) {
    // In code page 437 the values 0x80 to 0xFF must go on to the table, because their positions
    // differ: 0xE9 is found at index 2 and gives 0x82.
    if (c < 0x80 || (charset == Charset::latin1 && c <= 0xFF))
        return static_cast<int>(c);
    if (charset == Charset::cp437)
        for (int i = 0; i < 128; ++i)
            if (cp437High[i] == c)
                return 0x80 + i;
    return -1;
}

bool fromUtf8(std::string_view utf8, Charset charset, std::string& out, char32_t* bad) {
    out.clear();
    bool ok = true;
    for (char32_t c : decodeUtf8(utf8)) {
        int b = fromUnicode(c, charset);
        if (b < 0) {
            // Only the first failure is reported through bad, but the loop goes on, so out still
            // holds one byte for each decoded code point.
            if (ok && bad)
                *bad = c;
            ok = false;
            b = '?';
        }
        out.push_back(static_cast<char>(b));
    }
    return ok;
}

} // namespace kit
