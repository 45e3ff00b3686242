#include "installer/install.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "bios/disk.h"
#include "dos/command.h"
#include "dos/console.h"
#include "dos/file.h"
#include "dos/path.h"
#include "installer/install_window.h"
#include "installer/seams.h"
#include "kit/kit.h"
#include "kit/program_setup.h"
#include "utilities/utilities.h"

using namespace kit;

namespace {

// The data file as a host path: the kit reads host files, while the current
// directory of the current drive is the dos layer's.
std::string dataFilePath(const char* name) {
    std::string host;
    return dos::resolve(name, host) == 0 ? host : std::string(name);
}

} // namespace

std::int16_t probeFloppy(std::int16_t drive) {
    unsigned char sector[bios::SECTOR_SIZE];
    return bios::probeFloppySector(bios::DISK_READ, drive, sector) ? 1 : 0;
}

std::int16_t fileExists(const char* path) {
    int handle = dos::open(path, dos::RDWR | dos::BINARY);
    if (handle < 0) {
        return 0;
    }
    dos::close(handle);
    return 1;
}

void installInstallerTables() {
    const int classes[] = {ID_BORDER, ID_BUTTON, ID_ICON,          ID_PROMPT, ID_STRING,
                           ID_TEXT,   ID_TITLE,  ID_SYSTEM_BUTTON, ID_WINDOW};
    std::vector<ObjectTableRow> rows;
    for (const ObjectTableRow& row : kitObjectTable()) {
        if (std::find(std::begin(classes), std::end(classes), row.classId) != std::end(classes)) {
            rows.push_back(row);
        }
    }
    setObjectTable(std::move(rows));
    setUserTable({});
}

INSTALL_WINDOW* showInstallWindow(Display& display, WindowManager& windowManager) {
    auto* window = new INSTALL_WINDOW();
    auto* field = static_cast<UI_WINDOW_OBJECT*>(
        window->handleRequest(REQ_FIND_BY_NUMBER, nullptr, FIELD_DESTINATION));
    windowManager.addWindow(window);
    if (display.displayHeight == 350 && field != nullptr) {
        field->relative.bottom += 5;
        field->handleEvent(KitEvent(EV_SIZE));
    }
    window->handleEvent(KitEvent(EV_DOWN));
    window->handleEvent(KitEvent(EV_UP));
    windowManager.mainScreenId = window->screenId;
    return window;
}

int installMain() {
    // 1. Memory.
    std::int32_t nearAvailable = 0, farFree = 0, dosLargest = 0, stackLeft = 0;
    if (memStats(&nearAvailable, &farFree, &dosLargest, &stackLeft) < INSTALL_MEMORY_THRESHOLD) {
        dos::consoleWrite("Warning!\nYou do not have enough conventional memory available to run "
                          "Quillon 470.\n");
        dos::consoleWrite(
            "You should free up more conventional memory before you start Quillon 470.\n");
        dos::consoleWrite("Continue install? (Y/N)");
        int answer = dos::consoleReadChar(false);
        if (answer != 'Y' && answer != 'y') {
            return 0;
        }
    }

    // 2. The source drive: B: wins when both hold the program.
    if (probeFloppy(0) && fileExists("a:ql470dos.exe")) {
        dos::setdisk(0);
    }
    if (probeFloppy(1) && fileExists("b:ql470dos.exe")) {
        dos::setdisk(1);
    }

    // 3.-5. Screen and managers. Without a graphics screen the terminal serves.
    Session session;
    Display& display = session.openGraphicsOrText(4);
    if (display.displayInstalled == 0) {
        // Nothing could be seen or typed: say so and end.
        session.end();
        dos::consoleWrite("install: no usable terminal: standard input and output must be a "
                          "terminal of a known type (TERM).\n");
        return 0;
    }
    if (display.displayHeight == 350) {
        display.cellHeight = 18;
    }
    addStandardDevices(session.startEvents(100));
    WindowManager::setConstructionHook(windowManagerHook);
    WindowManager& windowManager = session.startWindows();

    // 6. The data file, from the current directory of the current drive.
    installInstallerTables();
    std::string dataFile = dataFilePath("insui.dat");
    if (session.openStorage(dataFile.c_str()).storageError != 0) {
        // Its message window would come from the file that is missing: say it
        // on the console once the screen is given back.
        session.end();
        char text[258];
        std::snprintf(text, sizeof text, errorMessageText(MSG_FILE_NOT_OPENED), "insui.dat");
        dos::consoleWrite(text);
        dos::consoleWrite("\n");
        return 0;
    }

    // 7. The kit's error system.
    session.startErrors();

    // 8.-9. The installation window, until the copy is done or the user leaves.
    INSTALL_WINDOW* window = showInstallWindow(display, windowManager);
    windowManager.serveModal(window, window->serial);

    // 10. Teardown.
    if (windowManager.contains(window)) {
        windowManager.removeWindow(window);
        delete window;
    }
    return 0;
}
