#pragma once
// UI_WINDOW_OBJECT: the base of every window, control and owner-drawn object.
//
// Regions: `relative` is the object's place inside its parent's client area,
// in display units (pixels on graphics, cells on text), inclusive; a negative
// right or bottom counts from the parent's far edge (-1: the last unit).
// `screen` is the absolute region the kit computed from it (EV_CREATE/EV_SIZE).
//
// Redraw chain: EV_REDISPLAY draws the object now; the display events
// (EV_SHOW_ACTIVE, EV_SHOW_INACTIVE, EV_SHOW_REGION) set the redisplay mark
// (WOS_REDISPLAY) and draw the object when it lies in the event's region. A
// kit control redraws itself after every visible change; only its own region.

#include "kit/codes.h"
#include "kit/display.h"
#include "kit/event.h"
#include "kit/tables.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kit {

class UI_WINDOW_OBJECT;
class UI_STORAGE;
class StorageObject;
class UIW_WINDOW;


class UI_WINDOW_OBJECT {
public:
    // left, top, width, height in character cells (see display.h); a width or
    // height of 0 reaches to the parent's far edge. An object placed in display
    // units (a row at pixel offsets) sets `relative` after construction.
    UI_WINDOW_OBJECT(int left, int top, int width, int height, unsigned woFlags = WOF_NO_FLAGS,
                     unsigned woAdvancedFlags = 0);
    // From a data-file object definition (the create-function form).
    UI_WINDOW_OBJECT(const char* name, UI_STORAGE* file, StorageObject* object);

    // Virtual operations, in this order.
    virtual ~UI_WINDOW_OBJECT();
    // REQ_FIND_BY_NUMBER, REQ_FIND_BY_NAME (return the object or null),
    // REQ_FLAGS_CHANGED, REQ_GET_TEXT, REQ_SET_TEXT, REQ_CLEAR.
    virtual void* handleRequest(int request, void* data = nullptr, int objectNumber = 0);
    // Returns the event's code when handled, S_UNKNOWN when not.
    virtual int handleEvent(const KitEvent& event);
    virtual void hook();                                  // kit hook: after the object is added
    virtual int load(StorageObject* object);              // read this class's own keys
    virtual int store(StorageObject* object);             // the kit stores nothing
    virtual int draw(const KitEvent& event, int ccode);   // paint; kit objects clear WOS_REDISPLAY
    virtual void computeRegion(const Region& clientArea); // screen := relative placed in clientArea

    // Where a support object stands on its window's edge. A window places its
    // support objects by kind in this order, each taking its region out of what
    // is left of the frame: the border, the title row, the menu bar, the scroll
    // bars. The others (none) are created in the client area that remains.
    // A title row's buttons (titleButton) are placed by the title, in its row.
    enum class Edge { none, border, titleRow, titleButton, menuBar, scrollBar };
    virtual Edge edge() const { return Edge::none; }
    // Takes this object's region from frame and frame's rest back (edge() != none).
    virtual void placeOnEdge(const UIW_WINDOW& window, Region& frame);
    // In the title row, a button takes buttonWidth at one end of row and leaves the rest.
    virtual void placeInTitleRow(Region& row, int buttonWidth);

    // What a window asks of the objects it holds, and an object of its parent.
    // The area a child of this object is placed in: the screen for an object
    // that holds none (a window answers with its client area or a list's row).
    virtual Region areaFor(const UI_WINDOW_OBJECT* child) const;
    // Not non-selectable, not non-current, not view-only; a container only
    // while one of its fields is selectable.
    virtual bool isSelectable() const;
    // An open drop-down list or menu: it takes its window's clicks and keys until it closes.
    virtual bool isOpen() const { return false; }
    // Alt+letter in its window: an object that answers to letter (a button
    // whose text marks it) becomes current, acts and gives its result; empty otherwise.
    virtual std::optional<int> pressHotKey(char letter, const KitEvent& event);
    // ESC in its window: the window's cancel button acts and gives its result;
    // empty for every other object.
    virtual std::optional<int> pressCancel(const KitEvent& event);

    UI_WINDOW_OBJECT(const UI_WINDOW_OBJECT&) = delete;
    UI_WINDOW_OBJECT& operator=(const UI_WINDOW_OBJECT&) = delete;

    int numberID = 0;
    std::string stringID;
    int classID = ID_WINDOW_OBJECT; // object id of the event and palette maps
    unsigned woFlags = 0;
    unsigned woAdvancedFlags = 0;
    unsigned woStatus = 0;
    int helpContext = 0;
    UserFunction userFunction = nullptr;
    UI_WINDOW_OBJECT* parent = nullptr;
    Region relative;
    Region screen;
    int screenId = 0; // the top window's screenId while on screen, else 0
    int font = 0;
    const std::uint64_t serial; // unique for the program's life (membership tests)

    void setFont(int fontIndex); // takes effect at the next draw
    bool isCurrent() const { return (woStatus & WOS_CURRENT) != 0; }
    bool isSelected() const { return (woStatus & WOS_SELECTED) != 0; }
    bool isOnScreen() const { return screenId != 0; }
    // The event's logical code for this object (the kit's map, classID then generic rows).
    int logicalEvent(const KitEvent& event) const;
    // Draw now when on screen (EV_REDISPLAY through handleEvent).
    void redisplay();
    // The palette state of this object: current, selected, unavailable or active.
    int paletteState() const;
    // The kit's object text drawing: font, charset and hot keys of this object;
    // palette null takes mapPalette(classID, paletteState()).
    void drawText(const Region& r, std::string_view text, const Palette* palette, bool fill,
                  int ccode, HAlign align = HAlign::left);
    // Calls userFunction (when set) with ccode; returns its result or ccode.
    int callUser(const KitEvent& event, int ccode);
    // The window this object sits in at the top (itself for a top window).
    UI_WINDOW_OBJECT* topWindow();
    // Containers (windows, lists, menus) answer true.
    virtual bool isContainer() const { return false; }

protected:
    // Sets relative from a cell rectangle (width/height <= 0: to the parent's far edge).
    void setCellRegion(double left, double top, double width, double height, bool fromStorage);
};

// Hides display's text cursor while object, or an object inside it, shows it
// (a window removed, a field taken out).
void hideCursorWithin(Display& display, const UI_WINDOW_OBJECT* object);

} // namespace kit
