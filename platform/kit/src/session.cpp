/*
 * Creates the program's display, event manager, window manager, storage, help and error system,
 * and deletes them again. Each step hands on pointers kept in made_, so the display comes first,
 * then the events, then the windows, then the help. Storage, help and errors are also installed as
 * the kit's global ones.
 */
#include "kit/session.h"

#include "kit/display.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/help.h"
#include "kit/program_setup.h"
#include "kit/storage.h"

namespace kit {
namespace {
// Takes the pointer by reference so that it becomes null, which lets end run again from the
// destructor without a second delete.
template <typename T> void deleteAndClear(T*& object) {
    delete object;
    object = nullptr;
}
} // namespace

Session::~Session() {
    end();
}

Display& Session::openDisplay(int mode) {
    return adoptDisplay(kit::openDisplay(mode));
}

Display& Session::openGraphicsOrText(int mode) {
    return adoptDisplay(kit::openGraphicsOrText(mode));
}

Display& Session::adoptDisplay(Display* display) {
    made_.display = display;
    return *made_.display;
}

EventManager& Session::startEvents(int queueSize) {
    made_.eventManager = new EventManager(made_.display, queueSize);
    return *made_.eventManager;
}

WindowManager& Session::startWindows(ExitFunction exitFunction) {
    made_.windowManager = new WindowManager(made_.display, made_.eventManager, exitFunction);
    return *made_.windowManager;
}

UI_STORAGE& Session::openStorage(const char* fileName, PathList* searchPath) {
    made_.searchPath = searchPath;
    // Must come before the storage is made, as its constructor looks the file up through the
    // search path.
    setSearchPath(made_.searchPath);
    made_.storage = new UI_STORAGE(fileName, 1);
    setDefaultStorage(made_.storage);
    return *made_.storage;
}

UI_HELP_SYSTEM& Session::startHelp(const char* fileName, int defaultContext) {
    made_.help = new UI_HELP_SYSTEM(fileName, made_.windowManager, defaultContext);
    setHelpSystem(made_.help);
    return *made_.help;
}

UI_ERROR_SYSTEM& Session::startErrors() {
    made_.errors = new UI_ERROR_SYSTEM();
    setErrorSystem(made_.errors);
    return *made_.errors;
}

void Session::endErrors() {
    // The global slot is emptied only if it still holds this session's object; one installed by
    // somebody else stays.
    if (made_.errors != nullptr && kit::errorSystem() == made_.errors)
        setErrorSystem(nullptr);
    deleteAndClear(made_.errors);
}

void Session::end() {
    endErrors();
    if (made_.help != nullptr && kit::helpSystem() == made_.help)
        setHelpSystem(nullptr);
    deleteAndClear(made_.help);
    if (made_.storage != nullptr && kit::defaultStorage() == made_.storage)
        setDefaultStorage(nullptr);
    deleteAndClear(made_.storage);
    if (kit::searchPath() == made_.searchPath)
        setSearchPath(nullptr);
    deleteAndClear(made_.searchPath);
    // Goes before the event manager and the display, whose pointers it was given.
    deleteAndClear(made_.windowManager); // and the windows it holds
    deleteAndClear(made_.eventManager);
    deleteAndClear(made_.display);
}

} // namespace kit
