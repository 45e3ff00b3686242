/*
 * Creates and owns the kit's main objects and deletes them in an order that respects their links.
 * Each start method passes on objects made earlier, so the display comes first, then events,
 * windows and help. The search path, storage, help and error system also go into global slots,
 * which are emptied before the objects are deleted.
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
    display_ = display;
    return *display_;
}

EventManager& Session::startEvents(int queueSize) {
    eventManager_ = new EventManager(display_, queueSize);
    return *eventManager_;
}

WindowManager& Session::startWindows(ExitFunction exitFunction) {
    windowManager_ = new WindowManager(display_, eventManager_, exitFunction);
    return *windowManager_;
}

UI_STORAGE& Session::openStorage(const char* fileName, PathList* searchPath) {
    // The session now owns the list. It is installed before the storage is built because the
    // UI_STORAGE constructor finds its file through searchPath().
    searchPath_ = searchPath;
    setSearchPath(searchPath_);
    storage_ = new UI_STORAGE(fileName, 1);
    setDefaultStorage(storage_);
    return *storage_;
}

UI_HELP_SYSTEM& Session::startHelp(const char* fileName, int defaultContext) {
    help_ = new UI_HELP_SYSTEM(fileName, windowManager_, defaultContext);
    setHelpSystem(help_);
    return *help_;
}

UI_ERROR_SYSTEM& Session::startErrors() {
    errors_ = new UI_ERROR_SYSTEM();
    setErrorSystem(errors_);
    return *errors_;
}

void Session::endErrors() {
    // An error system that someone else has installed since then stays in its slot.
    if (errors_ != nullptr && kit::errorSystem() == errors_)
        setErrorSystem(nullptr);
    deleteAndClear(errors_);
}

void Session::end() {
    // Users go before what they use. Each pointer is null afterwards, so the destructor may follow
    // an explicit end().
    endErrors();
    if (help_ != nullptr && kit::helpSystem() == help_)
        setHelpSystem(nullptr);
    deleteAndClear(help_);
    if (storage_ != nullptr && kit::defaultStorage() == storage_)
        setDefaultStorage(nullptr);
    deleteAndClear(storage_);
    if (kit::searchPath() == searchPath_)
        setSearchPath(nullptr);
    deleteAndClear(searchPath_);
    deleteAndClear(windowManager_); // and the windows it holds
    deleteAndClear(eventManager_);
    deleteAndClear(display_);
}

} // namespace kit
