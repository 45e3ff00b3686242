#pragma once
// A message window: ERROR_MSG (one low tone) or INFO_MSG (two high tones) with
// the formatted text of a result code. The caller adds it to the window manager,
// which deletes it when the user closes it.

#include <cstdint>

#include "formats/message_table.h"
#include "kit/window.h"

class MessageWindow : public kit::UIW_WINDOW {
public:
    // windowName "ERROR_MSG" or "INFO_MSG"; argument may be null.
    MessageWindow(std::int16_t code, const char* argument, const char* windowName);
    ~MessageWindow() override;
    // ESC closes this window.
    int handleEvent(const kit::KitEvent& event) override;
};

// Creates the ERROR_MSG window for code and adds it to the window manager.
void showErrorMessage(std::int16_t code, const char* argument = nullptr);
// As showErrorMessage, then serves events until the window manager reports a
// closed window.
void showErrorMessageModal(std::int16_t code);
