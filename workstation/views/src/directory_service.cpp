/*
 * Runs a file dialog that works on the program's own current drive and directory. Commands reach
 * handleEvent, partly through the event queue that the field callbacks fill. After a change of
 * drive or directory, directoryChanged reads back what is now current and refills the directory
 * and file lists from scans. A typed name goes through acceptName, which enters it as a drive or
 * directory, uses it as a filter, or builds fullPath and calls the owner, who can then fetch the
 * result with getSelection. The destructor goes back to the drive and directory the constructor
 * found.
 */
#include "views/directory_service.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/runtime.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/storage.h"
#include "kit/window_manager.h"
#include "pc/memory.h"
#include "views/dialog_list.h"
#include "views/file_lists.h"
#include "views/message_window.h"

using namespace kit;

namespace {

const EventMapRow directoryEventMap[] = {
    {ID_WINDOW_OBJECT, FD_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};

// Cuts what does not fit and terminates the result; null counts as empty. from must not overlap
// the target, which snprintf does not allow.
void copyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

// a, b and c joined, cut to the buffer.
void joinText(char* to, std::size_t size, const std::string& a, const std::string& b,
              const std::string& c = "") {
    copyText(to, size, (a + b + c).c_str());
}

const char* textOf(UI_WINDOW_OBJECT* object) {
    auto* t = static_cast<const char*>(object->handleRequest(REQ_GET_TEXT, nullptr, 0));
    return t != nullptr ? t : "";
}

void setText(UI_WINDOW_OBJECT* object, const char* text) {
    object->handleRequest(REQ_SET_TEXT, const_cast<char*>(text));
}

// The event waits at the end of the queue, so it is not handled inside this call. Without an event
// manager it is dropped.
void queue(int type, const char* text) {
    if (EventManager* em = kit::eventManager()) {
        KitEvent e(type, 0);
        if (text != nullptr) {
            e.setText(text);
        }
        em->putEvent(e, Q_END);
    }
}

const UI_BITMAP* bitmapNamed(const char* name) {
    UI_STORAGE* storage = kit::defaultStorage();
    return storage != nullptr ? storage->bitmap(name) : nullptr;
}

// Stores entry n in its slot, freeing what the slot held.
void storeEntry(DirectoryEntry** slots, std::size_t n, const char* name, int depth,
                std::uint8_t kind, std::uint8_t relative) {
    // A slot must hold null or an entry of its own. Slots past the new count keep their old
    // entries until a later fill or the destructor frees them.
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

// Reads the start drive and directory before anything here can change them, as the destructor goes
// back to them. Of the three lists only the drive list is filled now; the other two are filled by
// events such as FD_REFRESH.
DIRECTORY_SERVICE::DIRECTORY_SERVICE(UI_WINDOW_OBJECT* owner_) : UIW_WINDOW("DIRECTORY_SERVICE") {
    openingCommand = 0;
    owner = owner_;
    if (WindowManager* wm = kit::windowManager()) {
        wm->centerWindow(this);
    }
    startDrive = currentDrive = static_cast<std::uint16_t>(currentDosDrive());
    readCurrentDirectory(startDirPath);
    copyText(currentDirPath, sizeof currentDirPath, startDirPath);
    if (UI_WINDOW_OBJECT* dir = child(FIELD_CURRENT_DIR)) {
        setText(dir, currentDirPath);
    }
    fillDriveList();
}

DIRECTORY_SERVICE::~DIRECTORY_SERVICE() {
    // Deleted by a window manager while its owner lives: the owner lets go of what
    // it took out of the window.
    if (owner != nullptr && ownerRelease) {
        ownerRelease(*this);
    }
    changeDrive(startDrive);
    changeDirectory(startDirPath);
    for (char*& name : fileNames) {
        delete[] name;
        name = nullptr;
    }
    for (DirectoryEntry*& entry : directoryEntries) {
        delete entry;
        entry = nullptr;
    }
}

UI_WINDOW_OBJECT* DIRECTORY_SERVICE::child(int number) {
    return static_cast<UI_WINDOW_OBJECT*>(handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
}

const char* DIRECTORY_SERVICE::typeText() {
    UI_WINDOW_OBJECT* types = child(FIELD_TYPE_LIST);
    return types != nullptr ? textOf(types) : "*.*";
}

// Esc arrives as FD_CANCEL through the key map. Closing is queued, so the window is not closed
// from inside its own event handling.
int DIRECTORY_SERVICE::handleEvent(const KitEvent& event) {
    int code = mapEvent(directoryEventMap, event);
    switch (code) {
    case FD_ACCEPT:
        acceptName();
        return code;
    case FD_CANCEL:
        queue(EV_CLOSE, nullptr);
        return code;
    case FD_DRIVE: {
        const char* data = event.text() != nullptr ? event.text() : "";
        if (changeDrive(driveOfLetter(data[0])) == 0) {
            changedByList();
        } else {
            // The field still shows the refused drive's letter: show the current one.
            showDriveInList(currentDrive);
        }
        return code;
    }
    case FD_DIRECTORY:
        if (event.text() != nullptr) {
            if (changeDirectory(event.text()) == 0) {
                changedByList();
            } else {
                refuseDirectory(event.text());
                if (std::strchr(fileFilter, '*') != nullptr) {
                    fillFileList(fileFilter);
                }
            }
        }
        return code;
    case FD_FILE:
        if (UI_WINDOW_OBJECT* name = child(FIELD_FILE_NAME)) {
            setText(name, event.text() != nullptr ? event.text() : "");
        }
        return code;
    case FD_FILTER: {
        // Changing to the drive that is already current tests that it can still be reached; if
        // not, the list and the name field stay as they are.
        if (changeDrive(currentDrive) != 0) {
            return code;
        }
        fillFileListForType();
        char text[FD_TEXT_SIZE];
        // The pattern comes from the type list, not from the event's text. It goes into the name
        // field and into fileFilter, so changedByList can go on using it in the next directory.
        copyText(text, sizeof text, typeText());
        if (UI_WINDOW_OBJECT* name = child(FIELD_FILE_NAME)) {
            setText(name, text);
            copyText(fileFilter, sizeof fileFilter, text);
        }
        return code;
    }
    case FD_REFRESH:
        fillFileListForType();
        fillDirectoryList();
        return code;
    default:
        return UIW_WINDOW::handleEvent(event);
    }
}

void DIRECTORY_SERVICE::showDriveInList(int drive) {
    UI_WINDOW_OBJECT* list = child(FIELD_DRIVE_LIST);
    if (list == nullptr) {
        return;
    }
    // The button is in the list already; adding it again makes it the current one. The text below
    // is set even when the drive has no button.
    if (UI_WINDOW_OBJECT* button = child(driveButtonId(drive))) {
        KitEvent add(EV_ADD_OBJECT);
        add.object = button;
        list->handleEvent(add);
    }
    char text[8];
    std::snprintf(text, sizeof text, "%c%s", letterOfDrive(drive), ":");
    setText(list, text);
}

bool DIRECTORY_SERVICE::takeFileName() {
    UI_WINDOW_OBJECT* field = child(FIELD_FILE_NAME);
    if (field == nullptr) {
        return false;
    }
    auto* text = static_cast<char*>(field->handleRequest(REQ_GET_TEXT, nullptr, 0));
    if (text == nullptr) {
        return false;
    }
    dos::strlwr(text); // the field itself holds the lower-case text now
    field->redisplay();
    copyText(workingName, sizeof workingName, text);
    std::size_t begin = std::strspn(workingName, " ");
    if (workingName[begin] == '\0') {
        return false;
    }
    std::size_t end = std::strlen(workingName);
    while (end > begin && workingName[end - 1] == ' ') {
        --end;
    }
    std::memmove(workingName, workingName + begin, end - begin);
    workingName[end - begin] = '\0';
    std::size_t len = std::strlen(workingName);
    // A closing backslash is dropped, so "c:\data\" becomes "c:\data", but "\" and "c:\" keep
    // theirs because there it names the root.
    if (len > 1 && workingName[len - 1] == '\\' && workingName[len - 2] != ':') {
        workingName[len - 1] = '\0';
    }
    return true;
}

// Tries the meanings of the typed text in a fixed order: drive, directory, wildcard, file. A
// directory therefore wins over a file name, and a drive letter takes effect first, so the later
// steps work on that drive.
void DIRECTORY_SERVICE::acceptName() {
    if (!takeFileName()) {
        return;
    }
    if (char letter = driveLetterOf(workingName)) {
        int drive = driveOfLetter(letter);
        if (changeDrive(drive) != 0) {
            return;
        }
        currentDrive = static_cast<std::uint16_t>(drive);
        showDriveInList(currentDrive);
        directoryChanged();
        if (std::strlen(workingName) == 2) {
            return;
        }
    }
    if (changeDirectory(workingName) == 0) {
        directoryChanged();
        return;
    }
    if (applyWildcard() == 1) {
        return;
    }
    // Whether the file exists is not tested here. The owner is called directly, not through the
    // queue, so fullPath and workingName still belong to this name if it calls getSelection at
    // once.
    buildFullPath();
    if (owner != nullptr) {
        owner->handleEvent(KitEvent(openingCommand, 0));
    }
}

int DIRECTORY_SERVICE::applyWildcard() {
    if (std::strpbrk(workingName, "*?") == nullptr) {
        return 0;
    }
    if (const char* slash = std::strrchr(workingName, '\\')) {
        copyText(fileFilter, sizeof fileFilter, slash + 1);
        char dir[FD_TEXT_SIZE];
        // len counts the backslash: "c:\data\*.txt" gives "c:\data\", which is then shortened to
        // "c:\data", while "c:\*.txt" and "\*.txt" keep the backslash of the root.
        std::size_t len = static_cast<std::size_t>(slash - workingName) + 1;
        std::memcpy(dir, workingName, len);
        dir[len] = '\0';
        if (len > 1 && dir[len - 2] != ':') {
            dir[len - 1] = '\0';
        }
        if (changeDirectory(dir) == 0) {
            directoryChanged();
        } else {
            refuseDirectory(dir);
        }
    } else {
        const char* colon = std::strrchr(workingName, ':');
        copyText(fileFilter, sizeof fileFilter, colon != nullptr ? colon + 1 : workingName);
    }
    // Comes last because directoryChanged, which refuseDirectory calls too, fills the list by the
    // selected type.
    fillFileList(fileFilter);
    return 1;
}

// A name with a colon stays as typed, "\data\a.txt" gets the current "c:" in front, and the rest
// is joined to the current directory. A missing extension is added just in the last case; for the
// other two getSelection does it.
void DIRECTORY_SERVICE::buildFullPath() {
    if (std::strchr(workingName, ':') != nullptr) {
        copyText(fullPath, sizeof fullPath, workingName);
    } else if (workingName[0] == '\\') {
        joinText(fullPath, sizeof fullPath, std::string(currentDirPath).substr(0, 2), workingName);
    } else {
        joinCurrentDirectory();
    }
}

void DIRECTORY_SERVICE::joinCurrentDirectory() {
    if (std::strchr(workingName, '.') == nullptr) {
        const char* type = typeText();
        // type + 1 skips the star, so "*.txt" turns "report" into "report.txt". workingName itself
        // grows, and getSelection then finds the dot and does not add the extension twice.
        if (type[0] != '\0') {
            std::size_t len = std::strlen(workingName);
            copyText(workingName + len, sizeof workingName - len, type + 1);
        }
    }
    std::size_t len = std::strlen(currentDirPath);
    if (len > 0 && currentDirPath[len - 1] == '\\') {
        joinText(fullPath, sizeof fullPath, currentDirPath, workingName);
    } else {
        joinText(fullPath, sizeof fullPath, currentDirPath, "\\", workingName);
    }
}

void DIRECTORY_SERVICE::directoryChanged() {
    currentDrive = static_cast<std::uint16_t>(currentDosDrive());
    readCurrentDirectory(currentDirPath);
    if (UI_WINDOW_OBJECT* dir = child(FIELD_CURRENT_DIR)) {
        std::size_t len = std::strlen(currentDirPath);
        if (len <= 20) {
            setText(dir, currentDirPath);
        } else {
            // Drive, "..", and the tail from a "\" that leaves at most 17 characters.
            const char* tail = std::strchr(currentDirPath + 3, '\\');
            // "c:\projects\metering\data" has 25 characters; its tail "\metering\data" has 14, so
            // the field shows "c:\..\metering\data". The search starts behind the root's
            // backslash, and the longest result is 3 + 2 + 17 = 22 characters.
            while (tail != nullptr && std::strlen(tail) > 17) {
                tail = std::strchr(tail + 1, '\\');
            }
            if (tail == nullptr) {
                tail = currentDirPath + len - 17; // one component longer than the room
            }
            char shown[FD_TEXT_SIZE];
            joinText(shown, sizeof shown, std::string(currentDirPath).substr(0, 3), "..", tail);
            setText(dir, shown);
        }
    }
    fillDirectoryList();
    fillFileListForType();
}

// The fill by type in directoryChanged would lose a typed pattern, so a filter with a star is
// applied in a second fill.
void DIRECTORY_SERVICE::changedByList() {
    directoryChanged();
    if (std::strchr(fileFilter, '*') != nullptr) {
        fillFileList(fileFilter);
    }
}

// A directory that cannot be entered (gone, a loop of links, not a directory):
// said, and the lists read again, since they may show what is no longer there.
// When the current directory itself has gone, the nearest one above it that is
// still there becomes current.
void DIRECTORY_SERVICE::refuseDirectory(const char* path) {
    char shown[FD_TEXT_SIZE];
    // The name is completed in the same three ways as in buildFullPath, and before
    // directoryChanged can alter currentDirPath.
    if (std::strchr(path, ':') != nullptr) {
        copyText(shown, sizeof shown, path);
    } else if (path[0] == '\\') {
        joinText(shown, sizeof shown, std::string(currentDirPath).substr(0, 2), path);
    } else {
        std::size_t len = std::strlen(currentDirPath);
        bool root = len > 0 && currentDirPath[len - 1] == '\\';
        joinText(shown, sizeof shown, currentDirPath, root ? "" : "\\", path);
    }
    showErrorMessage(MSG_NOT_VALID_PATH, shown);
    char here[FD_TEXT_SIZE];
    copyText(here, sizeof here, currentDirPath);
    // The current directory itself is tried first. If "c:\a\b" and "c:\a" are gone, here shrinks
    // to "c:\a" and then to "c:\"; each pass shortens it, so the loop ends.
    while (changeDirectory(here) != 0) {
        char* last = std::strrchr(here, '\\');
        if (last == nullptr || std::strlen(here) <= 3) {
            break; // not even the drive's root
        }
        last[last - here == 2 ? 1 : 0] = '\0'; // "C:\" keeps its backslash
    }
    directoryChanged();
}

// Both buffers must hold FD_TEXT_SIZE characters, and acceptName must have built fullPath before.
// name gets the part after the last backslash or, without one, after the colon.
void DIRECTORY_SERVICE::getSelection(char* path, char* name) {
    const char* type = typeText();
    copyText(path, FD_TEXT_SIZE, fullPath);
    const char* from = std::strrchr(workingName, '\\');
    if (from == nullptr) {
        from = std::strrchr(workingName, ':');
    }
    copyText(name, FD_TEXT_SIZE, from != nullptr ? from + 1 : workingName);
    if (std::strchr(name, '.') == nullptr && type[0] != '\0') {
        std::size_t p = std::strlen(path), n = std::strlen(name);
        copyText(path + p, FD_TEXT_SIZE - p, type + 1);
        copyText(name + n, FD_TEXT_SIZE - n, type + 1);
    }
    dos::strlwr(path);
}

// Queues the command instead of calling acceptName, so the name is not processed while the field
// is still handling its own event.
int FilenameCallback(UI_WINDOW_OBJECT*, const KitEvent&, int code) {
    if (code == EV_SELECT) {
        queue(FD_ACCEPT, nullptr);
    }
    return code;
}

int FilterCallback(UI_WINDOW_OBJECT* object, const KitEvent&, int code) {
    if (code == EV_SELECT) {
        queue(FD_FILTER, textOf(object));
    }
    return code;
}

// ---- The fills of the lists from the scans ----------------------------------------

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
        // In a drive scan the size field carries the drive's number counted from 1, so 3 stands
        // for drive 2 in the numbering of currentDrive.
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
    // Added a second time so that this button, not the last drive scanned, ends up as the current
    // one.
    if (current != nullptr) {
        KitEvent add(EV_ADD_OBJECT);
        add.object = current;
        list->handleEvent(add);
    }
    if (list->screenId != 0) {
        list->handleEvent(KitEvent(EV_REDISPLAY));
    }
}

void DIRECTORY_SERVICE::fillDirectoryList() {
    auto* list = dynamic_cast<DialogList*>(child(FIELD_DIR_LIST));
    if (list == nullptr) {
        return;
    }
    // The old rows go before storeEntry frees the entries they were built from.
    list->handleRequest(REQ_CLEAR);
    std::size_t n = 0;
    int depth = 0;
    if (currentDirPath[0] != '\0') {
        // "c:\data\logs" gives "c:", "data" and "logs" at depths 1 to 3, the last as
        // ENTRY_CURRENT; its subdirectories follow at depth 4. Empty parts are skipped, so the
        // root "c:\" gives just "c:".
        std::vector<std::string> parts;
        std::string path = currentDirPath;
        std::size_t start = 0;
        for (;;) {
            std::size_t cut = path.find('\\', start);
            std::string part = path.substr(start, cut == std::string::npos ? cut : cut - start);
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
    // The list keeps this array's address, so it must be told the new count after a refill; slots
    // from n on may still hold older entries.
    list->setListData(reinterpret_cast<void**>(directoryEntries), static_cast<int>(n), rows);
}

void DIRECTORY_SERVICE::fillFileList(const char* pattern) {
    auto* list = dynamic_cast<DialogList*>(child(FIELD_FILE_LIST));
    if (list == nullptr) {
        return;
    }
    list->handleRequest(REQ_CLEAR);
    fileCount = 0;
    std::vector<std::string> names;
    // The scan asks for all files and the pattern is tested here, so the filter follows
    // patternMatches and not the scan's own matching.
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
        // Slots are reused from fill to fill. The buffers all have the same size, and a longer
        // name is cut to fit.
        delete[] fileNames[fileCount];
        pc::heapMinimize();
        fileNames[fileCount] = new char[ENTRY_NAME_SIZE];
        copyText(fileNames[fileCount], ENTRY_NAME_SIZE, name.c_str());
        ++fileCount;
    }
    const Display* d = kit::display();
    int rows = d != nullptr && (d->displayIsText != 0 || d->displayHeight == 350) ? 5 : 7;
    list->setListData(reinterpret_cast<void**>(fileNames), fileCount, rows);
}

void DIRECTORY_SERVICE::fillFileListForType() {
    fillFileList(typeText());
}
