/*
 * Gives each test a scratch drive C: with a few files and directories, and helpers that work the
 * file selection window through its events and read its lists and fields back. SetUp extends that
 * of the workbench and writes the tree; TearDown also takes back state that outlives a test, such
 * as drive variables and host tables. Further drives are directories named by environment
 * variables, and they stay on disk until the destructor. Most helpers call the window directly, so
 * events that it queues wait until a test fetches them with queued().
 */
#pragma once
// The workbench with a directory tree on drive C: and helpers for the file
// selection window.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dos/drive.h"
#include "dos/path.h"
#include "dos/seams.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "views/dialog_list.h"
#include "views/directory_service.h"
#include "views/seams.h"
#include "workbench.h"

namespace filetest {

namespace fs = std::filesystem;

class FileBench : public apptest::Workbench {
protected:
    void SetUp() override {
        apptest::Workbench::SetUp();
        views::resetFileScanState();
        // The names mix upper and lower case, and one has no dot, so sorting and patterns have
        // something to decide.
        for (const char* f :
             {"b.47s", "A.47T", "c.47c", "noext", "notes.txt", "old.pcx", "Zeta.47t"}) {
            drive->write(f, f);
        }
        fs::create_directories(drive->path() / "Data" / "Deep");
        fs::create_directories(drive->path() / "alpha");
        drive->write("Data/t1.47t", "x");
    }
    void TearDown() override {
        apptest::Workbench::TearDown();
        dos::seams().hostTables = {};
        views::resetFileScanState();
        // Only these two letters are cleared. A test that maps another drive must add its variable
        // here, or the mapping reaches later tests.
        for (const char* v : {"QL470_DRIVE_A", "QL470_DRIVE_N"}) {
            ::unsetenv(v);
        }
        dos::resetForTests();
    }
    // Maps letter to a new directory under the scratch drive's parent.
    fs::path mapDrive(char letter, const char* name) {
        // A sibling of drive C:'s directory, so the new drive does not turn up in the lists of C:.
        fs::path dir = drive->path().parent_path() / (drive->path().filename().string() + name);
        fs::create_directories(dir);
        extraDirs.push_back(dir);
        std::string var = std::string("QL470_DRIVE_") + letter;
        ::setenv(var.c_str(), dir.c_str(), 1);
        dos::resetForTests();
        return dir;
    }
    ~FileBench() override {
        std::error_code ec;
        // With an error code the removal does not throw out of the destructor, and a directory the
        // test has already deleted is no failure.
        for (const auto& d : extraDirs) {
            fs::remove_all(d, ec);
        }
    }

    DIRECTORY_SERVICE& ds() { return *mainWindow().directoryService; }
    kit::UI_WINDOW_OBJECT* child(int number) {
        return static_cast<kit::UI_WINDOW_OBJECT*>(
            ds().handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, number));
    }
    DialogList& fileList() { return *dynamic_cast<DialogList*>(child(FIELD_FILE_LIST)); }
    DialogList& dirList() { return *dynamic_cast<DialogList*>(child(FIELD_DIR_LIST)); }
    std::string text(kit::UI_WINDOW_OBJECT* o) {
        auto* t = static_cast<const char*>(o->handleRequest(kit::REQ_GET_TEXT, nullptr, 0));
        return t ? t : "";
    }
    std::vector<std::string> rows(DialogList& list) {
        std::vector<std::string> out;
        for (auto* r : list.fields()) {
            out.push_back(text(r));
        }
        return out;
    }
    std::vector<std::string> fileNames() {
        std::vector<std::string> out;
        for (int i = 0; i < ds().fileCount; ++i) {
            out.emplace_back(ds().fileNames[i]);
        }
        return out;
    }
    // Types a name into the name field and accepts it.
    void accept(const char* name) {
        child(FIELD_FILE_NAME)->handleRequest(kit::REQ_SET_TEXT, const_cast<char*>(name));
        ds().handleEvent(kit::KitEvent(FD_ACCEPT));
    }
    void chooseType(int number) {
        auto* types = dynamic_cast<kit::UIW_WINDOW*>(child(FIELD_TYPE_LIST));
        // The entry is in the list already; adding it again makes it the chosen one.
        types->addObject(child(number));
    }
    // The events queued so far (taken off the queue).
    std::vector<kit::KitEvent> queued() {
        std::vector<kit::KitEvent> out;
        kit::KitEvent e;
        // The count is checked first and the call does not wait, so an empty queue ends the loop.
        while (eventManager->queued() > 0 && eventManager->getEvent(e, kit::Q_NO_WAIT) == 0) {
            out.push_back(e);
        }
        return out;
    }
    // Text of the message in the front window (ERROR_MSG), "" when none.
    std::string frontMessage() {
        auto* f = static_cast<kit::UI_WINDOW_OBJECT*>(
            frontWindow()->handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, FIELD_MESSAGE_TEXT));
        // When the front window is the file window or the main window, no message is showing.
        return f && frontWindow() != &ds() && frontWindow() != main ? text(f) : "";
    }
    void closeFront() {
        kit::UIW_WINDOW* f = frontWindow();
        windowManager->removeWindow(f);
        // The file window belongs to the main window and is only taken off the screen; a message
        // window is deleted as well.
        if (f != &ds()) {
            delete f;
        }
    }

    std::vector<fs::path> extraDirs;
};

} // namespace filetest
