/*
 * Translates terminal input into key events carrying BIOS-style codes. Input arrives by two
 * routes: results already split by ncurses, as key codes or characters, and raw escape sequences
 * that ncurses did not recognise. Both reduce to a key or character plus modifier bits, ask the
 * bios helpers for the code, and finish in one function that fills the event. No state is kept
 * between calls, and a false result means the event was not filled in.
 */
#include "curses_keys.h"

#include "../bios_keys.h"

#include <curses.h>

#include <array>

namespace kit::term {
namespace {

using bios::Key;

// A zero code is the sign for "no such key", so it is refused before the event is touched.
// Otherwise the event is reset first, and no field from an earlier use survives.
bool setKey(InputEvent& out, std::uint16_t code, std::uint16_t modifiers) {
    if (code == 0)
        return false;
    out = InputEvent{};
    out.kind = InputEvent::Kind::key;
    out.rawCode = code;
    out.modifiers = modifiers;
    return true;
}

// The modifiers are used twice: they take part in choosing the code and are also stored in the
// event.
bool named(InputEvent& out, Key key, std::uint16_t modifiers) {
    return setKey(out, bios::keyCode(key, modifiers), modifiers);
}

// xterm-style modified keys: kLFT5 is Ctrl+Left; the digit is 1 + a bit set
// of Shift (1), Alt (2) and Ctrl (4).
bool decodeModifiedName(std::string_view name, std::uint16_t extra, InputEvent& out) {
    static constexpr std::array<std::pair<std::string_view, Key>, 10> prefixes{{
        {"kUP", Key::up},
        {"kDN", Key::down},
        {"kLFT", Key::left},
        {"kRIT", Key::right},
        {"kHOM", Key::home},
        {"kEND", Key::end},
        {"kPRV", Key::pageUp},
        {"kNXT", Key::pageDown},
        {"kIC", Key::insert},
        {"kDC", Key::del},
    }};
    if (name.size() < 2)
        return false;
    // The digit 1 would mean no modifier, so only 2 to 8 are accepted. For kLFT5, '5' - '1' is 4,
    // which is the Ctrl bit alone.
    char digit = name.back();
    if (digit < '2' || digit > '8')
        return false;
    std::string_view stem = name.substr(0, name.size() - 1);
    // The stem must equal a prefix in full; a longer name that merely starts with one is no match.
    for (const auto& [prefix, key] : prefixes) {
        if (stem != prefix)
            continue;
        int bits = digit - '1';
        std::uint16_t mods = extra;
        if (bits & 1)
            mods |= MOD_SHIFT;
        if (bits & 2)
            mods |= MOD_ALT;
        if (bits & 4)
            mods |= MOD_CTRL;
        return named(out, key, mods);
    }
    return false;
}

bool decodeKeyCode(std::uint32_t code, std::uint16_t mods, std::string_view keyName,
                   InputEvent& out) {
    const int c = static_cast<int>(code);
    if (c >= KEY_F(1) && c <= KEY_F(63)) {
        // xterm numbering: F13..F24 Shift, F25..F36 Ctrl, F37..F48 Ctrl+Shift,
        // F49..F60 Alt, F61..F63 Alt+Shift.
        int n = c - KEY_F(1);
        int group = n / 12;
        static constexpr std::uint16_t groupMods[] = {
            0, MOD_SHIFT, MOD_CTRL, MOD_CTRL | MOD_SHIFT, MOD_ALT, MOD_ALT | MOD_SHIFT};
        mods |= groupMods[group];
        // This arithmetic needs Key::f1 and the eleven function keys after it to be consecutive
        // values.
        return named(out, static_cast<Key>(static_cast<int>(Key::f1) + n % 12), mods);
    }
    struct Row {
        int curses;
        Key key;
        std::uint16_t mods;
    };
    // Several curses codes may lead to one key: the keypad corners A1, A3, C1 and C3 act as Home,
    // PageUp, End and PageDown. Shifted variants have codes of their own, so the row supplies the
    // Shift that is merged with the caller's modifiers.
    static constexpr Row rows[] = {
        {KEY_UP, Key::up, 0},
        {KEY_DOWN, Key::down, 0},
        {KEY_LEFT, Key::left, 0},
        {KEY_RIGHT, Key::right, 0},
        {KEY_HOME, Key::home, 0},
        {KEY_END, Key::end, 0},
        {KEY_PPAGE, Key::pageUp, 0},
        {KEY_NPAGE, Key::pageDown, 0},
        {KEY_IC, Key::insert, 0},
        {KEY_DC, Key::del, 0},
        {KEY_A1, Key::home, 0},
        {KEY_A3, Key::pageUp, 0},
        {KEY_C1, Key::end, 0},
        {KEY_C3, Key::pageDown, 0},
        {KEY_SR, Key::up, MOD_SHIFT},
        {KEY_SF, Key::down, MOD_SHIFT},
        {KEY_SLEFT, Key::left, MOD_SHIFT},
        {KEY_SRIGHT, Key::right, MOD_SHIFT},
        {KEY_SHOME, Key::home, MOD_SHIFT},
        {KEY_SEND, Key::end, MOD_SHIFT},
        {KEY_SPREVIOUS, Key::pageUp, MOD_SHIFT},
        {KEY_SNEXT, Key::pageDown, MOD_SHIFT},
        {KEY_SIC, Key::insert, MOD_SHIFT},
        {KEY_SDC, Key::del, MOD_SHIFT},
        {KEY_BTAB, Key::tab, MOD_SHIFT},
        {KEY_ENTER, Key::enter, 0},
        {KEY_BACKSPACE, Key::backspace, 0},
    };
    for (const Row& r : rows)
        if (r.curses == c)
            return named(out, r.key, static_cast<std::uint16_t>(mods | r.mods));
    // Codes for other modified keys are assigned at run time and cannot stand in a constant table;
    // their names are what identifies them.
    return decodeModifiedName(keyName, mods, out);
}

} // namespace

bool decodeEscapeSequence(std::string_view seq, InputEvent& out) {
    if (seq.size() < 2 || (seq[0] != '[' && seq[0] != 'O'))
        return false;
    const char final = seq.back();
    int params[2] = {0, 1};
    int count = 0;
    bool digits = false;
    // Walks the bytes between the introducer and the final byte. For a two-byte sequence such as
    // "OQ" this range is empty and count stays 0.
    for (char c : seq.substr(1, seq.size() - 2)) {
        if (c >= '0' && c <= '9') {
            // At most two parameters are taken, which also keeps the index inside params.
            if (count >= 2)
                return false;
            params[count] = (digits ? params[count] * 10 : 0) + (c - '0');
            digits = true;
        } else if (c == ';') {
            count += digits ? 1 : 0;
            digits = false;
            if (count >= 2)
                return false;
        } else {
            return false;
        }
    }
    // The last parameter has no ';' after it, so it is counted here.
    if (digits)
        ++count;
    // The modifier parameter is 1 + Shift (1), Alt (2), Ctrl (4).
    int bits = (count == 2 ? params[1] : 1) - 1;
    if (bits < 0 || bits > 7)
        return false;
    std::uint16_t mods = 0;
    if (bits & 1)
        mods |= MOD_SHIFT;
    if (bits & 2)
        mods |= MOD_ALT;
    if (bits & 4)
        mods |= MOD_CTRL;
    // The letter Z itself means Shift+Tab, so the decoded modifiers are not used.
    if (final == 'Z' && seq[0] == '[')
        return named(out, Key::tab, MOD_SHIFT);
    static constexpr std::pair<char, Key> letters[] = {
        {'A', Key::up},  {'B', Key::down}, {'C', Key::right}, {'D', Key::left}, {'H', Key::home},
        {'F', Key::end}, {'P', Key::f1},   {'Q', Key::f2},    {'R', Key::f3},   {'S', Key::f4},
    };
    // Letter keys take either no parameter or a first one of 1, the placeholder needed before a
    // modifier.
    for (const auto& [letter, key] : letters)
        if (final == letter && (count == 0 || params[0] == 1))
            return named(out, key, mods);
    if (final != '~' || seq[0] != '[' || count == 0)
        return false;
    // The numbering has gaps, at 16 and 22 for instance, so the function keys need a table, not
    // arithmetic.
    static constexpr std::pair<int, Key> numbers[] = {
        {1, Key::home},     {2, Key::insert}, {3, Key::del},  {4, Key::end},  {5, Key::pageUp},
        {6, Key::pageDown}, {7, Key::home},   {8, Key::end},  {11, Key::f1},  {12, Key::f2},
        {13, Key::f3},      {14, Key::f4},    {15, Key::f5},  {17, Key::f6},  {18, Key::f7},
        {19, Key::f8},      {20, Key::f9},    {21, Key::f10}, {23, Key::f11}, {24, Key::f12},
    };
    for (const auto& [number, key] : numbers)
        if (params[0] == number)
            return named(out, key, mods);
    return false;
}

bool decodeCursesKey(bool isKeyCode, std::uint32_t code, bool alt, std::string_view keyName,
                     InputEvent& out) {
    std::uint16_t mods = alt ? MOD_ALT : 0;
    if (isKeyCode)
        return decodeKeyCode(code, mods, keyName, out);
    // These control characters are taken as keys before the Ctrl+letter rule below, so 8, 9, 10
    // and 13 never come out as Ctrl+H, I, J or M.
    switch (code) {
    case 27:
        return named(out, Key::escape, mods);
    case '\r':
    case '\n':
        return named(out, Key::enter, mods);
    case '\t':
        return named(out, Key::tab, mods);
    case 8:
    case 127:
        return named(out, Key::backspace, mods);
    case 0:
        return setKey(out, 0x0300, mods | MOD_CTRL); // Ctrl+@
    default:
        break;
    }
    if (code < 32) { // Ctrl with a letter or with one of \ ] ^ _
        // Code 3 becomes 'c'; 28 to 31 index the string at 0 to 3. Code 27 would index below it,
        // but has already returned as Escape.
        std::uint8_t c =
            static_cast<std::uint8_t>(code <= 26 ? 'a' + code - 1 : "\\]^_"[code - 28]);
        mods |= MOD_CTRL;
        return setKey(out, bios::charCode(c, mods), mods);
    }
    if (code > 0xFF || (code >= 0x7F && code < 0xA0))
        return false; // not an ISO 8859-1 character
    auto c = static_cast<std::uint8_t>(code);
    bool shifted = false;
    // The terminal sends only the resulting character, so Shift is inferred from whether scanCode
    // reports that character as a shifted one.
    bios::scanCode(c, &shifted);
    if (shifted)
        mods |= MOD_SHIFT;
    return setKey(out, bios::charCode(c, mods), mods);
}

} // namespace kit::term
