/*
 * Steps through DOS drives, directories and files one match at a time, and changes the current
 * drive with a retry window when the drive cannot be read. findFirst and findNext share a
 * FindState that remembers where the scan stands, so the same state must be passed until the scan
 * ends. changeDrive and showDriveError call each other, and driveErrorShowing stops that from
 * opening a second window. Drives are numbered from 0 for a:, while the DOS device queries count
 * from 1.
 */
#include "views/file_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/drive.h"
#include "dos/path.h"
#include "kit/controls.h"
#include "views/seams.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/storage.h"
#include "kit/window_manager.h"
#include "pc/memory.h"
#include "utilities/utilities.h"
#include "views/codes.h"

using namespace kit;

namespace {

// At 1, the next driveType call installs the critical error handler and clears this.
std::int16_t handlerPending = 1;
// Is 1 while showDriveError runs, so that a changeDrive called from its loop returns -1 at once.
std::int16_t driveErrorShowing = 0;

constexpr int DRIVE_ERROR_TEXT = 6;

const EventMapRow driveErrorEventMap[] = {
    {ID_WINDOW_OBJECT, FD_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};
constexpr int driveErrorAnswers[] = {FD_CANCEL, FD_ACCEPT};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void copyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

} // namespace

// Returns 0 with the first match in the state, or -1 when there is none. A drive scan ignores the
// pattern.
int findFirst(const char* pattern, FindState& state, std::uint16_t mode) {
    state.foundCount = 0;
    state.findKind = mode;
    if ((mode & KIND_DRIVE) != 0) {
        return findNext(state);
    }
    // With FA_DIREC, DOS reports directories as well as ordinary files.
    if (dos::findfirst(pattern, &state.dosFindBlock, dos::FA_DIREC) != 0) {
        return -1;
    }
    return findNext(state);
}

int findNext(FindState& state) {
    if ((state.findKind & KIND_DRIVE) != 0) {
        // During a drive scan ff_fsize holds the next drive to try, not a size. After c:, which is
        // 2, it holds 3, so the next call starts at d:.
        int start = state.foundCount == 0 ? 0 : static_cast<int>(state.dosFindBlock.ff_fsize);
        for (int drive = start; drive <= 25; ++drive) {
            std::uint16_t type = driveType(drive);
            if (type != 0) {
                ++state.foundCount;
                // The type includes KIND_DRIVE, so overwriting the mode still leads the next call
                // into this branch.
                state.findKind = type;
                std::snprintf(state.foundName, sizeof state.foundName, "%c:", letterOfDrive(drive));
                state.dosFindBlock.ff_fsize = static_cast<std::uint32_t>(drive + 1);
                return 0;
            }
        }
        return -1;
    }
    // With a count of 0 the block already holds the match from findfirst; calling findnext here
    // would lose it.
    if (state.foundCount != 0 && dos::findnext(&state.dosFindBlock) != 0) {
        return -1;
    }
    ++state.foundCount;
    state.findKind = state.dosFindBlock.ff_attrib == dos::FA_DIREC ? KIND_DIRECTORY : KIND_FILE;
    copyText(state.foundName, sizeof state.foundName, state.dosFindBlock.ff_name);
    for (char* p = state.foundName; *p != '\0'; ++p) {
        *p = lower(*p);
    }
    return 0;
}

// Returns 0 when the attribute query fails, which makes a drive scan pass over that number. A
// remote drive is settled before the fixed or removable query is made.
std::uint16_t driveType(int drive) {
    if (handlerPending == 1) {
        dos::setCriticalErrorHandler(criticalErrorHandler);
        handlerPending = 0;
    }
    int r = driveIoctl(drive + 1, 9);
    if (r == -1) {
        return 0;
    }
    if ((r & dos::IOCTL_REMOTE) != 0) {
        return KIND_DRIVE | DRIVE_REMOTE;
    }
    // An answer of 1 means fixed; any other answer, a failure included, counts as removable.
    return driveIoctl(drive + 1, 8) == 1 ? (KIND_DRIVE | DRIVE_FIXED)
                                         : (KIND_DRIVE | DRIVE_REMOVABLE);
}

int driveIoctl(int dosDrive, int function) {
    switch (function) {
    case 8:
        return dos::ioctlRemovable(dosDrive);
    case 9:
        return dos::ioctlAttributes(dosDrive);
    default:
        return -1;
    }
}

// Makes DOS fail the call instead of asking the user, so an unreadable drive comes back to the
// caller as an error.
int criticalErrorHandler(int, int) {
    return dos::CRITICAL_FAIL;
}

int currentDosDrive() {
    return dos::getdisk();
}

// The buffer must hold DIR_PATH_SIZE bytes. On failure it is left untouched.
int readCurrentDirectory(char* buffer) {
    char scratch[DIR_PATH_SIZE];
    if (dos::getcwd(scratch, sizeof scratch) == nullptr) {
        return -1;
    }
    copyText(buffer, DIR_PATH_SIZE, scratch);
    return 0;
}

int changeDirectory(const char* path) {
    return dos::chdir(path) == 0 ? 0 : -1;
}

int changeDrive(int drive) {
    int old = dos::getdisk();
    dos::setdisk(drive);
    char scratch[DIR_PATH_SIZE];
    // The switch counts only if DOS now reports the drive and its current directory can be read.
    if (dos::getdisk() == drive && readCurrentDirectory(scratch) == 0) {
        return 0;
    }
    if (driveErrorShowing == 1) {
        return -1;
    }
    driveErrorShowing = 1;
    int r = showDriveError(drive);
    driveErrorShowing = 0;
    // A retry from the window has already switched the drive, so the old one is not restored.
    if (r == 0) {
        return 0;
    }
    dos::setdisk(old);
    return -1;
}

// Returns 0 once a retry succeeds, and 1 when the user gives up, the window disappears or there is
// no manager to show it.
int showDriveError(int drive) {
    WindowManager* wm = kit::windowManager();
    EventManager* em = kit::eventManager();
    pc::heapMinimize();
    auto* window = new UIW_WINDOW("DRIVE_ERROR");
    const std::uint64_t serial = window->serial;
    if (auto* text = static_cast<UI_WINDOW_OBJECT*>(
            window->handleRequest(REQ_FIND_BY_NUMBER, nullptr, DRIVE_ERROR_TEXT))) {
        char message[64];
        std::snprintf(message, sizeof message, "The specified drive \"%c\" cannot be read.",
                      letterOfDrive(drive));
        text->handleRequest(REQ_SET_TEXT, message);
    }
    beep(200, 100);
    int result = 1;
    if (wm == nullptr || em == nullptr) {
        delete window;
        return result;
    }
    wm->centerWindow(window);
    wm->addWindow(window);
    // Accepted: the drive is tried again, and the window stays until it can be read.
    while (wm->serveModal(window, serial, {driveErrorEventMap, driveErrorAnswers}) == FD_ACCEPT) {
        // driveErrorShowing is 1 when changeDrive opened this window, so a failed retry returns
        // here instead of nesting.
        if (changeDrive(drive) == 0) {
            result = 0;
            break;
        }
        beep(200, 100);
        if (!wm->contains(window, serial)) {
            break;
        }
    }
    if (wm->contains(window, serial)) {
        wm->removeWindow(window);
    }
    delete window;
    return result;
}

// Leading spaces are skipped and the letter keeps its case: "  C:\dos" gives 'C', while "dos"
// gives 0.
char driveLetterOf(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ') {
        ++text;
    }
    return (text[0] != '\0' && text[1] == ':') ? text[0] : 0;
}

// Both 'c' and 'C' give 2. The range is not checked: the 0 that driveLetterOf returns for no drive
// becomes -97.
int driveOfLetter(char letter) {
    return lower(letter) - 'a';
}

char letterOfDrive(int drive) {
    return static_cast<char>('a' + drive);
}

int driveButtonId(int drive) {
    return DRIVE_BUTTON_BASE + drive;
}

// Ignores the case of A to Z and compares the rest as unsigned bytes, so characters above 127 sort
// after plain letters. The result is negative, zero or positive, as with strcmp.
int compareNames(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = static_cast<unsigned char>(lower(*a));
        int y = static_cast<unsigned char>(lower(*b));
        if (x != y || x == 0) {
            return x - y;
        }
    }
}

// Case counts here, and a dot is an ordinary character. star marks the last "*" and resume the
// place in the name where its run ends; on a mismatch the run grows by one character and matching
// restarts behind the star. For "*.txt" and "a.b.txt" the first dot fails at 'b', so the star
// grows to cover "a.b".
bool patternMatches(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match nothing at all, so "a*" accepts "a".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

// Takes the handler out again, so handlerPending must return to 1 for the next driveType call to
// install it.
void views::resetFileScanState() {
    handlerPending = 1;
    driveErrorShowing = 0;
    dos::setCriticalErrorHandler(nullptr);
}
