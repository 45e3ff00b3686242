#pragma once
// The file selection window's two lists with their rows: the file list and the
// directory list, the rows each makes for its entries, what choosing a row (or a
// drive button) does, and the object-table rows the UI data file names them by.

#include "kit/storage.h"
#include "views/dialog_list.h"

constexpr int ID_FILE_LIST = 3503;
constexpr int ID_DIRECTORY_LIST = 3505;

class FileList : public DialogList {
public:
    using DialogList::DialogList;
    void makeRows() override;
};

class DirectoryList : public DialogList {
public:
    using DialogList::DialogList;
    void makeRows() override;
    void showRows() override;
};

// The object-table rows of both lists (class name "UIW_VT_LIST").
kit::ObjectTableRow fileListTableRow();
kit::ObjectTableRow directoryListTableRow();

// User functions of the drive buttons and the list rows: each queues what was
// chosen for the file selection window.
int driveButtonFunction(kit::UI_WINDOW_OBJECT* object, const kit::KitEvent& event, int code);
int chainRowFunction(kit::UI_WINDOW_OBJECT* object, const kit::KitEvent& event, int code);
int childRowFunction(kit::UI_WINDOW_OBJECT* object, const kit::KitEvent& event, int code);
int fileRowFunction(kit::UI_WINDOW_OBJECT* object, const kit::KitEvent& event, int code);
