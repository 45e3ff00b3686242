/*
 * A view-only text line that sizes itself to the bottom of its space and draws its own frame and
 * text. The base class first handles creation and sizing, then fitRegion trims the resulting
 * region, and draw relies on those measurements. The field owns a copy of its text, which requests
 * read or replace; replacing it triggers a redisplay.
 */
#include "views/status_field.h"

#include <algorithm>
#include <cstring>

#include "kit/globals.h"
#include "kit/painter.h"
#include "views/codes.h"

using namespace kit;

namespace {

// The caller owns the copy and frees it with delete[]. Null stays null, and draw shows it as empty
// text.
char* copyText(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// The status field's palette: the kit's look for object id 2 (a button).
constexpr int STATUS_PALETTE_ID = 2;

// Pixels around the text in graphics mode: border 1 + 1, sunken frame 2 + 3, text area 1 + 1.
constexpr int FRAME_HEIGHT = 9;

} // namespace

StatusField::StatusField(const char* text)
    : UI_WINDOW_OBJECT(0, 0, 0, 0, WOF_BORDER | WOF_NON_FIELD_REGION | WOF_VIEW_ONLY,
                       WOAF_NON_CURRENT) {
    woStatus |= WOS_OWNERDRAW;
    classID = STATUS_FIELD_ID;
    stringID = "HELP_BAR";
    fieldText = copyText(text);
}

StatusField::~StatusField() {
    delete[] fieldText;
}

void* StatusField::handleRequest(int request, void* data, int objectNumber) {
    switch (request) {
    case REQ_GET_TEXT:
        // The text is returned directly or, when data is given, stored through it. Either way it
        // is the field's own buffer, valid only until the next REQ_SET_TEXT.
        if (data == nullptr) {
            return fieldText;
        }
        *static_cast<char**>(data) = fieldText;
        return data;
    case REQ_SET_TEXT:
        // The old text is freed before the new one is copied, so data must not be the pointer that
        // REQ_GET_TEXT returned.
        delete[] fieldText;
        fieldText = copyText(static_cast<const char*>(data));
        handleEvent(KitEvent(EV_REDISPLAY, 0));
        return data;
    default:
        return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
    }
}

// Must run after the base class has set the screen region, because it adjusts that region in
// place.
void StatusField::fitRegion() {
    if (kit::display() == nullptr) {
        return;
    }
    const Display& display = *kit::display();
    if (display.displayIsText) {
        // On a text display the field is just the bottom row.
        screen.top = screen.bottom;
    } else {
        // One character cell high at the bottom of the space given; taller only
        // when the cell cannot hold the text inside the border and the sunken frame.
        screen.left -= 1;
        screen.right += 1;
        screen.bottom += 1;
        // With a cell height of 16 and a text height of 12, the height is max(16, 12 + 9) = 21; a
        // bottom of 480 then gives a top of 460.
        int height = std::max(display.cellHeight, display.textHeight("W", font) + FRAME_HEIGHT);
        screen.top = screen.bottom - height + 1;
    }
}

int StatusField::handleEvent(const KitEvent& event) {
    int ccode = logicalEvent(event);
    switch (ccode) {
    case EV_CREATE:
    case EV_SIZE:
        // The base class goes first, since it lays out the region that fitRegion trims.
        UI_WINDOW_OBJECT::handleEvent(event);
        fitRegion();
        return ccode;
    case EV_SHOW_ACTIVE:
    case EV_SHOW_INACTIVE:
        UI_WINDOW_OBJECT::handleEvent(event);
        // Draws only if the redisplay flag is set once the base class has handled the event.
        if (woStatus & WOS_REDISPLAY) {
            draw(event, ccode);
        }
        return ccode;
    default:
        return UI_WINDOW_OBJECT::handleEvent(event);
    }
}

// Writes nothing to storage and reports 0.
int StatusField::store(StorageObject*) {
    return 0;
}

int StatusField::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint) {
        return ccode;
    }
    const Palette& palette = mapPalette(STATUS_PALETTE_ID, ccode);
    TextStyle style;
    style.font = font;
    const char* text = fieldText ? fieldText : "";
    Region region = screen;
    if (paint.textScreen()) {
        paint.textRow(region, text, palette, style);
    } else {
        paint.outline(region, BLACK);
        // Steps inside the one-pixel outline, so that the fill does not cover it.
        region = {region.left + 1, region.top + 1, region.right - 1, region.bottom - 1};
        paint.fill(region, palette);
        const int cellWidth = paint.display().cellWidth;
        int left = region.left + cellWidth;
        int top = region.top + 2;
        int right = region.right - cellWidth;
        int bottom = region.bottom - 3;
        paint.sunken({left, top, right, bottom});
        // Leaves the text area inside the sunken frame. For a field from 460 to 480 the frame runs
        // from 463 to 476 and the text from 464 to 475, exactly the 12 rows that FRAME_HEIGHT
        // leaves free.
        Region area{left + 2, top + 1, right - 2, bottom - 1};
        paint.textRow(area, text, palette, style);
    }
    return ccode;
}

// Only 1 enables the item; any other value disables it. A number the window lacks is ignored.
void setMenuItemEnabled(UI_WINDOW_OBJECT& window, int number, int enable) {
    auto* item =
        static_cast<UI_WINDOW_OBJECT*>(window.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
    if (item == nullptr) {
        return;
    }
    if (enable == 1) {
        item->woFlags &= ~WOF_NON_SELECTABLE;
    } else {
        item->woFlags |= WOF_NON_SELECTABLE;
    }
    // The flags were changed directly in the object, so the item has to be told.
    item->handleRequest(REQ_FLAGS_CHANGED, nullptr, 0);
}
