/*
 * Checks the conversions between 8-bit text in Latin-1 or code page 437, Unicode characters and
 * UTF-8. toUnicode turns bytes into characters, toUtf8 and appendUtf8 write UTF-8, and decodeUtf8
 * reads it back. fromUtf8 and fromUnicode go the other way, into a chosen 8-bit set. The tests pin
 * down both single mappings and round trips, and also what replaces input that has no valid
 * result: U+FFFD in Unicode and UTF-8, a question mark in 8-bit text.
 */
#include "kit/charset.h"

#include <gtest/gtest.h>

namespace {

using kit::Charset;

// The same byte differs by set: 0xEA is ê in Latin-1 and Ω in code page 437. A newline stays a
// control character in both, not one of the code page's low graphics.
TEST(Charset, BytesMapToTheirCharacters) {
    struct Case {
        std::uint8_t byte;
        Charset charset;
        char32_t expected;
    } cases[] = {
        {'A', Charset::latin1, U'A'},  {0xB5, Charset::latin1, U'µ'},
        {0xEA, Charset::latin1, U'ê'}, {0xE6, Charset::latin1, U'æ'},
        {0xFF, Charset::latin1, U'ÿ'}, {'\n', Charset::latin1, U'\n'},
        {'A', Charset::cp437, U'A'},   {'\n', Charset::cp437, U'\n'},
        {0xEA, Charset::cp437, U'Ω'},  {0xE6, Charset::cp437, U'µ'},
        {0x80, Charset::cp437, U'Ç'},  {0x9E, Charset::cp437, U'₧'},
        {0xB3, Charset::cp437, U'│'},  {0xC4, Charset::cp437, U'─'},
        {0xDA, Charset::cp437, U'┌'},  {0xD9, Charset::cp437, U'┘'},
        {0xC9, Charset::cp437, U'╔'},  {0xB0, Charset::cp437, U'░'},
        {0xDB, Charset::cp437, U'█'},  {0xF8, Charset::cp437, U'°'},
        {0xF1, Charset::cp437, U'±'},  {0xFF, Charset::cp437, U'\u00A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::toUnicode(c.byte, c.charset), c.expected)
            << "byte 0x" << std::hex << int(c.byte) << " cp437 " << (c.charset == Charset::cp437);
}

// Converting back to bytes depends on this: if two bytes shared a character, one of them could not
// be recovered.
TEST(Charset, Cp437HighHalfIsOneToOne) {
    std::u32string seen;
    // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and never end the loop.
    for (int b = 0x80; b <= 0xFF; ++b) {
        char32_t c = kit::toUnicode(static_cast<std::uint8_t>(b), Charset::cp437);
        EXPECT_EQ(seen.find(c), std::u32string::npos) << "byte 0x" << std::hex << b;
        // Starting at U+00A0 keeps the high half apart from ASCII and from the C1 control
        // characters.
        EXPECT_GE(c, 0xA0u);
        seen.push_back(c);
    }
}

TEST(Charset, Utf8OfTexts) {
    // Without a charset argument the bytes are read as Latin-1, so 0xB5 becomes C2 B5; the next
    // line gets the same two bytes from 0xE6 in code page 437.
    EXPECT_EQ(kit::toUtf8("10 \xB5V"), "10 \xC2\xB5V");
    EXPECT_EQ(kit::toUtf8("10 \xEA 1 \xE6s", Charset::cp437), "10 \xCE\xA9 1 \xC2\xB5s");
    EXPECT_EQ(kit::toUtf8("\xDA\xC4\xBF", Charset::cp437), "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90");
    EXPECT_EQ(kit::toUtf8(""), "");
    std::string out;
    kit::appendUtf8(out, U'\U0001F600');
    kit::appendUtf8(out, 0xD800); // a lone surrogate is no character
    // The first four bytes are U+1F600, and the last three, EF BF BD, are U+FFFD in place of the
    // surrogate.
    EXPECT_EQ(out, "\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(Charset, EveryLatin1ByteSurvivesUtf8) {
    std::string all;
    for (int b = 1; b <= 0xFF; ++b)
        all.push_back(static_cast<char>(b));
    // The 127 ASCII bytes stay single and the 128 above them take two each, so 255 characters pass
    // through 383 bytes of UTF-8.
    std::u32string back = kit::decodeUtf8(kit::toUtf8(all));
    EXPECT_EQ(back, kit::toUnicode(all, Charset::latin1));
}

// After a bad byte, decoding resumes at the next one, so valid text is not swallowed: C3 followed
// by "(" keeps the parenthesis, and the overlong C0 80 gives two replacements. The first literal
// is split because "b" is a hex digit and would extend the \xAC escape.
TEST(Charset, MalformedUtf8GivesReplacementCharacters) {
    struct Case {
        const char* utf8;
        std::u32string expected;
    } cases[] = {
        {"a\xE2\x82\xAC"
         "b",
         U"a€b"},
        {"\xC3", U"\uFFFD"},                               // cut short
        {"\xC3(", U"\uFFFD("},                             // bad continuation
        {"\xC0\x80", U"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},           // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xFF", U"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::decodeUtf8(c.utf8), c.expected) << c.utf8;
}

TEST(Charset, Utf8ToEightBitTexts) {
    struct Case {
        const char* utf8;
        Charset charset;
        bool ok;
        std::string expected;
        char32_t bad;
    } cases[] = {
        {"10 \u00B5V", Charset::latin1, true, "10 \xB5V", 0},
        {"\u00FF\u00A0A", Charset::latin1, true,
         "\xFF\xA0"
         "A",
         0},
        {"1 \u03A9 \u00B5s", Charset::cp437, true, "1 \xEA \xE6s", 0},
        {"\u250C\u2500\u2510", Charset::cp437, true, "\xDA\xC4\xBF", 0},
        {"1 \u03A9", Charset::latin1, false, "1 ?", U'\u03A9'},
        {"\u00AE", Charset::cp437, false, "?", U'\u00AE'},           // not in code page 437
        {"a\u20AC\u2126", Charset::latin1, false, "a??", U'\u20AC'}, // the first one is named
        {"\xC3(", Charset::latin1, false, "?(", U'\uFFFD'},          // malformed
    };
    for (const Case& c : cases) {
        std::string out;
        // Reset for each case, so the 0 expected after a success cannot be spoiled by an earlier
        // failure.
        char32_t bad = 0;
        EXPECT_EQ(kit::fromUtf8(c.utf8, c.charset, out, &bad), c.ok) << c.utf8;
        EXPECT_EQ(out, c.expected) << c.utf8;
        EXPECT_EQ(bad, c.bad) << c.utf8;
    }
    // Every byte of both sets comes back from its character.
    for (int b = 0; b <= 0xFF; ++b)
        for (Charset cs : {Charset::latin1, Charset::cp437})
            EXPECT_EQ(kit::fromUnicode(kit::toUnicode(static_cast<std::uint8_t>(b), cs), cs), b);
}

} // namespace
