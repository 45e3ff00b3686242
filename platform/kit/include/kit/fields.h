#pragma once
// Text and number fields: prompts, strings, multi-line texts and big numbers. See kit/controls.h
// for what every control shares.

#include "kit/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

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
// A field that becomes current (its window opens with it current, Tab,
// Shift+Tab, a click) has its whole text marked, and so has a text the program
// sets while the field is current: a typed character replaces the marked text,
// Backspace or Delete removes it, an arrow, Home or End unmarks it and moves
// the cursor. The marked text is drawn in the look of a current field.
class UIW_STRING : public UI_WINDOW_OBJECT {
public:
    UIW_STRING(int left, int top, int width, const char* text, int maxLength = 0,
               unsigned woFlags = WOF_NO_FLAGS, UserFunction userFunction = nullptr);
    UIW_STRING(const char* name, UI_STORAGE* file, StorageObject* object);
    ~UIW_STRING() override;
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int handleEvent(const KitEvent& event) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    std::string text;
    int maxLength = 0;
    int cursor = 0; // insertion point
    int scrollLeft = 0;
    bool marked = false; // the whole text is marked (never an empty one)

private:
    void markAll();
    void hideCaret();
    bool justCurrent_ = false; // current since the last input it took: a press then keeps the mark
};

// Multi-line text: "\n" breaks lines, long lines wrap at word ends; up/down,
// the page keys, Home, End and a scroll bar's EV_SCROLL (by its delta) scroll
// it. With TXF_READ_ONLY (or WOF_VIEW_ONLY) it is not edited.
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
    // The lines its region shows; the first line shown with the last one at the bottom.
    int rowsShown() const;
    int lastTopLine() const;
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

} // namespace kit
