/*
 * Lets the user browse drives and directories and name a file, then tells the owner through
 * openingCommand. Picks in the lists and typed names arrive as FD_ events; a typed name is tried
 * in turn as a drive, a directory, a wildcard and finally a file name. Browsing really changes the
 * process's current drive and directory, so the constructor records both and the destructor puts
 * them back. After a change, directoryChanged brings the path field and the lists into line with
 * DOS. The owner collects the result with getSelection, which depends on workingName and fullPath
 * as acceptName left them.
 */
#include "views/directory_service.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dos/runtime.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "views/dialog_list.h"
#include "views/message_window.h"

using namespace kit;

namespace {

// Only ESC is mapped here; accepting comes from FilenameCallback, which queues FD_ACCEPT.
const EventMapRow directoryEventMap[] = {
    {ID_WINDOW_OBJECT, FD_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};

// Cuts text that is too long and still terminates it; null becomes an empty string.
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

void queue(int type, const char* text) {
    if (EventManager* em = kit::eventManager()) {
        KitEvent e(type, 0);
        if (text != nullptr) {
            e.setText(text);
        }
        em->putEvent(e, Q_END);
    }
}

} // namespace

DIRECTORY_SERVICE::DIRECTORY_SERVICE(UI_WINDOW_OBJECT* owner_) : UIW_WINDOW("DIRECTORY_SERVICE") {
    openingCommand = 0;
    owner = owner_;
    if (WindowManager* wm = kit::windowManager()) {
        wm->centerWindow(this);
    }
    // The starting drive and directory are kept for the destructor; currentDrive and
    // currentDirPath follow the user's browsing.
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
        // Runs first, while the window's contents and the name arrays are still intact.
        ownerRelease(*this);
    }
    changeDrive(startDrive);
    changeDirectory(startDirPath);
    // The window owns both arrays: the names were allocated as arrays, the directory entries as
    // single objects, hence the two forms of delete.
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

// Without a type list each file matches, as with "*.*".
const char* DIRECTORY_SERVICE::typeText() {
    UI_WINDOW_OBJECT* types = child(FIELD_TYPE_LIST);
    return types != nullptr ? textOf(types) : "*.*";
}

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
                // refuseDirectory has just filled the file list by type, so a wildcard filter in
                // force is applied again.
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
        // A drive that can no longer be selected ends the step before the lists or the filter
        // change.
        if (changeDrive(currentDrive) != 0) {
            return code;
        }
        fillFileListForType();
        // Works on a copy, so that setting the name field and the filter does not depend on the
        // list's own text buffer.
        char text[FD_TEXT_SIZE];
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
    if (UI_WINDOW_OBJECT* button = child(driveButtonId(drive))) {
        // Adding the button again makes the list treat it as its current item; the text set below
        // is what the field displays, such as "C:".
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
    // A lone "\" and a root such as "c:\" keep their backslash, since without it they would no
    // longer mean the root.
    if (len > 1 && workingName[len - 1] == '\\' && workingName[len - 2] != ':') {
        workingName[len - 1] = '\0';
    }
    return true;
}

// The order matters: a drive prefix takes effect first, so the rest is judged on that drive, and a
// name that is a directory is entered rather than handed over as a file. Only a name that passes
// all the tests reaches the owner.
void DIRECTORY_SERVICE::acceptName() {
    if (!takeFileName()) {
        return;
    }
    if (char letter = driveLetterOf(workingName)) {
        int drive = driveOfLetter(letter);
        if (changeDrive(drive) != 0) {
            return;
        }
        // Set here because showDriveInList needs the new drive before directoryChanged reads it
        // from DOS.
        currentDrive = static_cast<std::uint16_t>(drive);
        showDriveInList(currentDrive);
        directoryChanged();
        // Two characters with a drive letter, such as "a:", name the drive alone, so nothing is
        // left to open.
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
    buildFullPath();
    if (owner != nullptr) {
        owner->handleEvent(KitEvent(openingCommand, 0));
    }
}

// Returns 1 when the name held a wildcard and was used up as a filter, else 0. For "c:\data\*.47t"
// the filter becomes "*.47t" and the directory "c:\data".
int DIRECTORY_SERVICE::applyWildcard() {
    if (std::strpbrk(workingName, "*?") == nullptr) {
        return 0;
    }
    if (const char* slash = std::strrchr(workingName, '\\')) {
        copyText(fileFilter, sizeof fileFilter, slash + 1);
        char dir[FD_TEXT_SIZE];
        std::size_t len = static_cast<std::size_t>(slash - workingName) + 1;
        std::memcpy(dir, workingName, len);
        dir[len] = '\0';
        // Drops the backslash behind the directory, except for "\" and "c:\", where it is the root
        // itself.
        if (len > 1 && dir[len - 2] != ':') {
            dir[len - 1] = '\0';
        }
        if (changeDirectory(dir) == 0) {
            directoryChanged();
        } else {
            refuseDirectory(dir);
        }
    } else {
        // A drive prefix was already acted on in acceptName, so only the part after the colon is
        // the filter.
        const char* colon = std::strrchr(workingName, ':');
        copyText(fileFilter, sizeof fileFilter, colon != nullptr ? colon + 1 : workingName);
    }
    // Must come last: directoryChanged and refuseDirectory fill the list by type, and this
    // replaces that with the typed pattern. A refused directory still gets the pattern, applied to
    // wherever the dialog now stands.
    fillFileList(fileFilter);
    return 1;
}

// A name with a colon is taken as typed, one starting with a backslash gets the current drive
// ("\data\x.47t" becomes "c:\data\x.47t" on drive c), and any other is placed in the current
// directory.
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
        if (type[0] != '\0') {
            std::size_t len = std::strlen(workingName);
            // The +1 skips the type's leading "*": with type "*.47t", "run" becomes "run.47t". The
            // extension goes into workingName itself, so getSelection finds the dot and does not
            // add it twice.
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

// Reads drive and directory back from DOS instead of trusting the requested path, then refills the
// lists. The file list is filled by type, so callers with a wildcard in force must apply it
// afterwards.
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
            while (tail != nullptr && std::strlen(tail) > 17) {
                tail = std::strchr(tail + 1, '\\');
            }
            if (tail == nullptr) {
                // Takes the last 17 characters; len is above 20 here, so the pointer stays inside
                // the path.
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

// Used after a pick in the drive or directory list, so that a filter containing "*" survives the
// refill by type.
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
    // Builds the full path for the message by the same three cases as buildFullPath, but adds no
    // extension.
    char shown[FD_TEXT_SIZE];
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
    // The first try is the current directory itself, which normally ends the loop at once.
    // Otherwise one component is cut for each failure: "C:\A\B", then "C:\A", then "C:\".
    while (changeDirectory(here) != 0) {
        char* last = std::strrchr(here, '\\');
        if (last == nullptr || std::strlen(here) <= 3) {
            break; // not even the drive's root
        }
        last[last - here == 2 ? 1 : 0] = '\0'; // "C:\" keeps its backslash
    }
    directoryChanged();
}

// Both buffers must hold FD_TEXT_SIZE characters. The name is the part of workingName after the
// last backslash or, failing that, the last colon.
void DIRECTORY_SERVICE::getSelection(char* path, char* name) {
    const char* type = typeText();
    copyText(path, FD_TEXT_SIZE, fullPath);
    const char* from = std::strrchr(workingName, '\\');
    if (from == nullptr) {
        from = std::strrchr(workingName, ':');
    }
    copyText(name, FD_TEXT_SIZE, from != nullptr ? from + 1 : workingName);
    // Covers names typed with a drive or a leading backslash, which buildFullPath leaves without
    // an extension: "c:\data\run" with type "*.47t" gives path "c:\data\run.47t" and name
    // "run.47t".
    if (std::strchr(name, '.') == nullptr && type[0] != '\0') {
        std::size_t p = std::strlen(path), n = std::strlen(name);
        copyText(path + p, FD_TEXT_SIZE - p, type + 1);
        copyText(name + n, FD_TEXT_SIZE - n, type + 1);
    }
    dos::strlwr(path);
}

// Queues the accept instead of acting inside the field's callback, so the name is processed as an
// event of its own.
int FilenameCallback(UI_WINDOW_OBJECT*, const KitEvent&, int code) {
    if (code == EV_SELECT) {
        queue(FD_ACCEPT, nullptr);
    }
    return code;
}

// The text travels with the event, but the FD_FILTER step reads the type list again and does not
// use it.
int FilterCallback(UI_WINDOW_OBJECT* object, const KitEvent&, int code) {
    if (code == EV_SELECT) {
        queue(FD_FILTER, textOf(object));
    }
    return code;
}
