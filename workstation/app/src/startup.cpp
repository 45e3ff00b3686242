#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/comm_settings_file.h"
#include "app/connection.h"
#include "app/main_win.h"
#include "app/status_line.h"
#include "app/trend_commands.h"
#include "dos/console.h"
#include "dos/path.h"
#include "dos/printer.h"
#include "kit/kit.h"
#include "kit/program_setup.h"
#include "pc/memory.h"
#include "serial/serial.h"
#include "utilities/utilities.h"
#include "views/codes.h"
#include "views/directory_service.h"
#include "views/file_lists.h"
#include "views/trend_list.h"

using namespace kit;

Display* theDisplay() {
    return kit::display();
}
EventManager* theEventManager() {
    return kit::eventManager();
}
WindowManager* theWindowManager() {
    return kit::windowManager();
}

namespace {

// The kit's objects of the run; outOfMemory takes them down from here.
Session* session = nullptr;

// Stops the transfers' abort check, then takes down the kit, last made first.
void releaseKit() {
    stopTransfersOnTermination(false);
    session->end();
}

// The windows' coordinates are cells; 350-line screens get taller cells afterwards.
void setScale(Display& display) {
    display.coordinateScale = CoordinateScale{1, display.cellWidth, 1, display.cellHeight};
    if (display.displayHeight == 350) {
        display.cellHeight = 18;
    }
}

void showStartupScreen(UIW_WINDOW*& screen) {
    screen = new UIW_WINDOW("ql470dos.dat~STARTUP_SCREEN");
    if (auto* title = static_cast<UI_WINDOW_OBJECT*>(
            screen->handleRequest(REQ_FIND_BY_NUMBER, nullptr, NUMID_TITLE))) {
        screen->removeObject(title);
        delete title;
    }
    if (theDisplay()->displayIsText) {
        if (auto* child = static_cast<UI_WINDOW_OBJECT*>(
                screen->handleRequest(REQ_FIND_BY_NUMBER, nullptr, 2))) {
            child->woFlags |= WOF_NON_FIELD_REGION;
        }
    }
    theWindowManager()->centerWindow(screen);
    theWindowManager()->addWindow(screen);
}

void smallFonts(MAIN_WIN& mainWindow) {
    if (auto* title = static_cast<UI_WINDOW_OBJECT*>(
            mainWindow.handleRequest(REQ_FIND_BY_NUMBER, nullptr, NUMID_TITLE))) {
        title->setFont(1);
    }
    if (UIW_PULL_DOWN_MENU* menu = mainWindow.menuBar()) {
        for (UI_WINDOW_OBJECT* item : menu->fields()) {
            item->setFont(1);
        }
    }
    if (auto* status = static_cast<UI_WINDOW_OBJECT*>(
            mainWindow.handleRequest(REQ_FIND_BY_NAME, const_cast<char*>("STATUS_BAR")))) {
        status->setFont(5);
    }
    // The status line's height follows its font.
    mainWindow.handleEvent(KitEvent(EV_CREATE, 0));
    mainWindow.handleEvent(KitEvent(EV_REDISPLAY, 0));
}

// Every window the program builds from the data file must load without an error,
// so that a damaged file is reported at start rather than when a command needs it.
std::string firstWindowLoadError() {
    for (const char* name :
         {"STARTUP_SCREEN", "MAIN_WIN", "ERROR_MSG", "INFO_MSG", "YES_NO_CAN_DIAG", "COMM_DIAG",
          "HELP_CONTENTS_WINDOW", "PICTURE_WIN", "TREND_WIN", "TREND_WIN_TEXT", "GET_CONFIG_DIAG",
          "SEND_CONFIG_DIAG", "CONFIG_WIN", "CONFIG_WIN_TXT", "DIRECTORY_SERVICE", "DRIVE_ERROR"}) {
        UIW_WINDOW probe(name);
        if (!probe.loadError().empty()) {
            return probe.loadError();
        }
    }
    return {};
}

void newHandler() {
    outOfMemory();
}

} // namespace

void stopTransfersOnTermination(bool on) {
    if (!on) {
        serialSetAbortCheck({});
        dos::setPrinterAbortCheck({});
        return;
    }
    auto terminating = [] {
        EventManager* em = kit::eventManager();
        // A transfer takes no events while it runs: its status text is shown here.
        if (em != nullptr && em->display() != nullptr) {
            em->display()->show();
        }
        return em != nullptr && em->terminationPending();
    };
    serialSetAbortCheck(terminating);
    dos::setPrinterAbortCheck(terminating);
}

void installWorkstationTables() {
    std::vector<ObjectTableRow> objects = kitObjectTable();
    objects.push_back({TREND_PANE_CLASS, createTrendPane, "UIW_WINDOW"});
    objects.push_back(fileListTableRow());
    objects.push_back(directoryListTableRow());
    setObjectTable(std::move(objects));
    setUserTable({{"HelpFunction", HelpFunction},
                  {"FilenameCallback", FilenameCallback},
                  {"FilterCallback", FilterCallback}});
}

void outOfMemory() {
    // Nothing more can be allocated: drop what the program holds, then end.
    std::set_new_handler(nullptr);
    if (session != nullptr) {
        session->end();
    }
    dos::consoleWrite("Out of Memory!");
    std::exit(0);
}

int workstationMain(int argc, char** argv) {
    std::int32_t nearAvailable = 0, farFree = 0, dosLargest = 0, stackLeft = 0;
    if (memStats(&nearAvailable, &farFree, &dosLargest, &stackLeft) < MEMORY_THRESHOLD) {
        dos::consoleWrite("Warning!\nYou do not have enough conventional memory available to run "
                          "Quillon 470.\n");
        dos::consoleWrite("You may have problems running the program if you choose to continue.\n");
        dos::consoleWrite("Do you want to continue? (Y/N)");
        int answer = dos::consoleReadChar(true);
        if (answer != 'Y' && answer != 'y') {
            return 0;
        }
    }

    std::new_handler previousHandler = std::set_new_handler(newHandler);

    StartSwitches switches;
    if (!parseSwitches(argc, argv, switches)) {
        dos::consoleWrite("Invalid switch\n");
        dos::consoleWrite("Use /n to start program without Auto Connect.\n");
        dos::consoleWrite("Use /t to start program in text mode");
        std::set_new_handler(previousHandler);
        return 1;
    }

    Session kitSession;
    session = &kitSession;
    struct Forget {
        ~Forget() { session = nullptr; }
    } forget;

    if (switches.ega) {
        kitSession.openDisplay(3);
        if (theDisplay()->displayInstalled == 0) {
            // No text fallback after /e, and a screen nobody can see would leave the
            // program running unreachable: say so and end.
            kitSession.end();
            dos::consoleWrite("Unable to set up the 640 by 350 graphics display.\n");
            dos::consoleWrite("Use /t to start program in text mode");
            std::set_new_handler(previousHandler);
            return 1;
        }
    } else if (switches.text) {
        kitSession.openDisplay(-1);
    } else {
        kitSession.openGraphicsOrText(4);
    }
    if (theDisplay()->displayInstalled == 0) {
        // Without a terminal nothing could be seen or typed: say so and end.
        kitSession.end();
        std::fputs("ql470dos: no usable terminal: standard input and output must be a terminal "
                   "of a known type (TERM).\n",
                   stderr);
        std::set_new_handler(previousHandler);
        return 1;
    }
    setScale(*theDisplay());

    char cwd[dos::PATH_SIZE];
    setProgramDirectory(dos::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "C:\\");

    addStandardDevices(kitSession.startEvents(100));
    stopTransfersOnTermination(true);

    WindowManager::setConstructionHook(windowManagerHook);
    kitSession.startWindows(exitRequest);

    installWorkstationTables();
    UI_STORAGE& storage = kitSession.openStorage("ql470dos.dat", new PathList(argv[0], 1));
    // A window the program asks for that the file lacks, or cannot hold as
    // written, is a storage failure too: never an empty screen.
    std::string windowError = storage.storageError == 0 ? firstWindowLoadError() : "";
    if (storage.storageError != 0 || !windowError.empty()) {
        UI_ERROR_SYSTEM& errorSystem = kitSession.startErrors();
        if (storage.storageError != 0) {
            errorSystem.reportError(theWindowManager(), 0,
                                    "ERROR: Unable to open or find the file \"%s\".",
                                    "ql470dos.dat");
        } else {
            errorSystem.reportError(theWindowManager(), 0, "ERROR: %s", windowError.c_str());
        }
        releaseKit();
        std::set_new_handler(previousHandler);
        return 1;
    }

    pc::heapMinimize();
    UIW_WINDOW* startupScreen = nullptr;
    showStartupScreen(startupScreen);
    kitSession.startHelp("ql470dos.dat", 18);
    auto* mainWindow = new MAIN_WIN();
    delay(1250);
    theWindowManager()->removeWindow(startupScreen);
    delete startupScreen;
    theWindowManager()->addWindow(mainWindow);
    if (theDisplay()->displayHeight == 350) {
        smallFonts(*mainWindow);
    }
    theWindowManager()->mainScreenId = mainWindow->screenId;

    loadCommSettings(*mainWindow);
    if (!switches.noConnect) {
        theEventManager()->setDeviceState(DEVICE_MOUSE, MOUSE_WAIT);
        startupConnect(*mainWindow);
        theEventManager()->setDeviceState(DEVICE_MOUSE, MOUSE_NORMAL);
    }

    KitEvent event;
    int r = 0;
    for (;;) {
        if (mainWindow->trendRunning != 0) {
            trendPass(*mainWindow);
            // A reading line raises the link's wake source and ends the wait at once;
            // the bound only paces the trend clock, which shows whole seconds.
            if (theEventManager()->getEvent(event, Q_NO_WAIT, TREND_POLL_WAIT_MS) != 0) {
                continue;
            }
        } else if (theEventManager()->getEvent(event, Q_WAIT) != 0) {
            break; // no input can come any more
        }
        r = theWindowManager()->handleEvent(event);
        if (r == EV_EXIT || r == EV_NO_WINDOW) {
            break;
        }
    }

    releaseKit();
    syncLinkWakeSource();
    std::set_new_handler(previousHandler);
    return 0;
}
