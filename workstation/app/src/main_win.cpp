/*
 * Builds and tears down the main window and runs its modal questions. The constructor makes one
 * directoryService window and keeps a pointer to its type list; the ownerRelease callback and the
 * destructor settle between them who deletes the typeItems, which may stand in that list or
 * outside it. closeDataWindow takes down the picture, trend or configuration window, and
 * askSaveChanges builds on askYesNoCancel, reading savedFlag afterwards to tell whether a command
 * may go on. The free functions at the end work through the kit's globals instead of MAIN_WIN's
 * state.
 */
#include "app/main_win.h"

#include <cstdio>

#include "dos/path.h"
#include "formats/config_record.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/help.h"
#include "kit/window_manager.h"
#include "pc/memory.h"
#include "utilities/utilities.h"
#include "views/codes.h"
#include "views/directory_service.h"
#include "views/status_field.h"
#include "views/trend_window.h"

using namespace kit;

namespace {

// Esc yields the same code as the Cancel answer, so askYesNoCancel needs no case of its own for
// the key.
const EventMapRow questionEventMap[] = {
    {ID_WINDOW_OBJECT, DLG_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};
constexpr int questionAnswers[] = {DLG_YES, DLG_NO, DLG_CANCEL};

UI_WINDOW_OBJECT* findNumber(UI_WINDOW_OBJECT& window, int number) {
    return static_cast<UI_WINDOW_OBJECT*>(
        window.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
}

} // namespace

MAIN_WIN::MAIN_WIN() : UIW_WINDOW("MAIN_WIN") {
    statusLine = new StatusField(STATUS_INITIAL_TEXT);
    statusLine->stringID = "STATUS_BAR";
    addObject(statusLine);

    reportConnectFailure = 1;
    trendRunning = 0;
    // Nothing to lose yet: trendStartCommand asks about saving only while this is 0.
    savedFlag = 1;
    connected = 0;
    // These stand until workstationMain calls loadCommSettings.
    commSettings = DEFAULT_COMM_SETTINGS;

    const Display* display = kit::display();
    bool text = display != nullptr && display->displayIsText;
    if (!text) {
        windowStatus |= WNS_MAXIMIZED;
    }
    // On a text screen the last value is a zero-based row: 25 text lines give 24. In graphics it
    // stays -1 and WNS_MAXIMIZED is set instead.
    relative = {0, 0, -1, text ? display->textLines - 1 : -1};

    // Where comm.cfg goes at exit, whatever directory the user moves to meanwhile.
    char cwd[dos::PATH_SIZE];
    if (dos::getcwd(cwd, sizeof cwd) != nullptr) {
        startDirPath = cwd;
    }

    // The file selection window, kept for the program's life, with its type items.
    pc::heapMinimize();
    directoryService = new DIRECTORY_SERVICE(this);
    directoryService->ownerRelease = [this](DIRECTORY_SERVICE& window) {
        if (directoryService != &window) {
            return;
        }
        // The type items that Open or Save As took out of the list go now, the others
        // with the list.
        auto* types = dynamic_cast<UIW_WINDOW*>(typeList);
        // Taken by reference, so that the null below lands in the array itself and no later pass
        // meets a deleted item.
        for (UI_WINDOW_OBJECT*& item : typeItems) {
            if (item != nullptr && (types == nullptr || !types->hasChild(item))) {
                delete item;
            }
            item = nullptr;
        }
        typeList = nullptr;
        directoryService = nullptr;
    };
    typeList = findNumber(*directoryService, FIELD_TYPE_LIST);
    directoryService->handleEvent(KitEvent(FD_REFRESH, 0));
}

MAIN_WIN::~MAIN_WIN() {
    delete configRecord;
    configRecord = nullptr;
    // On a text screen the picture object stands in no window, so no window deletes it.
    if (pictureObject != nullptr &&
        !(isChild(pictureWindow) && pictureWindow->hasChild(pictureObject))) {
        delete pictureObject;
    }
    pictureObject = nullptr;
    WindowManager* wm = kit::windowManager();
    if (directoryService != nullptr && wm != nullptr && wm->contains(directoryService)) {
        wm->removeWindow(directoryService);
    }
    // Every item belongs to the type list again, so that each is deleted once with it.
    if (auto* types = dynamic_cast<UIW_WINDOW*>(typeList)) {
        for (UI_WINDOW_OBJECT* item : typeItems) {
            if (item != nullptr) {
                types->addObject(item);
            }
        }
    }
    // The member is cleared before the delete, so an ownerRelease call made during it fails its
    // first test and leaves the typeItems alone.
    DIRECTORY_SERVICE* ds = directoryService;
    directoryService = nullptr;
    if (ds == nullptr) {
        return;
    }
    if (ds->screenId != 0) {
        // Still held by a window manager that is being deleted: it deletes the window.
        ds->owner = nullptr;
        return;
    }
    delete ds;
}

bool MAIN_WIN::isChild(const UI_WINDOW_OBJECT* window) const {
    return window != nullptr && hasChild(window);
}

// The serial tells a dialog from a later one allocated at the same address: the address would
// match, the serial would not, and the result is false.
bool MAIN_WIN::isOpenDialog(const UI_WINDOW_OBJECT* window, std::uint64_t serial) const {
    WindowManager* wm = kit::windowManager();
    if (wm == nullptr || window == nullptr) {
        return false;
    }
    // Compared by address and serial, never by dereferencing a dialog that may be gone.
    for (const UIW_WINDOW* w : wm->windows()) {
        if (w == window && w->serial == serial) {
            return true;
        }
    }
    return false;
}

// Handled inside the call, not queued, so the caller can rely on the effects on return.
void MAIN_WIN::sendSelf(int code) {
    handleEvent(KitEvent(code, 0));
}

// Asks nothing about unsaved data; trendStartCommand puts that question before it gets here. Each
// window is detached before it is deleted, and its pointer is then cleared so that later isChild
// tests fail.
void MAIN_WIN::closeDataWindow() {
    if (isChild(pictureWindow)) {
        if (pictureObject != nullptr) {
            // Taken out first, so that deleting the window does not delete the object a second
            // time.
            pictureWindow->removeObject(pictureObject);
            delete pictureObject;
            pictureObject = nullptr;
        }
        removeObject(pictureWindow);
        delete pictureWindow;
        pictureWindow = nullptr;
    }
    if (isChild(trendWindow)) {
        removeObject(trendWindow);
        delete trendWindow;
        trendWindow = nullptr;
    }
    if (isChild(configWindow)) {
        delete configRecord;
        configRecord = nullptr;
        removeObject(configWindow);
        delete configWindow;
        configWindow = nullptr;
    }
    setTitleName("(Untitled)");
    sendSelf(EV_CREATE);
    sendSelf(EV_REDISPLAY);
    savedFlag = 1;
}

std::int16_t MAIN_WIN::askYesNoCancel(const char* title, const char* text,
                                      std::int16_t preselectNo) {
    WindowManager* wm = kit::windowManager();
    pc::heapMinimize();
    auto* dialog = new UIW_WINDOW("YES_NO_CAN_DIAG");
    const std::uint64_t dialogSerial = dialog->serial;
    dialog->handleRequest(REQ_SET_TEXT, const_cast<char*>(title));
    if (UI_WINDOW_OBJECT* field = findNumber(*dialog, FIELD_MESSAGE_TEXT)) {
        field->handleRequest(REQ_SET_TEXT, const_cast<char*>(text));
    }
    beep(200, 100);
    wm->centerWindow(dialog);
    wm->addWindow(dialog);
    if (preselectNo != 0) {
        dialog->handleEvent(KitEvent(EV_RIGHT, 0));
    }
    std::int16_t result = ANSWER_NONE;
    switch (wm->serveModal(dialog, dialogSerial, {questionEventMap, questionAnswers})) {
    case DLG_YES:
        result = ANSWER_YES;
        break;
    case DLG_NO:
        result = ANSWER_NO;
        break;
    case DLG_CANCEL:
        result = ANSWER_CANCEL;
        break;
    default: // the dialog went without an answer, the program ends, or no input can come
        break;
    }
    // A dialog that went without an answer may already have left the manager.
    if (wm->contains(dialog, dialogSerial)) {
        wm->removeWindow(dialog);
    }
    delete dialog;
    return result;
}

// Returns 0 to stop the command, 1 when the data was saved, -1 to go on without saving;
// ANSWER_NONE counts as No here. Example: Yes followed by an abandoned Save As leaves savedFlag at
// 0, so the result is 0 and trendStartCommand returns without starting.
std::int16_t MAIN_WIN::askSaveChanges(const char* title, const char* text) {
    std::int16_t r = askYesNoCancel(title, text, 0);
    if (r == ANSWER_CANCEL) {
        return 0;
    }
    if (r != ANSWER_YES) {
        return -1;
    }
    sendSelf(CMD_SAVE_AS);
    if (directoryService != nullptr) {
        // Waits for the file selection to finish; otherwise savedFlag would be read before the
        // user had chosen a file.
        kit::windowManager()->serveModal(directoryService, directoryService->serial);
    }
    return savedFlag != 0 ? 1 : 0;
}

void MAIN_WIN::setTitleName(const char* name) {
    // The prefix takes 14 characters and the terminator one, so a name of up to DATA_PATH_SIZE + 1
    // characters fits; snprintf cuts a longer one.
    char title[DATA_PATH_SIZE + 16];
    std::snprintf(title, sizeof title, "Quillon 470 - %s", name);
    handleRequest(REQ_SET_TEXT, title);
}

// Does for windows opened later, such as the trend window, what smallFonts does for the main
// window's title at startup.
void titleFontOn350Lines(UIW_WINDOW& window) {
    const Display* display = kit::display();
    if (display == nullptr || display->displayHeight != 350) {
        return;
    }
    if (auto* title = static_cast<UI_WINDOW_OBJECT*>(
            window.handleRequest(REQ_FIND_BY_NUMBER, nullptr, NUMID_TITLE))) {
        title->setFont(1);
    }
}

// Ends nothing itself: CMD_EXIT goes to the end of the queue, behind events already waiting, and
// the main loop dispatches it in turn.
int exitRequest(Display*, EventManager*, WindowManager*) {
    if (EventManager* em = kit::eventManager()) {
        em->putEvent(KitEvent(CMD_EXIT, 0), Q_END);
    }
    return -7;
}

// Bound by name in installWorkstationTables. Acts only on EV_SELECT, and hands ccode back
// unchanged on every path.
int HelpFunction(UI_WINDOW_OBJECT* object, const KitEvent&, int ccode) {
    if (ccode != EV_SELECT || object->parent == nullptr) {
        return ccode;
    }
    EventManager* em = kit::eventManager();
    if (em != nullptr) {
        em->setDeviceState(DEVICE_MOUSE, MOUSE_WAIT);
    }
    // The parent's context wins: parent 12 and object 5 show 12, while parent 0 and object 5 show
    // 5.
    int context =
        object->parent->helpContext != 0 ? object->parent->helpContext : object->helpContext;
    if (UI_HELP_SYSTEM* help = kit::helpSystem()) {
        help->showHelpContext(kit::windowManager(), context);
    }
    if (em != nullptr) {
        em->setDeviceState(DEVICE_MOUSE, MOUSE_NORMAL);
    }
    return ccode;
}
