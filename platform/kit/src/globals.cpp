#include "kit/globals.h"

namespace kit {
namespace {
Display* gDisplay = nullptr;
EventManager* gEventManager = nullptr;
WindowManager* gWindowManager = nullptr;
PathList* gSearchPath = nullptr;
UI_STORAGE* gStorage = nullptr;
UI_HELP_SYSTEM* gHelp = nullptr;
UI_ERROR_SYSTEM* gError = nullptr;
} // namespace

Display* display() {
    return gDisplay;
}
EventManager* eventManager() {
    return gEventManager;
}
WindowManager* windowManager() {
    return gWindowManager;
}
PathList* searchPath() {
    return gSearchPath;
}
UI_STORAGE* defaultStorage() {
    return gStorage;
}
UI_HELP_SYSTEM* helpSystem() {
    return gHelp;
}
UI_ERROR_SYSTEM* errorSystem() {
    return gError;
}

void setDisplay(Display* d) {
    gDisplay = d;
}
void setEventManager(EventManager* e) {
    gEventManager = e;
}
void setWindowManager(WindowManager* w) {
    gWindowManager = w;
}
void setSearchPath(PathList* p) {
    gSearchPath = p;
}
void setDefaultStorage(UI_STORAGE* s) {
    gStorage = s;
}
void setHelpSystem(UI_HELP_SYSTEM* h) {
    gHelp = h;
}
void setErrorSystem(UI_ERROR_SYSTEM* e) {
    gError = e;
}

} // namespace kit
