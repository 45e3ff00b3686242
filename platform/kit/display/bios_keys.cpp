/*
 * Builds 16-bit key codes from fixed tables and arithmetic on scan codes, without keeping any
 * state. Named keys go through keyCode, typed characters through charCode, which gets its scan
 * codes by searching the keyboard rows in scanCode. Codes with no character of their own have a
 * low byte of 0.
 */
#include "bios_keys.h"

#include "kit/display_backend.h"

#include <cctype>

namespace kit::bios {
namespace {

// Scan codes of one navigation key by modifier. Shift has no column, so keyCode gives a shifted
// key its plain code.
struct NavCodes {
    std::uint8_t plain, ctrl, alt;
};

// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del.
constexpr NavCodes nav[10] = {
    {0x48, 0x8D, 0x98}, {0x50, 0x91, 0xA0}, {0x4B, 0x73, 0x9B}, {0x4D, 0x74, 0x9D},
    {0x47, 0x77, 0x97}, {0x4F, 0x75, 0x9F}, {0x49, 0x84, 0x99}, {0x51, 0x76, 0xA1},
    {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};

std::uint16_t scanOnly(unsigned scan) {
    return static_cast<std::uint16_t>(scan << 8);
}

} // namespace

std::uint8_t scanCode(std::uint8_t c, bool* shifted) {
    static constexpr const char* rows[] = {
        "1234567890-=",
        "qwertyuiop[]",
        "asdfghjkl;'`",
        "\\zxcvbnm,./",
    };
    static constexpr const char* shiftedRows[] = {
        "!@#$%^&*()_+",
        "QWERTYUIOP{}",
        "ASDFGHJKL:\"~",
        "|ZXCVBNM<>?",
    };
    // Scan codes run on along a row, so the first one is enough: 'e' is at index 2 of the second
    // row, 0x10 + 2 = 0x12.
    static constexpr std::uint8_t rowStart[] = {0x02, 0x10, 0x1E, 0x2B};
    if (shifted)
        *shifted = false;
    if (c == ' ')
        return 0x39;
    for (int r = 0; r < 4; ++r) {
        // The plain row's end stops the search in both tables, so each shifted row must be as long
        // as its plain row.
        for (int i = 0; rows[r][i]; ++i) {
            bool plain = static_cast<std::uint8_t>(rows[r][i]) == c;
            if (plain || static_cast<std::uint8_t>(shiftedRows[r][i]) == c) {
                if (shifted)
                    *shifted = !plain;
                return static_cast<std::uint8_t>(rowStart[r] + i);
            }
        }
    }
    return 0;
}

std::uint16_t keyCode(Key key, std::uint16_t modifiers) {
    bool alt = modifiers & MOD_ALT;
    bool ctrl = !alt && (modifiers & MOD_CTRL);
    bool shift = !alt && !ctrl && (modifiers & MOD_SHIFT);
    switch (key) {
    case Key::escape:
        return 0x011B;
    case Key::enter:
        return alt ? 0x1C00 : ctrl ? 0x1C0A : 0x1C0D;
    case Key::tab:
        return alt ? 0xA500 : ctrl ? 0x9400 : shift ? 0x0F00 : 0x0F09;
    case Key::backspace:
        return alt ? 0x0E00 : ctrl ? 0x0E7F : 0x0E08;
    case Key::f11:
    case Key::f12: {
        unsigned i = key == Key::f11 ? 0 : 1;
        return scanOnly((alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85) + i);
    }
    default:
        break;
    }
    if (key >= Key::f1 && key <= Key::f10) {
        unsigned i = static_cast<unsigned>(key) - static_cast<unsigned>(Key::f1);
        return scanOnly((alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B) + i);
    }
    // Relies on Key listing up to del in the order of nav: del is 9 after up, the last entry. A
    // new key outside that run needs a case above.
    const NavCodes& n = nav[static_cast<unsigned>(key) - static_cast<unsigned>(Key::up)];
    return scanOnly(alt ? n.alt : ctrl ? n.ctrl : n.plain);
}

std::uint16_t charCode(std::uint8_t c, std::uint16_t modifiers) {
    std::uint8_t scan = scanCode(c);
    if (modifiers & MOD_ALT) {
        if (c >= '1' && c <= '9')
            return scanOnly(0x78 + (c - '1'));
        if (c == '0')
            return 0x8100;
        if (c == '-' || c == '_')
            return 0x8200;
        if (c == '=' || c == '+')
            return 0x8300;
        return scanOnly(scan);
    }
    if (modifiers & MOD_CTRL) {
        // The low five bits make the control character: 'c' is 0x63, so 0x2E00 | 0x03 = 0x2E03.
        // The 0x80 bound keeps out accented letters that a locale may count as alphabetic.
        if (std::isalpha(c) && c < 0x80)
            return static_cast<std::uint16_t>(scanOnly(scan) | (c & 0x1F));
        switch (c) {
        case '2':
        case '@':
            return 0x0300;
        case '6':
        case '^':
            return 0x071E;
        case '-':
        case '_':
            return 0x0C1F;
        case '[':
        case '{':
            return 0x1A1B;
        case ']':
        case '}':
            return 0x1B1D;
        case '\\':
        case '|':
            return 0x2B1C;
        default:
            break;
        }
    }
    // Other Ctrl combinations end here too and keep their plain code. A byte without a scan code
    // stands alone, as 0xE9 gives 0x00E9.
    return static_cast<std::uint16_t>(scanOnly(scan) | c);
}

} // namespace kit::bios
