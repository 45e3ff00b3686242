/*
 * Turns the state of a MAIN_WIN into the text of its status line and into the menu items that can
 * be chosen. Status text goes from showStatus, which has it composed, to setStatusText, which
 * hands it to the status line object. The menu functions each set a fixed group of items and leave
 * the rest as they were, so the outcome can depend on the state before.
 */
#include "app/status_line.h"

#include <initializer_list>

#include "app/main_win.h"
#include "views/codes.h"

using namespace kit;

void showConnectionStatus(MAIN_WIN& mainWindow) {
    showStatus(mainWindow, mainWindow.connected != 0 ? STATUS_CONNECTED : STATUS_NO_CONNECTION);
}

void setStatusText(MAIN_WIN& mainWindow, const char* text) {
    // Without a status line object the text is dropped silently.
    if (mainWindow.statusLine != nullptr) {
        mainWindow.statusLine->handleRequest(REQ_SET_TEXT, const_cast<char*>(text),
                                             STATUS_FIELD_ID);
    }
}

void showStatus(MAIN_WIN& mainWindow, std::int16_t state) {
    MeterIdentityView identity{mainWindow.meterModel, mainWindow.meterSerial,
                               mainWindow.meterVersion};
    const char* text =
        composeStatus(state, identity, mainWindow.commSettings, mainWindow.statusText);
    // A null text leaves the line showing what it had.
    if (text != nullptr) {
        setStatusText(mainWindow, text);
    }
}

namespace {

void setItems(MAIN_WIN& mainWindow, std::initializer_list<int> numbers, int enable) {
    for (int n : numbers) {
        setMenuItemEnabled(mainWindow, n, enable);
    }
}

} // namespace

void menuStateNoData(MAIN_WIN& mainWindow) {
    setItems(mainWindow, {ITEM_SAVE_AS, ITEM_PRINT, ITEM_SEND_CONFIG}, 0);
}

void enableSaveAndPrint(MAIN_WIN& mainWindow) {
    setItems(mainWindow, {ITEM_SAVE_AS, ITEM_PRINT}, 1);
}

void menuStateTrendRunning(MAIN_WIN& mainWindow) {
    setMenuItemEnabled(mainWindow, ITEM_TREND_STOP, 1);
    setItems(mainWindow,
             {ITEM_TREND_START, ITEM_GET_PICTURE, ITEM_SEND_CONFIG, ITEM_GET_CONFIG,
              ITEM_COMM_SETTINGS, ITEM_OPEN, ITEM_SAVE_AS, ITEM_PRINT},
             0);
}

// Reverses menuStateTrendRunning: of the eight items that one turns off, seven come back on and
// ITEM_SEND_CONFIG stays off.
void menuStateTrendShown(MAIN_WIN& mainWindow) {
    setMenuItemEnabled(mainWindow, ITEM_TREND_STOP, 0);
    setItems(mainWindow,
             {ITEM_TREND_START, ITEM_GET_PICTURE, ITEM_GET_CONFIG, ITEM_COMM_SETTINGS, ITEM_OPEN},
             1);
    enableSaveAndPrint(mainWindow);
    setMenuItemEnabled(mainWindow, ITEM_SEND_CONFIG, 0);
}

void menuStatePictureShown(MAIN_WIN& mainWindow) {
    enableSaveAndPrint(mainWindow);
    setMenuItemEnabled(mainWindow, ITEM_SEND_CONFIG, 0);
}

void menuStateConfigShown(MAIN_WIN& mainWindow) {
    setMenuItemEnabled(mainWindow, ITEM_SEND_CONFIG, 1);
    enableSaveAndPrint(mainWindow);
    // Has to follow enableSaveAndPrint, which has just turned this item on.
    setMenuItemEnabled(mainWindow, ITEM_PRINT, 0);
}
