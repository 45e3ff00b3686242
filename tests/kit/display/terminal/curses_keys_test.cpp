/*
 * Checks how terminal input becomes BIOS-style key codes, with the scan code in the high byte and
 * the character in the low byte. decodeCursesKey handles what curses delivers: a character or a
 * key code, with a flag for a preceding ESC and a key name for codes that have no constant.
 * decodeEscapeSequence handles raw xterm sequences that curses did not recognise, given without
 * their ESC. Both routes must agree, so Ctrl+Left is 0x7300 whether it comes by name or as a
 * sequence, and both return false for input that maps to no key.
 */
#include "terminal/curses_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace {

using kit::MOD_ALT;
using kit::MOD_CTRL;
using kit::MOD_SHIFT;

struct Case {
    const char* what;
    // Tells key codes from characters, whose numbers overlap: KEY_DOWN is 258, which is also the
    // character U+0102.
    bool isKeyCode;
    std::uint32_t code;
    // Set when ESC came just before the key, which is how terminals commonly send Alt.
    bool alt;
    // The final digit of a name such as kLFT5 is the xterm modifier number, 1 plus 1 for Shift, 2
    // for Alt and 4 for Ctrl, so 5 means Ctrl.
    const char* name;
    // Alt+F and Alt+Shift+F share 0x2100, so only the modifiers tell them apart.
    std::uint16_t raw;
    std::uint16_t mods;
};

// Function keys above 12 carry their modifier in the number, in groups of twelve: 13 is Shift+F1,
// 25 is Ctrl+F1, and 52 - 48 = 4 makes Alt+F4. The codes 0x300 to 0x303 match no curses constant
// used here; the name decides those rows. Shift on a character is read from the character itself,
// so "!" reports MOD_SHIFT though the terminal sends no modifier.
const Case keyCases[] = {
    {"ESC", false, 27, false, "", 0x011B, 0},
    {"CR", false, '\r', false, "", 0x1C0D, 0},
    {"LF", false, '\n', false, "", 0x1C0D, 0},
    {"KEY_ENTER", true, KEY_ENTER, false, "", 0x1C0D, 0},
    {"Tab", false, '\t', false, "", 0x0F09, 0},
    {"Shift+Tab", true, KEY_BTAB, false, "", 0x0F00, MOD_SHIFT},
    {"DEL byte", false, 127, false, "", 0x0E08, 0},
    {"KEY_BACKSPACE", true, KEY_BACKSPACE, false, "", 0x0E08, 0},
    {"Up", true, KEY_UP, false, "", 0x4800, 0},
    {"Down", true, KEY_DOWN, false, "", 0x5000, 0},
    {"Left", true, KEY_LEFT, false, "", 0x4B00, 0},
    {"Right", true, KEY_RIGHT, false, "", 0x4D00, 0},
    {"Home", true, KEY_HOME, false, "", 0x4700, 0},
    {"End", true, KEY_END, false, "", 0x4F00, 0},
    {"PgUp", true, KEY_PPAGE, false, "", 0x4900, 0},
    {"PgDn", true, KEY_NPAGE, false, "", 0x5100, 0},
    {"Ins", true, KEY_IC, false, "", 0x5200, 0},
    {"Del", true, KEY_DC, false, "", 0x5300, 0},
    {"keypad Home", true, KEY_A1, false, "", 0x4700, 0},
    {"F1", true, KEY_F(1), false, "", 0x3B00, 0},
    {"F10", true, KEY_F(10), false, "", 0x4400, 0},
    {"F11", true, KEY_F(11), false, "", 0x8500, 0},
    {"F12", true, KEY_F(12), false, "", 0x8600, 0},
    {"Shift+F1 (F13)", true, KEY_F(13), false, "", 0x5400, MOD_SHIFT},
    {"Ctrl+F1 (F25)", true, KEY_F(25), false, "", 0x5E00, MOD_CTRL},
    {"Alt+F4 (F52)", true, KEY_F(52), false, "", 0x6B00, MOD_ALT},
    {"ESC then F4", true, KEY_F(4), true, "", 0x6B00, MOD_ALT},
    {"Shift+Left", true, KEY_SLEFT, false, "", 0x4B00, MOD_SHIFT},
    {"ESC then Up", true, KEY_UP, true, "", 0x9800, MOD_ALT},
    {"Ctrl+Left by name", true, 0x300, false, "kLFT5", 0x7300, MOD_CTRL},
    {"Alt+Right by name", true, 0x301, false, "kRIT3", 0x9D00, MOD_ALT},
    {"Shift+Up by name", true, 0x302, false, "kUP2", 0x4800, MOD_SHIFT},
    {"Ctrl+PgUp by name", true, 0x303, false, "kPRV5", 0x8400, MOD_CTRL},
    {"a", false, 'a', false, "", 0x1E61, 0},
    {"A", false, 'A', false, "", 0x1E41, MOD_SHIFT},
    {"z", false, 'z', false, "", 0x2C7A, 0},
    {"1", false, '1', false, "", 0x0231, 0},
    {"0", false, '0', false, "", 0x0B30, 0},
    {"!", false, '!', false, "", 0x0221, MOD_SHIFT},
    {"space", false, ' ', false, "", 0x3920, 0},
    {"/", false, '/', false, "", 0x352F, 0},
    {"Alt+F", false, 'f', true, "", 0x2100, MOD_ALT},
    {"Alt+X", false, 'x', true, "", 0x2D00, MOD_ALT},
    {"Alt+Shift+F", false, 'F', true, "", 0x2100, MOD_ALT | MOD_SHIFT},
    {"Alt+1", false, '1', true, "", 0x7800, MOD_ALT},
    {"Alt+0", false, '0', true, "", 0x8100, MOD_ALT},
    {"ESC ESC", false, 27, true, "", 0x011B, MOD_ALT},
    {"Alt+Enter", false, '\r', true, "", 0x1C00, MOD_ALT},
    {"Ctrl+A", false, 1, false, "", 0x1E01, MOD_CTRL},
    {"Ctrl+C", false, 3, false, "", 0x2E03, MOD_CTRL},
    {"Ctrl+Z", false, 26, false, "", 0x2C1A, MOD_CTRL},
    {"Ctrl+\\", false, 28, false, "", 0x2B1C, MOD_CTRL},
    {"Ctrl+@", false, 0, false, "", 0x0300, MOD_CTRL},
    {"micro sign", false, 0xB5, false, "", 0x00B5, 0},
    {"e acute", false, 0xE9, false, "", 0x00E9, 0},
};

TEST(CursesKeys, MapToBiosCodes) {
    for (const Case& c : keyCases) {
        kit::InputEvent e;
        // A refused key ends the test here, before the fields of an unfilled event are compared.
        ASSERT_TRUE(kit::term::decodeCursesKey(c.isKeyCode, c.code, c.alt, c.name, e)) << c.what;
        EXPECT_EQ(e.kind, kit::InputEvent::Kind::key) << c.what;
        EXPECT_EQ(e.rawCode, c.raw) << c.what << ": got 0x" << std::hex << e.rawCode;
        EXPECT_EQ(e.modifiers, c.mods) << c.what;
    }
}

// The name needs both parts: kFOO5 has a modifier digit but an unknown key, and kLFT a known key
// but no digit. 0xE9 is accepted on its own in the table above, yet dropped with Alt, where it has
// no scan code to report.
TEST(CursesKeys, InputWithoutAKitKeyIsDropped) {
    struct Drop {
        const char* what;
        bool isKeyCode;
        std::uint32_t code;
        bool alt;
        const char* name;
    } drops[] = {
        {"euro sign", false, 0x20AC, false, ""},
        {"C1 control", false, 0x85, false, ""},
        {"Alt with a non-ASCII letter", false, 0xE9, true, ""},
        {"unknown key code", true, 0x3FF, false, "kFOO5"},
        {"modified name without digit", true, 0x3FE, false, "kLFT"},
        {"keypad centre", true, KEY_B2, false, ""},
    };
    for (const Drop& d : drops) {
        kit::InputEvent e;
        EXPECT_FALSE(kit::term::decodeCursesKey(d.isKeyCode, d.code, d.alt, d.name, e)) << d.what;
    }
}

// The key is named by the final letter, or by the number before "~", and a second number holds the
// modifier. In "[21;5~", 21 is F10 and 5 is Ctrl, giving 0x6700; in "[1;3S", S is F4 and 3 is Alt,
// giving 0x6B00. "[Z" is the exception: it means Shift+Tab with no modifier number.
TEST(CursesKeys, XtermSequencesTheTerminalDescriptionLacks) {
    struct Seq {
        // Starts after the ESC byte, at the "[" or "O" that opens the sequence.
        const char* afterEsc;
        std::uint16_t raw;
        std::uint16_t mods;
    } cases[] = {
        {"[A", 0x4800, 0},
        {"OB", 0x5000, 0},
        {"[1;5D", 0x7300, MOD_CTRL},
        {"[1;3C", 0x9D00, MOD_ALT},
        {"[1;2A", 0x4800, MOD_SHIFT},
        {"OP", 0x3B00, 0},
        {"[1;3S", 0x6B00, MOD_ALT},
        {"[1;2P", 0x5400, MOD_SHIFT},
        {"[15~", 0x3F00, 0},
        {"[21;5~", 0x6700, MOD_CTRL},
        {"[24~", 0x8600, 0},
        {"[3~", 0x5300, 0},
        {"[5;5~", 0x8400, MOD_CTRL},
        {"[Z", 0x0F00, MOD_SHIFT},
        {"[H", 0x4700, 0},
        {"[4~", 0x4F00, 0},
    };
    for (const Seq& c : cases) {
        kit::InputEvent e;
        ASSERT_TRUE(kit::term::decodeEscapeSequence(c.afterEsc, e)) << c.afterEsc;
        EXPECT_EQ(e.rawCode, c.raw) << c.afterEsc << ": got 0x" << std::hex << e.rawCode;
        EXPECT_EQ(e.modifiers, c.mods) << c.afterEsc;
    }
    // These cover an unfinished sequence, unknown numbers and letters, a modifier of 9, one
    // parameter too many, a private "?" sequence and text with no opening "[" or "O". Number 16 is
    // a gap in xterm's numbering, although 15 is F5.
    for (const char* junk : {"[", "[9~", "[1;9A", "[1;2;3A", "[?25h", "Ox", "[16~", "x"}) {
        kit::InputEvent e;
        EXPECT_FALSE(kit::term::decodeEscapeSequence(junk, e)) << junk;
    }
}

} // namespace
