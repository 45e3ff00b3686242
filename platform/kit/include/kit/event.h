#pragma once
// The kit's event and its mapping from raw input to logical codes.

#include "kit/codes.h"
#include "kit/display_backend.h"

#include <string>

namespace kit {

class UI_WINDOW_OBJECT;

struct ScrollInfo {
    int current = 0;
    int minimum = 0;
    int maximum = 0;
    int showing = 0; // page size
    int delta = 0;
};

struct PointerPosition {
    int column = 0; // pixels on graphics, cells on text
    int line = 0;
};

// One event. type is a logical code, or a device type for raw input
// (DEVICE_KEYBOARD with rawCode the BIOS key code, DEVICE_MOUSE with rawCode
// an M_* code and the position).
struct KitEvent {
    int type = 0;
    int rawCode = 0;
    int modifier = 0;                   // kit::Modifier bits
    UI_WINDOW_OBJECT* object = nullptr; // EV_ADD_OBJECT
    ScrollInfo scroll;                  // EV_SCROLL, EV_SCROLL_RANGE
    Region region;                      // display events: the area to redraw (empty: all)
    PointerPosition position;           // pointer events

    KitEvent() = default;
    KitEvent(int type_, int rawCode_ = 0) : type(type_), rawCode(rawCode_) {}

    // Text data. The event keeps its own copy, so a queued event never points
    // into an object that may be gone when it is taken.
    const char* text() const { return hasText_ ? text_.c_str() : nullptr; }
    void setText(const char* t) {
        hasText_ = t != nullptr;
        text_ = t ? t : "";
    }

private:
    std::string text_;
    bool hasText_ = false;
};

// A row of an event map. A table ends with a row whose objectId is -1.
// modifier 0 matches only an event without a modifier; otherwise one of its bits must be held.
struct EventMapRow {
    int objectId;
    int logicalCode;
    int deviceType;
    int rawCode;
    int modifier;
};

// The logical code of event for objectId: rows for objectId are tried first,
// then the generic rows (ID_WINDOW_OBJECT). Events that are not raw input
// (type >= 100 or negative) and raw events that no row matches keep their type.
int mapEvent(const EventMapRow* map, const KitEvent& event, int objectId = ID_WINDOW_OBJECT);

// The kit's own map: arrows, Tab/Shift+Tab (EV_NEXT/EV_PREVIOUS), Home/End
// (EV_TOP/EV_BOTTOM), PgUp/PgDn, ENTER and Space (EV_SELECT; a text field
// keeps Space), F1 (EV_HELP), F10 (EV_MENU), Alt+F4 (EV_KIT_CLOSE), Backspace,
// Delete and the pointer codes.
const EventMapRow* kitEventMap();

// BIOS key codes used by the kit's map (scan code << 8 | ASCII).
namespace key {
inline constexpr int ESC = 0x011B;
inline constexpr int ENTER = 0x1C0D;
inline constexpr int SPACE = 0x3920;
inline constexpr int TAB = 0x0F09;
inline constexpr int SHIFT_TAB = 0x0F00;
inline constexpr int BACKSPACE = 0x0E08;
inline constexpr int UP = 0x4800;
inline constexpr int DOWN = 0x5000;
inline constexpr int LEFT = 0x4B00;
inline constexpr int RIGHT = 0x4D00;
inline constexpr int HOME = 0x4700;
inline constexpr int END = 0x4F00;
inline constexpr int PAGE_UP = 0x4900;
inline constexpr int PAGE_DOWN = 0x5100;
inline constexpr int INSERT = 0x5200;
inline constexpr int DEL = 0x5300;
inline constexpr int F1 = 0x3B00;
inline constexpr int F10 = 0x4400;
inline constexpr int ALT_F4 = 0x6B00;
// Alt with a letter: the letter's scan code, ASCII 0 (Alt+A 0x1E00 ...).
int altLetter(char letter);
// The letter of an Alt+letter code, or 0.
char letterOfAlt(int rawCode);
} // namespace key

} // namespace kit
