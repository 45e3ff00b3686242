/*
 * Fills a file list and a directory list with button rows and turns what the user does on a row
 * into queued events. Both makeRows methods clear the old rows and build one button for each entry
 * from firstShown up to endShown, giving it a row function. The row functions do not open or
 * change anything themselves: they queue an FD_ event, with the chosen text where there is one,
 * and return the code they were given.
 */
#include "views/file_lists.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "pc/memory.h"
#include "views/codes.h"
#include "views/file_scan.h"

using namespace kit;

namespace {

// Holds the path last built by chainRowFunction. The next choice overwrites it, and a path too
// long for the buffer is cut to fit.
char chainPath[DIR_PATH_SIZE];

void copyText(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

// Without an event manager the request is dropped silently. A null text travels as an empty one.
void queueWithText(int type, const char* text) {
    if (EventManager* em = kit::eventManager()) {
        KitEvent e(type, 0);
        e.setText(text != nullptr ? text : "");
        em->putEvent(e, Q_END);
    }
}

// A null answer becomes an empty string, so callers can use the result unchecked.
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

// The result is null when the memory for the list cannot be had.
UI_WINDOW_OBJECT* createFileList(const char* name, UI_STORAGE* file, StorageObject* object) {
    return new (std::nothrow) FileList(name, file, object);
}

UI_WINDOW_OBJECT* createDirectoryList(const char* name, UI_STORAGE* file, StorageObject* object) {
    return new (std::nothrow) DirectoryList(name, file, object);
}

} // namespace

ObjectTableRow fileListTableRow() {
    return {ID_FILE_LIST, createFileList, "UIW_VT_LIST"};
}

ObjectTableRow directoryListTableRow() {
    return {ID_DIRECTORY_LIST, createDirectoryList, "UIW_VT_LIST"};
}

// ---- Rows ------------------------------------------------------------------------

int driveButtonFunction(UI_WINDOW_OBJECT* object, const KitEvent&, int code) {
    if (code == EV_SELECT) {
        queueWithText(FD_DRIVE, textOf(object));
    }
    return code;
}

// Joins the entry names from entry 0 down to the row's own entry. If the names are "c:", "dos" and
// "bin", the third row queues "c:\dos\bin".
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
    // Rows cover only the visible part of the entries, so firstShown is added: row 2 with
    // firstShown 5 is entry 7.
    auto at = std::find(rows.begin(), rows.end(), object);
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
    // To DOS a bare "c:" means the current directory of that drive, so the first entry alone
    // becomes "c:\", its root.
    if (c == 0) {
        path += '\\';
    }
    copyText(chainPath, sizeof chainPath, path.c_str());
    queueWithText(FD_DIRECTORY, chainPath);
    return code;
}

// Sends the row's text alone, without joining the entries above it as chainRowFunction does.
int childRowFunction(UI_WINDOW_OBJECT* object, const KitEvent& event, int code) {
    if (code == EV_DOUBLE_CLICK || chosenByKey(object, event)) {
        queueWithText(FD_DIRECTORY, textOf(object));
    }
    return code;
}

int fileRowFunction(UI_WINDOW_OBJECT* object, const KitEvent& event, int code) {
    if (code == EV_DOUBLE_CLICK || code == EV_SELECT || code == EV_CURRENT) {
        // Queued ahead of FD_ACCEPT, so on a double click the file name arrives before the request
        // to accept it.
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
    handleRequest(REQ_CLEAR);
    // i counts entries and k counts rows: with firstShown 10, row 0 shows entry 10.
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        pc::heapMinimize();
        addRow(new UIW_BUTTON(0, 0, 22, static_cast<const char*>(entries[i]),
                              BTF_NO_3D | BTF_DOUBLE_CLICK, WOF_PLAIN_TEXT, fileRowFunction, 0),
               k);
    }
    redisplayWhenShown();
}

void DirectoryList::makeRows() {
    // The order follows entryKind: 0 is the parent, 1 the current directory, and 2 or more is cut
    // to 2 for a child. A new kind in between needs this table changed too.
    static const char* const bitmaps[] = {"parentDirectory", "currentDirectory", "childDirectory"};
    handleRequest(REQ_CLEAR);
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        auto* entry = static_cast<DirectoryEntry*>(entries[i]);
        pc::heapMinimize();
        // The depth is used as the left position, which indents deeper directories. A zero
        // relativeName picks the function that builds a full path; otherwise the name is sent as
        // it stands.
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
