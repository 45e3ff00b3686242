#pragma once
// The kit's seven slots as one set: the program's (kit/globals.h reads and
// sets them) and a session's own record of what it made (kit/session.h).

namespace kit {

class Display;
class EventManager;
class WindowManager;
class PathList;
class UI_STORAGE;
class UI_HELP_SYSTEM;
class UI_ERROR_SYSTEM;

// In the order a session fills them.
struct Slots {
    Display* display = nullptr;
    EventManager* eventManager = nullptr;
    WindowManager* windowManager = nullptr;
    PathList* searchPath = nullptr;
    UI_STORAGE* storage = nullptr;
    UI_HELP_SYSTEM* help = nullptr;
    UI_ERROR_SYSTEM* errors = nullptr;
};

} // namespace kit
