#pragma once
// The kit's objects of one program run: the display, the event manager, the
// window manager, the storage (with its search path), the help and the error
// system, built in that order and taken down in the reverse one. Each enters
// the kit's slot as it is made and leaves it as it goes.

#include "kit/window_manager.h"

namespace kit {

class Display;
class EventManager;
class PathList;
class UI_STORAGE;
class UI_HELP_SYSTEM;
class UI_ERROR_SYSTEM;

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

    Display* display() const { return display_; }
    EventManager* eventManager() const { return eventManager_; }
    WindowManager* windowManager() const { return windowManager_; }
    UI_STORAGE* storage() const { return storage_; }
    UI_HELP_SYSTEM* help() const { return help_; }
    UI_ERROR_SYSTEM* errors() const { return errors_; }

private:
    Display* display_ = nullptr;
    EventManager* eventManager_ = nullptr;
    WindowManager* windowManager_ = nullptr;
    PathList* searchPath_ = nullptr;
    UI_STORAGE* storage_ = nullptr;
    UI_HELP_SYSTEM* help_ = nullptr;
    UI_ERROR_SYSTEM* errors_ = nullptr;
};

} // namespace kit
