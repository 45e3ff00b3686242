#include "installer/install_window.h"
#include "installer/seams.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dos/command.h"
#include "dos/path.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"

using namespace kit;

int runCommand(const char* command) {
    if (const installer::CommandProcessor& test = installer::seams().commands) {
        return test(command);
    }
    return dos::system(command);
}

namespace {

// Copied in this order; the trailing blank separates a name from the destination.
const char* const programFiles[] = {"ql470dos.exe ", "ql470dos.dat ", "comm.cfg ", "readme.txt "};

void show(std::int16_t code, const char* argument) {
    if (WindowManager* wm = kit::windowManager()) {
        wm->addWindow(new ERROR_MESSAGE(code, argument));
    }
}

UI_WINDOW_OBJECT* child(UIW_WINDOW& window, int number) {
    return static_cast<UI_WINDOW_OBJECT*>(
        window.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
}

// The drive a DOS path names (0 = A:), or the current drive.
int driveOf(const char* path) {
    if (path[0] != '\0' && path[1] == ':') {
        char c = static_cast<char>(path[0] & ~0x20);
        if (c >= 'A' && c <= 'Z') {
            return c - 'A';
        }
    }
    return dos::getdisk();
}

// Whether path is an existing directory. Entering it is the test; the drive's
// current directory is put back afterwards, so that a destination relative to
// it ("c:tools") names the same directory in the copy commands that follow.
bool enterAndReturn(const char* path) {
    int drive = driveOf(path);
    char saved[1024];
    bool haveSaved = dos::getcurdir(drive + 1, saved, sizeof saved) == 0;
    if (dos::chdir(path) != 0) {
        return false;
    }
    if (haveSaved) {
        std::string back = std::string(1, static_cast<char>('A' + drive)) + ":\\" + saved;
        dos::chdir(back.c_str());
    }
    return true;
}

} // namespace

INSTALL_WINDOW::INSTALL_WINDOW() : UIW_WINDOW("INSTALL_WINDOW") {
    if (WindowManager* wm = kit::windowManager()) {
        wm->centerWindow(this);
    }
    if (Display* d = kit::display()) {
        relative = d->screenRegion();
    }
}

INSTALL_WINDOW::~INSTALL_WINDOW() = default;

int INSTALL_WINDOW::handleEvent(const KitEvent& event) {
    switch (event.type) {
    case INSTALL_CMD_START:
        start();
        return INSTALL_CMD_START;
    case INSTALL_CMD_CANCEL:
        if (EventManager* em = kit::eventManager()) {
            em->putEvent(KitEvent(EV_EXIT), Q_END);
        }
        return INSTALL_CMD_CANCEL;
    default:
        return UIW_WINDOW::handleEvent(event);
    }
}

void INSTALL_WINDOW::start() {
    destinationField = child(*this, FIELD_DESTINATION);
    const char* typed = nullptr;
    if (destinationField != nullptr) {
        typed = static_cast<const char*>(destinationField->handleRequest(REQ_GET_TEXT));
    }
    if (typed == nullptr) {
        typed = "";
    }
    // insui.dat keeps the field short enough; a longer text is refused, not cut.
    int n = std::snprintf(destination, sizeof destination, std::strchr(typed, ':') ? "%s" : "c:%s",
                          typed);
    if (n < 0 || n >= static_cast<int>(sizeof destination) || std::strchr(destination, ' ')) {
        show(MSG_BAD_DIRECTORY, destination);
        return;
    }
    if (!enterAndReturn(destination) && dos::mkdir(destination) != 0) {
        show(MSG_BAD_DIRECTORY, destination);
        return;
    }

    statusField = child(*this, FIELD_STATUS);
    for (const char* name : programFiles) {
        if (copyProgramFile(name) != 0) {
            return;
        }
    }
    setStatus("done.");

    char letter = static_cast<char>(destination[0] & ~0x20);
    if (letter >= 'A' && letter <= 'Z') {
        dos::setdisk(letter - 'A');
    }
    dos::chdir(destination);

    show(MSG_INSTALL_DONE, "    ");
    installed = true;

    // Wait until the completion message has been closed; that ends the program
    // before any further input is read.
    WindowManager* wm = kit::windowManager();
    EventManager* em = kit::eventManager();
    if (wm == nullptr || em == nullptr) {
        return;
    }
    if (wm->serveModal() == EV_CLOSE) {
        em->putEvent(KitEvent(EV_EXIT), Q_BEGIN);
    }
}

std::int16_t INSTALL_WINDOW::copyProgramFile(const char* name) {
    char status[52];
    std::snprintf(status, sizeof status, "copying %s....", name);
    setStatus(status);

    char command[100];
    std::snprintf(command, sizeof command, "copy %s%s", name, destination);
    if (runCommand(command) != 0) {
        show(MSG_COPY_FAILED, name);
        setStatus("    ");
        return -1;
    }
    handleEvent(KitEvent(EV_REDISPLAY));
    return 0;
}

void INSTALL_WINDOW::setStatus(const char* text) {
    if (statusField != nullptr) {
        statusField->handleRequest(REQ_SET_TEXT, const_cast<char*>(text));
    }
}
