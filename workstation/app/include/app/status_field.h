#pragma once
// The status line at the bottom of MAIN_WIN (a sunken bar in graphics mode),
// the nine status states, and the menu states that switch MAIN_WIN's items.

#include <cstdint>

#include "app/status_text.h"
#include "kit/window_object.h"

class MAIN_WIN;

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

// Shows state's text (0..8; other states change nothing).
void showStatus(MAIN_WIN& mainWindow, std::int16_t state);
// Puts text on the status line.
void setStatusText(MAIN_WIN& mainWindow, const char* text);

// Enables (enable 1) or disables (anything else) the menu item with that number
// and redraws it. A number that names no item changes nothing.
void setMenuItemEnabled(kit::UI_WINDOW_OBJECT& window, int number, int enable);

void menuStateNoData(MAIN_WIN& mainWindow);
void enableSaveAndPrint(MAIN_WIN& mainWindow);
void menuStateTrendRunning(MAIN_WIN& mainWindow);
void menuStateTrendShown(MAIN_WIN& mainWindow);
void menuStatePictureShown(MAIN_WIN& mainWindow);
void menuStateConfigShown(MAIN_WIN& mainWindow);
