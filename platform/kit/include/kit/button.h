#pragma once
// Buttons and icons. See kit/controls.h for what every control shares.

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
    // Alt+letter of its hot key: current in its window, then selected.
    std::optional<int> pressHotKey(char letter, const KitEvent& event) override;
    std::optional<int> pressCancel(const KitEvent& event) override;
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

} // namespace kit
