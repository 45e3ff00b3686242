#pragma once
// A window's support objects: title, border, system and maximize buttons. See kit/controls.h for
// what every control shares.

#include "kit/window.h"

#include <string>

namespace kit {

// A window's title bar: number id NUMID_TITLE (-5), string id "NUMID_TITLE".
class UIW_TITLE : public UI_WINDOW_OBJECT {
public:
    explicit UIW_TITLE(const char* text, unsigned woFlags = WOF_JUSTIFY_CENTER);
    UIW_TITLE(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    Edge edge() const override { return Edge::titleRow; }
    void placeOnEdge(const UIW_WINDOW& window, Region& frame) override;
    std::string text;
};

// The window's frame (a support object).
class UIW_BORDER : public UI_WINDOW_OBJECT {
public:
    UIW_BORDER();
    UIW_BORDER(const char* name, UI_STORAGE* file, StorageObject* object);
    int draw(const KitEvent& event, int ccode) override;
    Edge edge() const override { return Edge::border; }
    void placeOnEdge(const UIW_WINDOW& window, Region& frame) override;
    int width() const; // display units on each side
};

// The close box at the left of the title: a click closes its window.
class UIW_SYSTEM_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_SYSTEM_BUTTON();
    UIW_SYSTEM_BUTTON(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
    // Placed by the title, at the row's left end.
    Edge edge() const override { return Edge::titleButton; }
    void placeInTitleRow(Region& row, int buttonWidth) override;
};

// The box at the right of the title: toggles WNS_MAXIMIZED of its window
// (it offers restore while the window is maximized).
class UIW_MAXIMIZE_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_MAXIMIZE_BUTTON();
    UIW_MAXIMIZE_BUTTON(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
    // Placed by the title, at the row's right end.
    Edge edge() const override { return Edge::titleButton; }
    void placeInTitleRow(Region& row, int buttonWidth) override;
};

} // namespace kit
