/*
 * Checks how SDL keyboard input becomes BIOS-style key codes, with the scan code in the high byte
 * and the character in the low byte. Two decoders share the work: decodeSdlKey takes key presses
 * that type no text, and decodeSdlText takes the characters SDL delivers as text input. A plain
 * letter is refused by the first and produced by the second, while an Alt or Ctrl letter goes the
 * other way, so one keystroke does not arrive twice.
 */
#include "graphics/sdl_keys.h"

#include <gtest/gtest.h>

namespace {

using kit::MOD_ALT;
using kit::MOD_CTRL;
using kit::MOD_SHIFT;

TEST(SdlKeys, KeyPressesMapToBiosCodes) {
    struct Case {
        const char* what;
        SDL_Keycode sym;
        // Left and right variants of a modifier give the same result, and Num Lock leaves no trace
        // in the modifiers, as the keypad Enter row shows.
        std::uint16_t sdlMod;
        // Ctrl+C is 0x2E03: scan code 0x2E and control character 3. Keys without a character, and
        // Alt combinations, have a low byte of 0.
        std::uint16_t raw;
        std::uint16_t mods;
    } cases[] = {
        {"ESC", SDLK_ESCAPE, 0, 0x011B, 0},
        {"Enter", SDLK_RETURN, 0, 0x1C0D, 0},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, 0x1C0D, 0},
        {"Tab", SDLK_TAB, 0, 0x0F09, 0},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, 0x0F00, MOD_SHIFT},
        {"Backspace", SDLK_BACKSPACE, 0, 0x0E08, 0},
        {"Up", SDLK_UP, 0, 0x4800, 0},
        {"Down", SDLK_DOWN, 0, 0x5000, 0},
        {"Left", SDLK_LEFT, 0, 0x4B00, 0},
        {"Right", SDLK_RIGHT, 0, 0x4D00, 0},
        {"Home", SDLK_HOME, 0, 0x4700, 0},
        {"End", SDLK_END, 0, 0x4F00, 0},
        {"PgUp", SDLK_PAGEUP, 0, 0x4900, 0},
        {"PgDn", SDLK_PAGEDOWN, 0, 0x5100, 0},
        {"Ins", SDLK_INSERT, 0, 0x5200, 0},
        {"Del", SDLK_DELETE, 0, 0x5300, 0},
        {"F1", SDLK_F1, 0, 0x3B00, 0},
        {"F10", SDLK_F10, 0, 0x4400, 0},
        {"Alt+F4", SDLK_F4, KMOD_LALT, 0x6B00, MOD_ALT},
        {"Ctrl+Left", SDLK_LEFT, KMOD_RCTRL, 0x7300, MOD_CTRL},
        {"Alt+F", SDLK_f, KMOD_LALT, 0x2100, MOD_ALT},
        {"Alt+X", SDLK_x, KMOD_RALT, 0x2D00, MOD_ALT},
        {"Alt+1", SDLK_1, KMOD_LALT, 0x7800, MOD_ALT},
        {"Ctrl+C", SDLK_c, KMOD_LCTRL, 0x2E03, MOD_CTRL},
        {"keypad 8, Num Lock off", SDLK_KP_8, 0, 0x4800, 0},
        {"keypad . , Num Lock off", SDLK_KP_PERIOD, 0, 0x5300, 0},
    };
    for (const auto& c : cases) {
        kit::InputEvent e;
        // Stops at the first key that is refused, because the event would then hold nothing worth
        // comparing.
        ASSERT_TRUE(kit::gfx::decodeSdlKey(c.sym, c.sdlMod, e)) << c.what;
        EXPECT_EQ(e.kind, kit::InputEvent::Kind::key) << c.what;
        EXPECT_EQ(e.rawCode, c.raw) << c.what << ": got 0x" << std::hex << e.rawCode;
        EXPECT_EQ(e.modifiers, c.mods) << c.what;
    }
}

TEST(SdlKeys, CharacterKeysWaitForTheirText) {
    kit::InputEvent e;
    EXPECT_FALSE(kit::gfx::decodeSdlKey(SDLK_a, 0, e));
    EXPECT_FALSE(kit::gfx::decodeSdlKey(SDLK_a, KMOD_LSHIFT, e));
    // With Num Lock on, keypad 8 types a digit and is left to text input; with it off, the table
    // above expects Up.
    EXPECT_FALSE(kit::gfx::decodeSdlKey(SDLK_KP_8, KMOD_NUM, e));
    EXPECT_FALSE(kit::gfx::decodeSdlKey(SDLK_LSHIFT, KMOD_LSHIFT, e));
}

TEST(SdlKeys, TextInputGivesOneKeyPerCharacter) {
    struct Case {
        const char* utf8;
        std::uint16_t sdlMod;
        // Shift is taken from the character, not only from sdlMod: "?" arrives with no modifier
        // and still reports MOD_SHIFT. The micro sign has no scan code, so its high byte is 0.
        std::vector<std::pair<std::uint16_t, std::uint16_t>> keys; // raw code, modifiers
    } cases[] = {
        {"a", 0, {{0x1E61, 0}}},
        {"A", KMOD_LSHIFT, {{0x1E41, MOD_SHIFT}}},
        {"?", 0, {{0x353F, MOD_SHIFT}}},
        {" ", 0, {{0x3920, 0}}},
        {"\xC2\xB5", 0, {{0x00B5, 0}}}, // µ
        {"ab", 0, {{0x1E61, 0}, {0x3062, 0}}},
        {"\xE2\x82\xAC", 0, {}}, // € is not ISO 8859-1
        {"f", KMOD_LALT, {}},    // came as the Alt+F key press
        {"c", KMOD_LCTRL, {}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case keeps the size check free of earlier keys.
        std::vector<kit::InputEvent> out;
        kit::gfx::decodeSdlText(c.utf8, c.sdlMod, out);
        // Must be an assertion that stops the test, since the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(out.size(), c.keys.size()) << c.utf8;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].rawCode, c.keys[i].first) << c.utf8;
            EXPECT_EQ(out[i].modifiers, c.keys[i].second) << c.utf8;
        }
    }
}

} // namespace
