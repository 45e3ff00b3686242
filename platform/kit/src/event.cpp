#include "kit/event.h"

namespace kit {

namespace {
constexpr int KB = DEVICE_KEYBOARD;
constexpr int MS = DEVICE_MOUSE;
constexpr int G = ID_WINDOW_OBJECT;
constexpr int kAnyModifier = MOD_SHIFT | MOD_CTRL | MOD_ALT;

// Rows for one class come before the generic ones; a row whose logical code
// is the device type itself keeps the key raw for that class.
const EventMapRow kKitMap[] = {
    // Text fields keep Space (and the editable text its ENTER) as characters.
    {ID_STRING, KB, KB, key::SPACE, 0},
    {ID_TEXT, KB, KB, key::SPACE, 0},
    {ID_TEXT, KB, KB, key::ENTER, 0},
    {ID_BIGNUM, KB, KB, key::SPACE, 0},
    // Generic rows.
    {G, EV_PREVIOUS, KB, key::TAB, MOD_SHIFT},
    {G, EV_PREVIOUS, KB, key::SHIFT_TAB, 0},
    {G, EV_PREVIOUS, KB, key::SHIFT_TAB, MOD_SHIFT}, // the code says Shift; the event may too
    {G, EV_NEXT, KB, key::TAB, 0},
    {G, EV_UP, KB, key::UP, 0},
    {G, EV_DOWN, KB, key::DOWN, 0},
    {G, EV_LEFT, KB, key::LEFT, 0},
    {G, EV_RIGHT, KB, key::RIGHT, 0},
    {G, EV_TOP, KB, key::HOME, 0},
    {G, EV_BOTTOM, KB, key::END, 0},
    {G, EV_PAGE_UP, KB, key::PAGE_UP, 0},
    {G, EV_PAGE_DOWN, KB, key::PAGE_DOWN, 0},
    {G, EV_SELECT, KB, key::ENTER, 0},
    {G, EV_SELECT, KB, 0xE00D, 0}, // keypad ENTER
    {G, EV_SELECT, KB, key::SPACE, 0},
    {G, EV_HELP, KB, key::F1, 0},
    {G, EV_MENU, KB, key::F10, 0},
    {G, EV_KIT_CLOSE, KB, key::ALT_F4, 0},
    {G, EV_KIT_CLOSE, KB, key::ALT_F4, MOD_ALT},
    {G, EV_BACKSPACE, KB, key::BACKSPACE, 0},
    {G, EV_DELETE, KB, key::DEL, 0},
    {G, EV_CANCEL, KB, key::ESC, 0},
    {G, EV_POINTER_DOWN, MS, M_LEFT_DOWN, 0},
    {G, EV_POINTER_UP, MS, M_LEFT_UP, 0},
    {G, EV_POINTER_MOVE, MS, M_MOVE, 0},
    // A click with Shift, Ctrl or Alt held is still a click.
    {G, EV_POINTER_DOWN, MS, M_LEFT_DOWN, kAnyModifier},
    {G, EV_POINTER_UP, MS, M_LEFT_UP, kAnyModifier},
    {G, EV_POINTER_MOVE, MS, M_MOVE, kAnyModifier},
    {-1, 0, 0, 0, 0},
};

bool rowMatches(const EventMapRow& row, const KitEvent& e) {
    return row.deviceType == e.type && row.rawCode == e.rawCode &&
           (row.modifier == 0 ? e.modifier == 0 : (e.modifier & row.modifier) != 0);
}

const char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
constexpr int kFirstScan = 0x10;
} // namespace

int mapEvent(const EventMapRow* map, const KitEvent& event, int objectId) {
    if (event.type < 0 || event.type >= 100 || map == nullptr)
        return event.type;
    for (int pass = 0; pass < 2; ++pass) {
        int id = pass == 0 ? objectId : ID_WINDOW_OBJECT;
        if (pass == 1 && objectId == ID_WINDOW_OBJECT)
            break;
        for (const EventMapRow* row = map; row->objectId != -1; ++row)
            if (row->objectId == id && rowMatches(*row, event))
                return row->logicalCode;
    }
    return event.type;
}

const EventMapRow* kitEventMap() {
    return kKitMap;
}

namespace key {
int altLetter(char letter) {
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    for (int i = 0; i < static_cast<int>(sizeof kLetters) - 1; ++i)
        if (kLetters[i] == letter && letter != 0)
            return (kFirstScan + i) << 8;
    return 0;
}

char letterOfAlt(int rawCode) {
    if ((rawCode & 0xFF) != 0)
        return 0;
    int i = ((rawCode >> 8) & 0xFF) - kFirstScan;
    if (i < 0 || i >= static_cast<int>(sizeof kLetters) - 1)
        return 0;
    return kLetters[i];
}
} // namespace key

} // namespace kit
