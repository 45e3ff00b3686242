#pragma once
// Help window, error window and the kit's tone.

#include <string>

namespace kit {

class WindowManager;

// Help texts come from a data file ("help" section, by context).
class UI_HELP_SYSTEM {
public:
    // Registers itself as the kit's help system when the slot is empty.
    UI_HELP_SYSTEM(const char* fileName, WindowManager* windowManager, int defaultContext);
    ~UI_HELP_SYSTEM();
    // Shows a window with the context's title and its scrolling text (the
    // default context's when the context has none); it returns at once, the
    // window manager owns the window.
    void showHelpContext(WindowManager* windowManager, int context);
    int defaultContext;

private:
    std::string fileName_;
};

// A modal error window.
class UI_ERROR_SYSTEM {
public:
    UI_ERROR_SYSTEM() = default;
    virtual ~UI_ERROR_SYSTEM();
    // Formats like printf with one text argument (at most one %s; other
    // characters are copied), sounds kitBeep, shows the message and returns
    // when the user has closed it. Without a window manager the message goes
    // to standard error. Returns 0.
    virtual int reportError(WindowManager* windowManager, int status, const char* format,
                            const char* argument = nullptr);
};

// The kit's tone: 200 Hz for 100 ms through the timer chip and port 0x61.
void kitBeep();

} // namespace kit
