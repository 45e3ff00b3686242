#pragma once
// The status line at the bottom of the main window (a sunken bar in graphics mode),
// and the switch of one menu item.

#include <cstdint>

#include "kit/window_object.h"
#include "views/status_text.h"

class StatusField : public kit::UI_WINDOW_OBJECT {
public:
    // text may be null.
    explicit StatusField(const char* text);
    ~StatusField() override;

    // REQ_GET_TEXT gives fieldText; REQ_SET_TEXT copies the text and redraws at once.
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int handleEvent(const kit::KitEvent& event) override;
    int store(kit::StorageObject* object) override; // stores nothing
    int draw(const kit::KitEvent& event, int ccode) override;

    char* fieldText = nullptr; // owned copy; null when none

private:
    void fitRegion();
};

// Enables (enable 1) or disables (anything else) the menu item with that number
// and redraws it. A number that names no item changes nothing.
void setMenuItemEnabled(kit::UI_WINDOW_OBJECT& window, int number, int enable);
