#pragma once
// The kit's global slots: what kit code and user functions reach without
// being passed it. The slots do not own; the program deletes the objects
// (a slotted object's destructor empties its slot); kit/slots.h lists them.

namespace kit {

class Display;
class EventManager;
class WindowManager;
class UI_STORAGE;
class UI_HELP_SYSTEM;
class UI_ERROR_SYSTEM;
class PathList;

Display* display();             // set by the display's constructor
EventManager* eventManager();   // set by EventManager's constructor
WindowManager* windowManager(); // set by WindowManager's constructor
PathList* searchPath();
UI_STORAGE* defaultStorage();
UI_HELP_SYSTEM* helpSystem();
UI_ERROR_SYSTEM* errorSystem();

void setDisplay(Display* d);
void setEventManager(EventManager* e);
void setWindowManager(WindowManager* w);
void setSearchPath(PathList* p);
void setDefaultStorage(UI_STORAGE* s);
void setHelpSystem(UI_HELP_SYSTEM* h);
void setErrorSystem(UI_ERROR_SYSTEM* e);

} // namespace kit
