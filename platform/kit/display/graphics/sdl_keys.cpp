/*
 * Turns SDL key presses and typed text into key events that carry a raw BIOS-style code and
 * modifier bits. Named keys and Ctrl or Alt combinations go through decodeSdlKey, and typed
 * characters through decodeSdlText. Both test the same bits from modifierBits, so a character is
 * not reported by the two paths at once.
 */
#include "sdl_keys.h"

#include "../bios_keys.h"
#include "kit/charset.h"

namespace kit::gfx {
namespace {

using bios::Key;

InputEvent keyEvent(std::uint16_t code, std::uint16_t mods) {
    InputEvent e;
    e.kind = InputEvent::Kind::key;
    e.rawCode = code;
    e.modifiers = mods;
    return e;
}

bool namedKey(SDL_Keycode sym, std::uint16_t sdlMod, Key& key) {
    struct Row {
        SDL_Keycode sym;
        Key key;
    };
    static constexpr Row rows[] = {
        {SDLK_ESCAPE, Key::escape},
        {SDLK_RETURN, Key::enter},
        {SDLK_KP_ENTER, Key::enter},
        {SDLK_TAB, Key::tab},
        {SDLK_BACKSPACE, Key::backspace},
        {SDLK_UP, Key::up},
        {SDLK_DOWN, Key::down},
        {SDLK_LEFT, Key::left},
        {SDLK_RIGHT, Key::right},
        {SDLK_HOME, Key::home},
        {SDLK_END, Key::end},
        {SDLK_PAGEUP, Key::pageUp},
        {SDLK_PAGEDOWN, Key::pageDown},
        {SDLK_INSERT, Key::insert},
        {SDLK_DELETE, Key::del},
        {SDLK_F1, Key::f1},
        {SDLK_F2, Key::f2},
        {SDLK_F3, Key::f3},
        {SDLK_F4, Key::f4},
        {SDLK_F5, Key::f5},
        {SDLK_F6, Key::f6},
        {SDLK_F7, Key::f7},
        {SDLK_F8, Key::f8},
        {SDLK_F9, Key::f9},
        {SDLK_F10, Key::f10},
        {SDLK_F11, Key::f11},
        {SDLK_F12, Key::f12},
    };
    // The keypad moves the cursor while Num Lock is off.
    static constexpr Row keypad[] = {
        {SDLK_KP_8, Key::up},       {SDLK_KP_2, Key::down},     {SDLK_KP_4, Key::left},
        {SDLK_KP_6, Key::right},    {SDLK_KP_7, Key::home},     {SDLK_KP_1, Key::end},
        {SDLK_KP_9, Key::pageUp},   {SDLK_KP_3, Key::pageDown}, {SDLK_KP_0, Key::insert},
        {SDLK_KP_PERIOD, Key::del},
    };
    for (const Row& r : rows)
        if (r.sym == sym) {
            key = r.key;
            return true;
        }
    // With Num Lock on, keypad digits match nothing here and are left to arrive as text input.
    if (!(sdlMod & KMOD_NUM))
        for (const Row& r : keypad)
            if (r.sym == sym) {
                key = r.key;
                return true;
            }
    return false;
}

} // namespace

std::uint16_t modifierBits(std::uint16_t sdlMod) {
    std::uint16_t m = 0;
    if (sdlMod & KMOD_SHIFT)
        m |= MOD_SHIFT;
    if (sdlMod & KMOD_CTRL)
        m |= MOD_CTRL;
    if (sdlMod & KMOD_ALT)
        m |= MOD_ALT;
    return m;
}

bool decodeSdlKey(SDL_Keycode sym, std::uint16_t sdlMod, InputEvent& out) {
    std::uint16_t mods = modifierBits(sdlMod);
    Key key{};
    if (namedKey(sym, sdlMod, key)) {
        out = keyEvent(bios::keyCode(key, mods), mods);
        return true;
    }
    // The range check must come before the narrowing below. SDL gives keys without a character
    // codes far above a byte: keypad 8 is 0x40000060, which would be cut to 0x60, a backquote.
    if (!(mods & (MOD_CTRL | MOD_ALT)) || sym < 0x20 || sym >= 0x7F)
        return false;
    auto c = static_cast<std::uint8_t>(sym); // SDL's character keys are lower-case ASCII
    std::uint16_t code = bios::charCode(c, mods);
    // Zero means the combination has no code, so no event is made and out stays as it was.
    if (code == 0)
        return false;
    out = keyEvent(code, mods);
    return true;
}

void decodeSdlText(std::string_view utf8, std::uint16_t sdlMod, std::vector<InputEvent>& out) {
    std::uint16_t mods = modifierBits(sdlMod);
    if (mods & (MOD_CTRL | MOD_ALT))
        return; // already delivered as a key press
    for (char32_t c : decodeUtf8(utf8)) {
        // Drops control characters, DEL and 0x80 to 0x9F. What remains has the same number in ISO
        // 8859-1, so U+00E9 simply becomes byte 0xE9.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFF)
            continue;
        auto byte = static_cast<std::uint8_t>(c);
        // A character marked as shifted gets the Shift bit even when SDL reports none, as with a
        // capital typed under Caps Lock. Shift that is really held is kept either way.
        bool shifted = false;
        bios::scanCode(byte, &shifted);
        std::uint16_t m = shifted ? static_cast<std::uint16_t>(mods | MOD_SHIFT) : mods;
        out.push_back(keyEvent(bios::charCode(byte, m), m));
    }
}

} // namespace kit::gfx
