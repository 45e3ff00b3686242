#pragma once
// MAIN_WIN's status line and menu states: the nine status states and the menu
// states that switch MAIN_WIN's items.

#include <cstdint>

#include "views/status_field.h"
#include "views/status_text.h"

class MAIN_WIN;

// Shows state's text (0..8; other states change nothing).
void showStatus(MAIN_WIN& mainWindow, std::int16_t state);
// The status line's connected or not-connected text, as mainWindow's `connected` says.
void showConnectionStatus(MAIN_WIN& mainWindow);
// Puts text on the status line.
void setStatusText(MAIN_WIN& mainWindow, const char* text);

void menuStateNoData(MAIN_WIN& mainWindow);
void enableSaveAndPrint(MAIN_WIN& mainWindow);
void menuStateTrendRunning(MAIN_WIN& mainWindow);
void menuStateTrendShown(MAIN_WIN& mainWindow);
void menuStatePictureShown(MAIN_WIN& mainWindow);
void menuStateConfigShown(MAIN_WIN& mainWindow);
