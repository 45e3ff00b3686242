/*
 * Scans drives, directories and files through DOS, changes the current drive and fills the lists
 * of the file selection window. The fill methods loop over findFirst and findNext, which carry
 * their progress in a FindState, and hand the results to the lists. A chosen row queues an FD_
 * event with its text rather than acting at once. A drive that cannot be read leads from
 * changeDrive to the error window, whose retry calls changeDrive again.
 */
#include "dialogs/file_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dialog_list.h"
#include "dialogs/directory_service.h"
#include "dos/drive.h"
#include "dos/path.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/storage.h"
#include "kit/window_manager.h"
#include "pc/memory.h"
#include "utilities/utilities.h"

using namespace kit;

namespace {

// 1 until driveType has installed criticalErrorHandler; resetFileScanForTests sets it back to 1.
std::int16_t handlerPending = 1;
// 1 while the drive error window is up, so that a retry from inside it does not open a second
// window.
std::int16_t driveErrorShowing = 0;
char chainPath[DIR_PATH_SIZE];

constexpr int DRIVE_ERROR_TEXT = 6;

const EventMapRow driveErrorEventMap[] = {
    {ID_WINDOW_OBJECT, FD_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Cuts a text that is too long but still ends it with NUL; null becomes an empty text.
void copyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

void queueWithText(int type, const char* text) {
    if (EventManager* em = kit::eventManager()) {
        KitEvent e(type, 0);
        e.setText(text != nullptr ? text : "");
        em->putEvent(e, Q_END);
    }
}

const char* textOf(UI_WINDOW_OBJECT* object) {
    auto* t = static_cast<const char*>(object->handleRequest(REQ_GET_TEXT, nullptr, 0));
    return t != nullptr ? t : "";
}

// The selection key as the row's own event map gives it (ENTER), not a click.
bool chosenByKey(UI_WINDOW_OBJECT* object, const KitEvent& event) {
    return object->logicalEvent(event) == EV_SELECT;
}

const UI_BITMAP* bitmapNamed(const char* name) {
    UI_STORAGE* storage = kit::defaultStorage();
    return storage != nullptr ? storage->bitmap(name) : nullptr;
}

} // namespace

// mode only separates drives from directory entries: KIND_FILE and KIND_DIRECTORY give the same
// scan, so callers must test findKind on each result. The DOS search fetches its first entry here,
// and findNext merely unpacks it because foundCount is still 0.
int findFirst(const char* pattern, FindState& state, std::uint16_t mode) {
    state.foundCount = 0;
    state.findKind = mode;
    if ((mode & KIND_DRIVE) != 0) {
        return findNext(state);
    }
    if (dos::findfirst(pattern, &state.dosFindBlock, dos::FA_DIREC) != 0) {
        return -1;
    }
    return findNext(state);
}

// Continues from what the last call left in state, so ff_fsize and findKind must stay untouched
// between calls. In a drive scan ff_fsize holds the next drive to try: after a: (drive 0) it is 1,
// and the next call starts at b:.
int findNext(FindState& state) {
    if ((state.findKind & KIND_DRIVE) != 0) {
        int start = state.foundCount == 0 ? 0 : static_cast<int>(state.dosFindBlock.ff_fsize);
        for (int drive = start; drive <= 25; ++drive) {
            std::uint16_t type = driveType(drive);
            if (type != 0) {
                ++state.foundCount;
                state.findKind = type;
                std::snprintf(state.foundName, sizeof state.foundName, "%c:",
                              letterOfDrive(drive));
                state.dosFindBlock.ff_fsize = static_cast<std::uint32_t>(drive + 1);
                return 0;
            }
        }
        return -1;
    }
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

// Gives 0 when the attribute call fails for the drive. The error handler goes in before the first
// probe, so a critical error fails the call rather than stopping at a prompt. An answer other than
// 1 to function 8 counts as removable.
std::uint16_t driveType(int drive) {
    if (handlerPending == 1) {
        dos::setCriticalErrorHandler(criticalErrorHandler);
        handlerPending = 0;
    }
    // DOS counts drives from 1 in these calls, while a: is 0 in this file.
    int r = driveIoctl(drive + 1, 9);
    if (r == -1) {
        return 0;
    }
    if ((r & dos::IOCTL_REMOTE) != 0) {
        return KIND_DRIVE | DRIVE_REMOTE;
    }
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

// Tells DOS to fail the call, so the error comes back to its caller as a result.
int criticalErrorHandler(int, int) {
    return dos::CRITICAL_FAIL;
}

int currentDosDrive() {
    return dos::getdisk();
}

// buffer must hold DIR_PATH_SIZE bytes; it stays unchanged on failure because the path is read
// into scratch first.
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

// The change counts only when DOS reports the new drive and its current directory can be read.
// Otherwise the error window may retry through this same function; 0 from there means the inner
// call has already made the change. After a cancel the drive that was current on entry is set
// again.
int changeDrive(int drive) {
    int old = dos::getdisk();
    dos::setdisk(drive);
    char scratch[DIR_PATH_SIZE];
    if (dos::getdisk() == drive && readCurrentDirectory(scratch) == 0) {
        return 0;
    }
    // The inner call of a retry does not put the old drive back; the outer call, which remembered
    // it, does that.
    if (driveErrorShowing == 1) {
        return -1;
    }
    driveErrorShowing = 1;
    int r = showDriveError(drive);
    driveErrorShowing = 0;
    if (r == 0) {
        return 0;
    }
    dos::setdisk(old);
    return -1;
}

// Returns 0 when a retry reached the drive and 1 for the other ways out, such as a cancel, the
// program's end or a missing manager. It runs its own event loop, so the caller waits here; a
// failed retry beeps and the loop goes on.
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
    KitEvent event;
    for (;;) {
        if (em->getEvent(event, Q_WAIT) != 0) {
            break; // no input can come any more: as a cancel
        }
        event.type = mapEvent(driveErrorEventMap, event);
        if (event.type == FD_CANCEL) {
            break;
        }
        if (event.type == FD_ACCEPT) {
            if (changeDrive(drive) == 0) {
                result = 0;
                break;
            }
            beep(200, 100);
        } else if (wm->handleEvent(event) == EV_EXIT) {
            // The program is ending (its window closed, or a termination signal):
            // as a cancel, with the exit left for the loops around this one.
            em->putEvent(KitEvent(EV_EXIT, 0), Q_BEGIN);
            break;
        }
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

// Leading spaces are skipped: " c:" gives 'c', while "c" without its colon gives 0, as does null.
char driveLetterOf(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ') {
        ++text;
    }
    return (text[0] != '\0' && text[1] == ':') ? text[0] : 0;
}

// 'C' and 'c' both give 2, and letterOfDrive(2) gives 'c' again. Characters that are not letters
// give numbers outside 0 to 25.
int driveOfLetter(char letter) {
    return lower(letter) - 'a';
}

char letterOfDrive(int drive) {
    return static_cast<char>('a' + drive);
}

int driveButtonId(int drive) {
    return DRIVE_BUTTON_BASE + drive;
}

// The sign of the result gives the order, with A to Z taken as small letters. A name that begins
// another comes first: "ab" against "abc" gives 0 - 99 = -99. Bytes above 127 compare as unsigned
// and so follow the ASCII letters.
int compareNames(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = static_cast<unsigned char>(lower(*a));
        int y = static_cast<unsigned char>(lower(*b));
        if (x != y || x == 0) {
            return x - y;
        }
    }
}

// Case counts here, so the pattern needs small letters to match the names that findNext lowers.
// The last star and a resume point are remembered, and a mismatch lets that star take one more
// character. With "*.47c" and "a.b.47c" the first dot leads to a mismatch at 'b', the star grows
// to cover "a.b", and the rest matches.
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
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

// ---- Rows ------------------------------------------------------------------------

int driveButtonFunction(UI_WINDOW_OBJECT* object, const KitEvent&, int code) {
    if (code == EV_SELECT) {
        queueWithText(FD_DRIVE, textOf(object));
    }
    return code;
}

// Rebuilds the full path by joining the names from entry 0 to the chosen one, which works because
// fillDirectoryList stores the chain first and in order. With "c:", "data" and "log", choosing
// "data" gives "c:\data".
int chainRowFunction(UI_WINDOW_OBJECT* object, const KitEvent& event, int code) {
    if (code != EV_DOUBLE_CLICK && !chosenByKey(object, event)) {
        return code;
    }
    auto* list = dynamic_cast<DirectoryList*>(object->parent);
    if (list == nullptr || list->entries == nullptr) {
        return code;
    }
    // The row's own entry: the list's current index once the list has seen the event.
    const auto& rows = list->fields();
    auto at = std::find(rows.begin(), rows.end(), object);
    // The row's place among the shown rows plus firstShown is its entry: the second row with
    // firstShown 3 is entry 4.
    int c = at == rows.end() ? list->currentIndex
                             : list->firstShown + static_cast<int>(at - rows.begin());
    if (c < 0 || c >= list->entryCount) {
        return code;
    }
    std::string path;
    for (int i = 0; i <= c; ++i) {
        auto* entry = static_cast<DirectoryEntry*>(list->entries[i]);
        if (i != 0) {
            path += '\\';
        }
        path += entry->entryName;
    }
    // To DOS "c:" alone means the drive's current directory, so the root needs its backslash.
    if (c == 0) {
        path += '\\';
    }
    copyText(chainPath, sizeof chainPath, path.c_str());
    queueWithText(FD_DIRECTORY, chainPath);
    return code;
}

int childRowFunction(UI_WINDOW_OBJECT* object, const KitEvent& event, int code) {
    if (code == EV_DOUBLE_CLICK || chosenByKey(object, event)) {
        queueWithText(FD_DIRECTORY, textOf(object));
    }
    return code;
}

// The name is queued before FD_ACCEPT and both go to the end of the queue, so the name comes out
// first. EV_CURRENT, as such, queues the name without accepting it.
int fileRowFunction(UI_WINDOW_OBJECT* object, const KitEvent& event, int code) {
    if (code == EV_DOUBLE_CLICK || code == EV_SELECT || code == EV_CURRENT) {
        queueWithText(FD_FILE, textOf(object));
    }
    if (code == EV_DOUBLE_CLICK || chosenByKey(object, event)) {
        queueWithText(FD_ACCEPT, nullptr);
    }
    return code;
}

void resetFileScanForTests() {
    handlerPending = 1;
    driveErrorShowing = 0;
    dos::setCriticalErrorHandler(nullptr);
}

// ---- The rows of the two lists -------------------------------------------------------

// The rows show names as they are on the disk: an "&" in a name marks no hot key.
void FileList::makeRows() {
    // Rows exist just for the entries from firstShown up to, but not including, endShown; k counts
    // rows from 0 while i counts entries. The entries must be char pointers here, as fillFileList
    // passes them.
    handleRequest(REQ_CLEAR);
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        pc::heapMinimize();
        addRow(new UIW_BUTTON(0, 0, 22, static_cast<const char*>(entries[i]),
                              BTF_NO_3D | BTF_DOUBLE_CLICK, WOF_PLAIN_TEXT, fileRowFunction, 0),
               k);
    }
    redisplayWhenShown();
}

void DirectoryList::makeRows() {
    static const char* const bitmaps[] = {"parentDirectory", "currentDirectory",
                                          "childDirectory"};
    handleRequest(REQ_CLEAR);
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        auto* entry = static_cast<DirectoryEntry*>(entries[i]);
        pc::heapMinimize();
        // depth is the button's column, so deeper levels stand further right. relativeName picks
        // what a choice queues: 0 gives the full path, other values the bare name, which is
        // relative to the current directory.
        auto* row = new UIW_BUTTON(entry->depth, 0, 22, entry->entryName,
                                   BTF_NO_3D | BTF_DOUBLE_CLICK, WOF_PLAIN_TEXT,
                                   entry->relativeName == 0 ? chainRowFunction : childRowFunction,
                                   0, bitmapNamed(bitmaps[std::min<int>(entry->entryKind, 2)]));
        if (entry->entryKind == ENTRY_CURRENT) {
            row->woStatus |= WOS_SELECTED;
        }
        addRow(row, k);
    }
    redisplayWhenShown();
}

void DirectoryList::showRows() {
    makeRows();
}

// ---- The fills of the file selection window ------------------------------------------

void DIRECTORY_SERVICE::fillDriveList() {
    auto* list = dynamic_cast<UIW_WINDOW*>(child(FIELD_DRIVE_LIST));
    if (list == nullptr) {
        return;
    }
    list->handleRequest(REQ_CLEAR);
    UI_WINDOW_OBJECT* current = nullptr;
    FindState scan;
    for (int r = findFirst("", scan, KIND_DRIVE); r == 0; r = findNext(scan)) {
        const char* bitmap = scan.findKind == (KIND_DRIVE | DRIVE_REMOTE)      ? "networkDrive"
                             : scan.findKind == (KIND_DRIVE | DRIVE_REMOVABLE) ? "softDrive"
                                                                               : "hardDrive";
        // findNext leaves the number of the found drive plus 1 in ff_fsize.
        int drive = static_cast<int>(scan.dosFindBlock.ff_fsize) - 1;
        pc::heapMinimize();
        auto* button = new UIW_BUTTON(0, 0, 22, scan.foundName, BTF_NO_3D, WOF_PLAIN_TEXT,
                                      driveButtonFunction, 0, bitmapNamed(bitmap));
        button->numberID = driveButtonId(drive);
        if (drive == currentDrive) {
            current = button;
        }
        KitEvent add(EV_ADD_OBJECT);
        add.object = button;
        list->handleEvent(add);
    }
    if (current != nullptr) {
        KitEvent add(EV_ADD_OBJECT);
        add.object = current;
        list->handleEvent(add);
    }
    if (list->screenId != 0) {
        list->handleEvent(KitEvent(EV_REDISPLAY));
    }
}

namespace {

// Stores entry n in its slot, freeing what the slot held.
void storeEntry(DirectoryEntry** slots, std::size_t n, const char* name, int depth,
                std::uint8_t kind, std::uint8_t relative) {
    // A slot must be null or own an entry made with new, as it is freed here. Slots past the new
    // count keep their old entries until a later fill reaches them.
    delete slots[n];
    pc::heapMinimize();
    auto* e = new DirectoryEntry;
    copyText(e->entryName, sizeof e->entryName, name);
    e->depth = static_cast<std::uint16_t>(depth);
    e->entryKind = kind;
    e->relativeName = relative;
    slots[n] = e;
}

bool byName(const std::string& a, const std::string& b) {
    return compareNames(a.c_str(), b.c_str()) < 0;
}

} // namespace

// Stores the chain of directories first, then the subdirectories one level deeper. For
// "c:\data\log" the chain is "c:", "data" and "log" at depths 1 to 3, with "log" marked current,
// and the children get depth 4. currentDirPath must name the DOS current directory, because "*.*"
// lists that one.
void DIRECTORY_SERVICE::fillDirectoryList() {
    auto* list = dynamic_cast<DialogList*>(child(FIELD_DIR_LIST));
    if (list == nullptr) {
        return;
    }
    list->handleRequest(REQ_CLEAR);
    std::size_t n = 0;
    int depth = 0;
    if (currentDirPath[0] != '\0') {
        std::vector<std::string> parts;
        std::string path = currentDirPath;
        std::size_t start = 0;
        for (;;) {
            std::size_t cut = path.find('\\', start);
            std::string part = path.substr(start, cut == std::string::npos ? cut : cut - start);
            // Dropping empty parts lets "c:\" give the single entry "c:".
            if (!part.empty()) {
                parts.push_back(part);
            }
            if (cut == std::string::npos) {
                break;
            }
            start = cut + 1;
        }
        for (std::size_t i = 0; i < parts.size() && n < MAX_LIST_ENTRIES; ++i) {
            ++depth;
            storeEntry(directoryEntries, n, parts[i].c_str(), depth,
                       i + 1 == parts.size() ? ENTRY_CURRENT : ENTRY_PARENT, 0);
            ++n;
        }
    }
    ++depth;
    // The subdirectories, sorted; the first that fit beside the chain are kept.
    std::vector<std::string> children;
    for (int r = findFirst("*.*", directoryScan, KIND_DIRECTORY); r == 0;
         r = findNext(directoryScan)) {
        if (directoryScan.findKind == KIND_DIRECTORY &&
            std::strcmp(directoryScan.foundName, ".") != 0 &&
            std::strcmp(directoryScan.foundName, "..") != 0) {
            children.emplace_back(directoryScan.foundName);
        }
    }
    std::stable_sort(children.begin(), children.end(), byName);
    for (const std::string& name : children) {
        if (n >= MAX_LIST_ENTRIES) {
            break;
        }
        storeEntry(directoryEntries, n, name.c_str(), depth, ENTRY_CHILD, 1);
        ++n;
    }
    const Display* d = kit::display();
    int rows = d != nullptr && d->displayHeight == 350 ? 6 : 5;
    list->setListData(reinterpret_cast<void**>(directoryEntries), static_cast<int>(n), rows);
}

// Names are read with "*.*", filtered by patternMatches and sorted before the array is filled, so
// when there are too many the last in order are dropped. fileCount is the number of valid slots in
// fileNames; slots beyond it may still hold older names.
void DIRECTORY_SERVICE::fillFileList(const char* pattern) {
    auto* list = dynamic_cast<DialogList*>(child(FIELD_FILE_LIST));
    if (list == nullptr) {
        return;
    }
    list->handleRequest(REQ_CLEAR);
    fileCount = 0;
    std::vector<std::string> names;
    for (int r = findFirst("*.*", fileScan, KIND_FILE); r == 0; r = findNext(fileScan)) {
        if (fileScan.findKind == KIND_FILE && patternMatches(pattern, fileScan.foundName)) {
            names.emplace_back(fileScan.foundName);
        }
    }
    // Sorted, and the first that fit the array kept.
    std::stable_sort(names.begin(), names.end(), byName);
    for (const std::string& name : names) {
        if (fileCount >= MAX_LIST_ENTRIES) {
            break;
        }
        // Each slot owns a new[] array, so it is freed with delete[]; on a null slot this does
        // nothing.
        delete[] fileNames[fileCount];
        pc::heapMinimize();
        fileNames[fileCount] = new char[ENTRY_NAME_SIZE];
        copyText(fileNames[fileCount], ENTRY_NAME_SIZE, name.c_str());
        ++fileCount;
    }
    const Display* d = kit::display();
    // Without a display the list gets 7 rows.
    int rows = d != nullptr && (d->displayIsText != 0 || d->displayHeight == 350) ? 5 : 7;
    list->setListData(reinterpret_cast<void**>(fileNames), fileCount, rows);
}

void DIRECTORY_SERVICE::fillFileListForType() {
    fillFileList(typeText());
}
