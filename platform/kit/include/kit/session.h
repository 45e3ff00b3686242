#pragma once
// The kit's objects of one program run: the display, the event manager, the
// window manager, the storage (with its search path), the help and the error
// system, built in that order and taken down in the reverse one. Each enters
// the kit's slot as it is made and leaves it as it goes.

#include "kit/slots.h"
#include "kit/window_manager.h"

namespace kit {

class Session {
public:
    Session() = default;
    ~Session(); // end()
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The screen, made by the kit's display factory (openDisplay,
    // openGraphicsOrText) or given; the session owns it. Check displayInstalled.
    Display& openDisplay(int mode);
    Display& openGraphicsOrText(int mode);
    Display& adoptDisplay(Display* display);

    // On the display; the caller adds the devices.
    EventManager& startEvents(int queueSize = 100);
    WindowManager& startWindows(ExitFunction exitFunction = nullptr);
    // The data file as the default storage, found along searchPath (owned;
    // null: no search path). Check storageError.
    UI_STORAGE& openStorage(const char* fileName, PathList* searchPath = nullptr);
    UI_HELP_SYSTEM& startHelp(const char* fileName, int defaultContext);
    UI_ERROR_SYSTEM& startErrors();

    // Takes down, last made first, what has been built; again harmless.
    void end();
    // Only the error system (made last), for a program that reports and goes on.
    void endErrors();

    Display* display() const { return made_.display; }
    EventManager* eventManager() const { return made_.eventManager; }
    WindowManager* windowManager() const { return made_.windowManager; }
    UI_STORAGE* storage() const { return made_.storage; }
    UI_HELP_SYSTEM* help() const { return made_.help; }
    UI_ERROR_SYSTEM* errors() const { return made_.errors; }

private:
    Slots made_; // what this session made and owns
};

} // namespace kit
