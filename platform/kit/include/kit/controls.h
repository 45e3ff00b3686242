#pragma once
// The kit's controls. Every constructor takes character cells; the
// (name, file, object) form is the create-function form the storage uses.
// Texts are ISO 8859-1 ("&x" marks a hot key, "&&" shows "&"), or code page
// 437 when the object has WOF_CODE_PAGE_437. REQ_GET_TEXT returns the
// object's own buffer; REQ_SET_TEXT copies (cut to the maximum length) and redraws.

#include "kit/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// An 8-bit colour image (one colour index per pixel, row by row); 255 is transparent.
struct UI_BITMAP {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Push button, radio button (BTF_RADIO_BUTTON: selecting it clears the
// selected status of its radio siblings) or check box (BTF_CHECK_BOX:
// toggles). EV_SELECT (ENTER, Space, a click) sets the state, calls the
// user function with EV_SELECT and, when value is not 0, puts an event of
// type value at the end of the queue. A second click within DOUBLE_CLICK_MS
// calls the user function with EV_DOUBLE_CLICK when btFlags has BTF_DOUBLE_CLICK.
class UIW_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_BUTTON(int left, int top, int width, const char* text, unsigned btFlags = BTF_NO_FLAGS,
               unsigned woFlags = WOF_NO_FLAGS, UserFunction userFunction = nullptr, int value = 0,
               const UI_BITMAP* bitmap = nullptr);
    UIW_BUTTON(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int handleEvent(const KitEvent& event) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;

    unsigned btFlags = 0;
    int value = 0;                     // the code it queues (0: none)
    const UI_BITMAP* bitmap = nullptr; // not owned (the storage keeps bitmaps)
    std::string text;
    char hotKey() const; // the letter after a single "&", lower case, or 0
    // Select as ENTER would: state, user function, queued code.
    int select(const KitEvent& event);
};

// Static text; answers REQ_GET_TEXT and REQ_SET_TEXT.
class UIW_PROMPT : public UI_WINDOW_OBJECT {
public:
    UIW_PROMPT(int left, int top, int width, const char* text, unsigned woFlags = WOF_NO_FLAGS);
    UIW_PROMPT(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    std::string text;
};

// One-line text field with an editing cursor. ENTER calls the user function
// with EV_SELECT. maxLength 0: no limit.
class UIW_STRING : public UI_WINDOW_OBJECT {
public:
    UIW_STRING(int left, int top, int width, const char* text, int maxLength = 0,
               unsigned woFlags = WOF_NO_FLAGS, UserFunction userFunction = nullptr);
    UIW_STRING(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int handleEvent(const KitEvent& event) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    std::string text;
    int maxLength = 0;
    int cursor = 0; // insertion point
    int scrollLeft = 0;
};

// Multi-line text: "\n" breaks lines, long lines wrap at word ends; up/down
// scroll it. With TXF_READ_ONLY (or WOF_VIEW_ONLY) it is not edited.
class UIW_TEXT : public UI_WINDOW_OBJECT {
public:
    UIW_TEXT(int left, int top, int width, int height, const char* text, int maxLength = 0,
             unsigned txFlags = TXF_NO_FLAGS, unsigned woFlags = WOF_NO_FLAGS,
             UserFunction userFunction = nullptr);
    UIW_TEXT(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int handleEvent(const KitEvent& event) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    std::string text;
    int maxLength = 0;
    unsigned txFlags = 0;
    int topLine = 0; // first line shown
    int cursor = 0;  // insertion point (editable texts)
    // The lines as drawn in the current width (in characters).
    std::vector<std::string> wrappedLines() const;
};

// The kit's big-number type: a signed integer of at least 32 bits.
struct UI_BIGNUM {
    std::int64_t value = 0;
};

// A number field; REQ_GET_TEXT gives its decimal text.
class UIW_BIGNUM : public UI_WINDOW_OBJECT {
public:
    UIW_BIGNUM(int left, int top, int width, const UI_BIGNUM* value,
               unsigned woFlags = WOF_NO_FLAGS);
    UIW_BIGNUM(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    void setValue(const UI_BIGNUM& value); // sets the text and redraws
    UI_BIGNUM value() const { return value_; }
    std::string text;

private:
    UI_BIGNUM value_;
};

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
// -delta/+delta, a click beside the thumb -showing/+showing.
class UIW_SCROLL_BAR : public UI_WINDOW_OBJECT {
public:
    UIW_SCROLL_BAR(int left, int top, int width, int height, unsigned sbFlags = SBF_VERTICAL,
                   unsigned woFlags = WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION);
    UIW_SCROLL_BAR(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    void computeRegion(const Region& clientArea) override;
    unsigned sbFlags = SBF_VERTICAL;
    ScrollInfo info{0, 0, 0, 1, 1};
    int thickness() const; // display units across the bar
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
    bool isOpen() const { return open_; }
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

// An image with an optional caption; not selectable.
class UIW_ICON : public UI_WINDOW_OBJECT {
public:
    UIW_ICON(int left, int top, const UI_BITMAP* bitmap, const char* text = nullptr,
             unsigned woFlags = WOF_NO_FLAGS);
    UIW_ICON(const char* name, UI_STORAGE* file, StorageObject* object);
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    const UI_BITMAP* bitmap = nullptr;
    std::string text;
};

// A window's title bar: number id NUMID_TITLE (-5), string id "NUMID_TITLE".
class UIW_TITLE : public UI_WINDOW_OBJECT {
public:
    explicit UIW_TITLE(const char* text, unsigned woFlags = WOF_JUSTIFY_CENTER);
    UIW_TITLE(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    std::string text;
};

// The window's frame (a support object).
class UIW_BORDER : public UI_WINDOW_OBJECT {
public:
    UIW_BORDER();
    UIW_BORDER(const char* name, UI_STORAGE* file, StorageObject* object);
    int draw(const KitEvent& event, int ccode) override;
    int width() const; // display units on each side
};

// The close box at the left of the title: a click closes its window.
class UIW_SYSTEM_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_SYSTEM_BUTTON();
    UIW_SYSTEM_BUTTON(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
};

// The box at the right of the title: toggles WNS_MAXIMIZED of its window
// (it offers restore while the window is maximized).
class UIW_MAXIMIZE_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_MAXIMIZE_BUTTON();
    UIW_MAXIMIZE_BUTTON(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
};

// A menu item: a button whose value is the command code it queues. A
// non-selectable item (WOF_NON_SELECTABLE) is drawn unavailable and cannot be chosen.
class UIW_POP_UP_ITEM : public UIW_BUTTON {
public:
    UIW_POP_UP_ITEM(const char* text, int value, unsigned woFlags = WOF_NO_FLAGS,
                    UserFunction userFunction = nullptr);
    UIW_POP_UP_ITEM(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int draw(const KitEvent& event, int ccode) override;
    bool separator = false;
};

// An entry of the menu bar ("&File") holding its pull-down items (fields).
class UIW_PULL_DOWN_ITEM : public UIW_WINDOW {
public:
    explicit UIW_PULL_DOWN_ITEM(const char* text, unsigned woFlags = WOF_NO_FLAGS);
    UIW_PULL_DOWN_ITEM(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    void computeRegion(const Region& clientArea) override;
    std::string text;
    char hotKey() const;
    Region popUpRegion() const; // where its open list is drawn
    bool open = false;          // set by the menu bar
protected:
    void layoutFields(Region area) override;
};

// The menu bar (a support object): its fields are UIW_PULL_DOWN_ITEMs.
// EV_MENU opens the first menu, Alt+letter the menu of that hot key; while
// open, EV_LEFT/EV_RIGHT change menu, EV_UP/EV_DOWN move over the selectable
// items, EV_SELECT chooses (the item's code goes to the end of the queue)
// and ESC closes. An open menu keeps the keys; other codes (a program's
// queued code) go on as unhandled.
class UIW_PULL_DOWN_MENU : public UIW_WINDOW {
public:
    UIW_PULL_DOWN_MENU();
    UIW_PULL_DOWN_MENU(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
    void computeRegion(const Region& clientArea) override;
    bool isOpen() const { return openIndex_ >= 0; }
    void openMenu(int index); // -1 closes
    bool openByHotKey(char letter);
    UIW_PULL_DOWN_ITEM* openItem() const;
    UIW_POP_UP_ITEM* highlighted() const;

protected:
    void layoutFields(Region area) override;

private:
    int openIndex_ = -1;
    int highlight_ = -1;
    void moveHighlight(int direction);
    int choose(UIW_POP_UP_ITEM* item, const KitEvent& event);
};

} // namespace kit
