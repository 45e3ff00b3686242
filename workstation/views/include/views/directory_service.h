#pragma once
// DIRECTORY_SERVICE: the file selection window of Open and Save As. Moving
// about in it changes DOS's current drive and directory; only its destructor
// returns to those that were current when it was built.

#include <cstdint>
#include <functional>

#include "kit/window.h"
#include "views/codes.h"
#include "views/file_scan.h"

// Its children, by number id.
constexpr int FIELD_FILE_NAME = 2;
constexpr int FIELD_CURRENT_DIR = 4;
constexpr int FIELD_FILE_LIST = 5;
constexpr int FIELD_DIR_LIST = 7;
constexpr int FIELD_TYPE_LIST = 11;
constexpr int FIELD_DRIVE_LIST = 15;

// The type items of FIELD_TYPE_LIST.
constexpr int TYPE_TREND = 205;
constexpr int TYPE_PICTURE = 755;
constexpr int TYPE_CONFIG = 766;
constexpr int TYPE_PCX = 887;
constexpr int TYPE_ALL = 794;

constexpr std::size_t MAX_LIST_ENTRIES = 1000;
constexpr std::size_t FD_TEXT_SIZE = 128;

class DIRECTORY_SERVICE : public kit::UIW_WINDOW {
public:
    explicit DIRECTORY_SERVICE(kit::UI_WINDOW_OBJECT* owner);
    ~DIRECTORY_SERVICE() override;
    int handleEvent(const kit::KitEvent& event) override;
    // path and name: buffers of FD_TEXT_SIZE characters.
    void getSelection(char* path, char* name);

    std::int16_t openingCommand = 0;
    kit::UI_WINDOW_OBJECT* owner = nullptr;
    // Called as the window is deleted while owner is still set.
    std::function<void(DIRECTORY_SERVICE&)> ownerRelease;
    char* fileNames[MAX_LIST_ENTRIES] = {};
    std::uint16_t fileCount = 0;
    DirectoryEntry* directoryEntries[MAX_LIST_ENTRIES] = {};
    FindState fileScan;
    FindState directoryScan;
    std::uint16_t startDrive = 0;
    std::uint16_t currentDrive = 0;
    char startDirPath[FD_TEXT_SIZE] = {};
    char currentDirPath[FD_TEXT_SIZE] = {};
    char fullPath[FD_TEXT_SIZE] = {};
    char workingName[FD_TEXT_SIZE] = {};
    char fileFilter[FD_TEXT_SIZE] = {};

    // The scans that fill the lists.
    void fillDriveList();
    void fillDirectoryList();
    void fillFileList(const char* pattern);
    void fillFileListForType();

private:
    kit::UI_WINDOW_OBJECT* child(int number);
    const char* typeText(); // the type list's text, "*.*" without one
    void acceptName();
    bool takeFileName();
    int applyWildcard();
    void buildFullPath();
    void joinCurrentDirectory();
    void directoryChanged();
    void changedByList();
    void showDriveInList(int drive);
    void refuseDirectory(const char* path);
};

// User functions named in the window's definition.
int FilenameCallback(kit::UI_WINDOW_OBJECT* object, const kit::KitEvent& event, int code);
int FilterCallback(kit::UI_WINDOW_OBJECT* object, const kit::KitEvent& event, int code);
