/*
 * Keeps the kit's shared objects as plain pointers in one ProgramState, with a getter and a setter
 * for each. Both use the same slot, so the next getter call anywhere sees what was set.
 */
#include "kit/globals.h"
#include "program_state.h"

namespace kit {

namespace detail {
// The state is built on the first call, so code running during static initialisation can use it
// whatever the order of the source files.
ProgramState& programState() {
    static ProgramState state;
    return state;
}
} // namespace detail

using detail::programState;

Display* display() {
    return programState().slots.display;
}
EventManager* eventManager() {
    return programState().slots.eventManager;
}
WindowManager* windowManager() {
    return programState().slots.windowManager;
}
PathList* searchPath() {
    return programState().slots.searchPath;
}
UI_STORAGE* defaultStorage() {
    return programState().slots.storage;
}
UI_HELP_SYSTEM* helpSystem() {
    return programState().slots.help;
}
UI_ERROR_SYSTEM* errorSystem() {
    return programState().slots.errors;
}

// Replaces the pointer only; the display set before is not deleted.
void setDisplay(Display* d) {
    programState().slots.display = d;
}
void setEventManager(EventManager* e) {
    programState().slots.eventManager = e;
}
void setWindowManager(WindowManager* w) {
    programState().slots.windowManager = w;
}
void setSearchPath(PathList* p) {
    programState().slots.searchPath = p;
}
void setDefaultStorage(UI_STORAGE* s) {
    programState().slots.storage = s;
}
void setHelpSystem(UI_HELP_SYSTEM* h) {
    programState().slots.help = h;
}
void setErrorSystem(UI_ERROR_SYSTEM* e) {
    programState().slots.errors = e;
}

} // namespace kit
