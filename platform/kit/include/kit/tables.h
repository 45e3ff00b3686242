#pragma once
// The program's user functions and the rows of its class and function tables
// (set through kit/storage.h).

namespace kit {

struct KitEvent;
class StorageObject;
class UI_STORAGE;
class UI_WINDOW_OBJECT;
// User functions: called with EV_SELECT, EV_DOUBLE_CLICK, EV_CURRENT; return ccode.
using UserFunction = int (*)(UI_WINDOW_OBJECT* object, const KitEvent& event, int ccode);

using CreateFunction = UI_WINDOW_OBJECT* (*)(const char* name, UI_STORAGE* file,
                                             StorageObject* object);
struct ObjectTableRow {
    int classId;
    CreateFunction create;
    const char* className;
};
struct UserTableRow {
    const char* name;
    UserFunction function;
};

} // namespace kit
