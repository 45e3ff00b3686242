/*
 * Gives the kit one shared place to look up its display, managers, storage and help and error
 * systems. The setters only replace a pointer and delete nothing, so ownership stays elsewhere;
 * the event manager and the help and error systems clear their own entry when destroyed.
 */
#include "kit/globals.h"
#include "program_state.h"

namespace kit {

namespace detail {
// Built on the first call, so it can be used even while other static objects are being
// constructed.
ProgramState& programState() {
    static ProgramState state;
    return state;
}
} // namespace detail

using detail::programState;

Display* display() {
    return programState().display;
}
EventManager* eventManager() {
    return programState().eventManager;
}
WindowManager* windowManager() {
    return programState().windowManager;
}
PathList* searchPath() {
    return programState().searchPath;
}
UI_STORAGE* defaultStorage() {
    return programState().storage;
}
UI_HELP_SYSTEM* helpSystem() {
    return programState().help;
}
UI_ERROR_SYSTEM* errorSystem() {
    return programState().errors;
}

void setDisplay(Display* d) {
    programState().display = d;
}
void setEventManager(EventManager* e) {
    programState().eventManager = e;
}
void setWindowManager(WindowManager* w) {
    programState().windowManager = w;
}
void setSearchPath(PathList* p) {
    programState().searchPath = p;
}
void setDefaultStorage(UI_STORAGE* s) {
    programState().storage = s;
}
void setHelpSystem(UI_HELP_SYSTEM* h) {
    programState().help = h;
}
void setErrorSystem(UI_ERROR_SYSTEM* e) {
    programState().errors = e;
}

} // namespace kit
