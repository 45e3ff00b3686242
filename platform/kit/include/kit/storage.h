#pragma once
// The UI data files (JSON, see platform/kit/DATAFILE.md), the search path
// along which they are found, and the program's class and function tables.

#include "kit/storage_object.h"
#include "kit/tables.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct UI_BITMAP;
class UIW_WINDOW;

// Where data files are looked for: the current directory, the program's
// own directory (from argv0), then each directory of ZINC_PATH and of PATH
// (colon separated).
class PathList {
public:
    PathList(const char* argv0, int rewrite = 1);
    // The path of the first directory holding fileName; a name with a "/" is
    // taken as it stands. Empty when not found.
    std::string find(const std::string& fileName) const;
    const std::vector<std::string>& directories() const { return dirs_; }

private:
    std::vector<std::string> dirs_;
};

// The program's tables. An object in a data file names its class by
// "class" (a class name, the kit's id for it) or "classId"; the row with that
// id creates it. Without a table set, the kit's own rows are used.
void setObjectTable(std::vector<ObjectTableRow> rows);
void setUserTable(std::vector<UserTableRow> rows);
// The kit's rows: every kit class under its ID_* id.
std::vector<ObjectTableRow> kitObjectTable();

class UI_STORAGE {
public:
    // Opens and reads name (found along the kit's search path when it has no
    // "/"). mode is kept for the callers' form. storageError is 0 when the
    // file was read; errorText() then says nothing, else what and where.
    UI_STORAGE(const char* name, int mode = 1);
    ~UI_STORAGE();
    UI_STORAGE(const UI_STORAGE&) = delete;
    UI_STORAGE& operator=(const UI_STORAGE&) = delete;

    int storageError = 0;
    const std::string& fileName() const { return name_; }
    const std::string& path() const { return path_; }
    const std::string& errorText() const { return error_; }

    bool hasWindow(const std::string& name) const;
    // Builds the children of `into` from window `name`; false (with
    // errorText) when the window is missing or malformed.
    bool loadWindow(const std::string& name, UIW_WINDOW* into);
    // A bitmap by name (owned by the storage), null when there is none.
    const UI_BITMAP* bitmap(const std::string& name);
    // A help text by context (ISO 8859-1): false when there is none. A
    // character outside the set is reported (errorText) and shown as '?'.
    bool helpText(int context, std::string& title, std::string& text);
    // Records a problem (the first since the last clear is kept in errorText).
    void reportError(const std::string& message);

    struct Impl;

private:
    std::string name_;
    std::string path_;
    std::string error_;
    std::unique_ptr<Impl> impl_;
};

// Creates one object from a definition: used by windows while they load.
UI_WINDOW_OBJECT* createStoredObject(UI_STORAGE* file, StorageObject* object);

} // namespace kit
