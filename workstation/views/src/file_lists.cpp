// The rows of the file selection window's lists, what choosing one does, and the
// fills of its drive, directory and file lists from the scans.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/path.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/storage.h"
#include "kit/window_manager.h"
#include "pc/memory.h"
#include "utilities/utilities.h"
#include "views/codes.h"
#include "views/dialog_list.h"
#include "views/directory_service.h"
#include "views/file_scan.h"

using namespace kit;

namespace {

// Filled by chainRowFunction just before it queues FD_DIRECTORY. Being static, the text outlives
// that call, until the next choice in the chain overwrites it.
char chainPath[DIR_PATH_SIZE];

// Cuts text that is too long to size - 1 characters and still ends it with a zero; a null source
// gives an empty string.
void copyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

// The event goes to the end of the queue, so two calls in a row are read in the order they were
// made. With no event manager the choice is dropped silently.
void queueWithText(int type, const char* text) {
    if (EventManager* em = kit::eventManager()) {
        KitEvent e(type, 0);
        e.setText(text != nullptr ? text : "");
        em->putEvent(e, Q_END);
    }
}

// A null answer becomes an empty string, so the row functions can queue the result without a test.
const char* textOf(UI_WINDOW_OBJECT* object) {
    auto* t = static_cast<const char*>(object->handleRequest(REQ_GET_TEXT, nullptr, 0));
    return t != nullptr ? t : "";
}

// The selection key as the row's own event map gives it (ENTER), not a click.
bool chosenByKey(UI_WINDOW_OBJECT* object, const KitEvent& event) {
    return object->logicalEvent(event) == EV_SELECT;
}

// Gives null when there is no default storage; the button is then built with a null bitmap
// pointer.
const UI_BITMAP* bitmapNamed(const char* name) {
    UI_STORAGE* storage = kit::defaultStorage();
    return storage != nullptr ? storage->bitmap(name) : nullptr;
}

} // namespace

// ---- Rows ------------------------------------------------------------------------

int driveButtonFunction(UI_WINDOW_OBJECT* object, const KitEvent&, int code) {
    // A drive button acts on EV_SELECT alone, while the list rows below also take a double click.
    // The queued text is the button's own, such as "c:".
    if (code == EV_SELECT) {
        queueWithText(FD_DRIVE, textOf(object));
    }
    return code;
}

// Handles a row of the chain from the drive down to the current directory. The row shows one name
// only, so the full path is rebuilt from the list's entries. With "c:", "data" and "old" in the
// chain, choosing "data" queues "c:\data" and choosing "c:" queues "c:\".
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
    // The fields are only the visible slice of the entries, so firstShown has to be added: with
    // firstShown at 3, the second field is entry 4.
    auto at = std::find(rows.begin(), rows.end(), object);
    int c = at == rows.end() ? list->currentIndex
                             : list->firstShown + static_cast<int>(at - rows.begin());
    // The index is checked before it is used on the entries array; currentIndex may not name an
    // entry.
    if (c < 0 || c >= list->entryCount) {
        return code;
    }
    std::string path;
    // This works because fillDirectoryList stores the chain first and in order from the drive, so
    // entries 0 to c are exactly the parts of the path.
    for (int i = 0; i <= c; ++i) {
        auto* entry = static_cast<DirectoryEntry*>(list->entries[i]);
        if (i != 0) {
            path += '\\';
        }
        path += entry->entryName;
    }
    // In DOS a bare "c:" means the drive's current directory, so the first entry needs the
    // backslash to reach the root.
    if (c == 0) {
        path += '\\';
    }
    copyText(chainPath, sizeof chainPath, path.c_str());
    queueWithText(FD_DIRECTORY, chainPath);
    return code;
}

// A subdirectory's name is relative to the current directory, so it is queued alone and no path is
// built.
int childRowFunction(UI_WINDOW_OBJECT* object, const KitEvent& event, int code) {
    if (code == EV_DOUBLE_CLICK || chosenByKey(object, event)) {
        queueWithText(FD_DIRECTORY, textOf(object));
    }
    return code;
}

// EV_CURRENT counts here too, so merely moving to a row queues its name. A double click queues
// both events, FD_FILE first, so that the name is read before the accept that depends on it.
int fileRowFunction(UI_WINDOW_OBJECT* object, const KitEvent& event, int code) {
    if (code == EV_DOUBLE_CLICK || code == EV_SELECT || code == EV_CURRENT) {
        queueWithText(FD_FILE, textOf(object));
    }
    if (code == EV_DOUBLE_CLICK || chosenByKey(object, event)) {
        queueWithText(FD_ACCEPT, nullptr);
    }
    return code;
}

// ---- The rows of the two lists -------------------------------------------------------

// The rows show names as they are on the disk: an "&" in a name marks no hot key.
void FileList::makeRows() {
    // The old rows are cleared first, because the loop numbers the new ones from 0 again.
    handleRequest(REQ_CLEAR);
    // i walks the entries and k the row positions: with firstShown 7 and endShown 12, entries 7 to
    // 11 become rows 0 to 4.
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        pc::heapMinimize();
        addRow(new UIW_BUTTON(0, 0, 22, static_cast<const char*>(entries[i]),
                              BTF_NO_3D | BTF_DOUBLE_CLICK, WOF_PLAIN_TEXT, fileRowFunction, 0),
               k);
    }
    redisplayWhenShown();
}

void DirectoryList::makeRows() {
    // Indexed by entryKind below, so the order of the names must follow the numeric values of the
    // kinds. A kind above 2 uses the last name.
    static const char* const bitmaps[] = {"parentDirectory", "currentDirectory", "childDirectory"};
    handleRequest(REQ_CLEAR);
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        auto* entry = static_cast<DirectoryEntry*>(entries[i]);
        pc::heapMinimize();
        // The depth is the row's left position, which indents each directory under its parent.
        // relativeName decides what choosing the row does: 0 builds a path from the chain,
        // anything else queues the name as it stands.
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
    // Builds one button for each drive the scan reports. A window without this list is left alone.
    auto* list = dynamic_cast<UIW_WINDOW*>(child(FIELD_DRIVE_LIST));
    if (list == nullptr) {
        return;
    }
    list->handleRequest(REQ_CLEAR);
    UI_WINDOW_OBJECT* current = nullptr;
    FindState scan;
    // A drive scan ignores the pattern, hence the empty string. The result is 0 for each drive
    // found and -1 after the last.
    for (int r = findFirst("", scan, KIND_DRIVE); r == 0; r = findNext(scan)) {
        // The scan has replaced findKind with the drive's full type, so whole values are compared;
        // whatever is neither remote nor removable shows as a hard drive.
        const char* bitmap = scan.findKind == (KIND_DRIVE | DRIVE_REMOTE)      ? "networkDrive"
                             : scan.findKind == (KIND_DRIVE | DRIVE_REMOVABLE) ? "softDrive"
                                                                               : "hardDrive";
        // In a drive scan ff_fsize holds the drive number plus one, not a size: for "c:" it is 3,
        // which gives drive 2.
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
    // The current drive's button was already added in the loop. It is sent a second time so that
    // the last add the list handles is for that drive.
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
    // Deleting a null pointer does nothing, so first use and refill take the same path, provided
    // an unused slot is null.
    delete slots[n];
    pc::heapMinimize();
    auto* e = new DirectoryEntry;
    copyText(e->entryName, sizeof e->entryName, name);
    e->depth = static_cast<std::uint16_t>(depth);
    e->entryKind = kind;
    e->relativeName = relative;
    slots[n] = e;
}

// Compares without regard to ASCII case, and gives false for equal names, as the sort requires.
bool byName(const std::string& a, const std::string& b) {
    return compareNames(a.c_str(), b.c_str()) < 0;
}

} // namespace

// Stores the chain of the current path first and the subdirectories after it. chainRowFunction
// relies on that order when it joins entries from 0 upwards.
void DIRECTORY_SERVICE::fillDirectoryList() {
    auto* list = dynamic_cast<DialogList*>(child(FIELD_DIR_LIST));
    if (list == nullptr) {
        return;
    }
    // The old rows are cleared before storeEntry frees the entries they were made from.
    list->handleRequest(REQ_CLEAR);
    std::size_t n = 0;
    int depth = 0;
    // With an empty path there is no chain, and the subdirectories start at depth 1.
    if (currentDirPath[0] != '\0') {
        std::vector<std::string> parts;
        std::string path = currentDirPath;
        std::size_t start = 0;
        for (;;) {
            // Splits the path at its backslashes. Empty pieces are dropped, so "c:\" yields just
            // "c:", and that single entry is then the current directory.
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
            // Only the last part is the current directory. For "c:\data\old" the depths are 1, 2
            // and 3, and the subdirectories follow at depth 4.
            storeEntry(directoryEntries, n, parts[i].c_str(), depth,
                       i + 1 == parts.size() ? ENTRY_CURRENT : ENTRY_PARENT, 0);
            ++n;
        }
    }
    ++depth;
    // The subdirectories, sorted; the first that fit beside the chain are kept.
    std::vector<std::string> children;
    // The DOS search also returns plain files, so the kind is tested for each hit. The "." and
    // ".." entries are left out because the chain already shows those directories.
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
    // Six rows on a 350-line display, five on others and when there is no display.
    int rows = d != nullptr && d->displayHeight == 350 ? 6 : 5;
    // Only the first n slots are handed over; slots beyond n may still hold entries of an earlier,
    // longer fill.
    list->setListData(reinterpret_cast<void**>(directoryEntries), static_cast<int>(n), rows);
}

// The pattern must not be null. It should be in lower case, because the scan lowers the names and
// patternMatches compares letters exactly.
void DIRECTORY_SERVICE::fillFileList(const char* pattern) {
    auto* list = dynamic_cast<DialogList*>(child(FIELD_FILE_LIST));
    if (list == nullptr) {
        return;
    }
    list->handleRequest(REQ_CLEAR);
    fileCount = 0;
    std::vector<std::string> names;
    // The scan asks for every file and leaves the selection to patternMatches, so the wildcard
    // rules are those of that function, not those of DOS.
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
        // Frees the name an earlier fill left in this slot. Slots from fileCount onwards keep
        // theirs until a later fill reaches them.
        delete[] fileNames[fileCount];
        pc::heapMinimize();
        fileNames[fileCount] = new char[ENTRY_NAME_SIZE];
        copyText(fileNames[fileCount], ENTRY_NAME_SIZE, name.c_str());
        ++fileCount;
    }
    const Display* d = kit::display();
    // Five rows on a text display or a 350-line one, otherwise seven, which is also the choice
    // without a display.
    int rows = d != nullptr && (d->displayIsText != 0 || d->displayHeight == 350) ? 5 : 7;
    list->setListData(reinterpret_cast<void**>(fileNames), fileCount, rows);
}

void DIRECTORY_SERVICE::fillFileListForType() {
    fillFileList(typeText());
}
