#pragma once
// Lists: the vertical list, its scroll bar and the combo box. See kit/controls.h for what every
// control shares.

#include "kit/window.h"

namespace kit {

// Vertical list: its fields are rows stacked from the top (each as high as
// its own region, as wide as the list); EV_UP/EV_LEFT and EV_DOWN/EV_RIGHT
// move the current row, EV_TOP/EV_PAGE_UP to the first row, EV_BOTTOM/
// EV_PAGE_DOWN to the last; EV_NEXT/EV_PREVIOUS leave the list. A list of
// radio buttons is the kit's radio list. "scrollBar": true in a data file
// (or addObject of a UIW_SCROLL_BAR) gives it a vertical scroll bar.
// Rows keep their places in the order of the fields: a row added later goes
// below the last one, a removed row closes its gap, and after REQ_CLEAR the
// next row added starts again at the top.
class UIW_VT_LIST : public UIW_WINDOW {
public:
    UIW_VT_LIST(int left, int top, int width, int height, unsigned woFlags = WOF_NO_FLAGS,
                unsigned woAdvancedFlags = 0);
    UIW_VT_LIST(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    UI_WINDOW_OBJECT* removeObject(UI_WINDOW_OBJECT* object) override;
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
    class UIW_SCROLL_BAR* scrollBar() const;
    Region areaFor(const UI_WINDOW_OBJECT* child) const override;

protected:
    void layoutFields(Region area) override;
    void placeField(UI_WINDOW_OBJECT* field) override;

private:
    std::vector<std::pair<const UI_WINDOW_OBJECT*, Region>> slots_;
    void placeRow(UI_WINDOW_OBJECT* row, int top);
    void moveRow(int direction, bool toEnd);
};

// Scroll bar (SBF_VERTICAL or SBF_HORIZONTAL), a support object of a list.
// EV_SCROLL_RANGE sets all five values; EV_SCROLL moves the thumb to
// event.scroll.current. It reports to its parent with EV_SCROLL: an arrow
// -delta/+delta, a click beside the thumb -showing/+showing. A press on the
// thumb takes hold of it: each pointer move until the release reports the
// value under the thumb's new place less the current value, in scale units;
// the thumb itself moves when the parent sets the new current value.
class UIW_SCROLL_BAR : public UI_WINDOW_OBJECT {
public:
    UIW_SCROLL_BAR(int left, int top, int width, int height, unsigned sbFlags = SBF_VERTICAL,
                   unsigned woFlags = WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION);
    UIW_SCROLL_BAR(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    Edge edge() const override { return Edge::scrollBar; }
    void placeOnEdge(const UIW_WINDOW& window, Region& frame) override;
    void computeRegion(const Region& clientArea) override;
    unsigned sbFlags = SBF_VERTICAL;
    ScrollInfo info{0, 0, 0, 1, 1};
    int thickness() const; // display units across the bar
    bool holdsThumb() const { return holding_; }

    // Where the thumb can stand along the bar, in display units: its first place,
    // the number of places after it, and its length.
    struct Track {
        int first;
        int span;
        int length;
    };
    Track track() const;
    int thumbAt() const;          // the thumb's first unit for info.current
    int valueAt(int place) const; // the value a thumb starting at place stands for

private:
    bool holding_ = false;
    int grip_ = 0; // the pointer's distance from the thumb's first unit
};

// Combo box: a field that shows its current item's text and drops down the
// list of its items (fields, UIW_BUTTONs). ENTER/Space/a click opens the
// list; in it EV_UP/EV_DOWN move, EV_SELECT chooses (the item becomes
// current, its user function gets EV_SELECT, its value is queued), ESC
// closes; what the open list does not use goes on as unhandled. REQ_GET_TEXT is the current item's
// text; addObject of an item already in the list makes it current.
class UIW_COMBO_BOX : public UIW_WINDOW {
public:
    UIW_COMBO_BOX(int left, int top, int width, int height, unsigned woFlags = WOF_NO_FLAGS);
    UIW_COMBO_BOX(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
    void computeRegion(const Region& clientArea) override;
    bool isOpen() const override { return open_; }
    int dropRows = 5;          // rows of the drop-down list
    Region dropRegion() const; // where the open list is drawn
protected:
    void layoutFields(Region area) override;

private:
    void open();
    void close();
    int choose(UI_WINDOW_OBJECT* item, const KitEvent& event);
    bool open_ = false;
    int highlight_ = 0;
};

} // namespace kit
