#pragma once
// MAIN_WIN: the workstation's main window and the holder of its state. Its
// event handler is the command dispatcher.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/comm_settings.h"
#include "kit/window.h"
#include "views/status_text.h"

namespace kit {
class Display;
class EventManager;
class WindowManager;
} // namespace kit

class StatusField;
class TrendWindow;
class CommDialog;
class DIRECTORY_SERVICE;
struct ConfigRecord;

// Text buffer sizes (with the terminating NUL).
constexpr std::size_t DATA_PATH_SIZE = 128;
constexpr std::size_t ID_REPLY_SIZE = 30;
constexpr std::size_t METER_MODEL_SIZE = 10;
constexpr std::size_t METER_VERSION_SIZE = 8;
constexpr std::size_t METER_SERIAL_SIZE = 9;

class MAIN_WIN : public kit::UIW_WINDOW {
public:
    // Builds "MAIN_WIN" from the default storage with its status line, covering the
    // screen. The working directory at this moment is kept as the start directory.
    MAIN_WIN();
    ~MAIN_WIN() override;

    // The command dispatcher: the codes of the workstation's command table, the rest
    // to UIW_WINDOW.
    int handleEvent(const kit::KitEvent& event) override;

    // Removes and deletes the shown data window, sets the untitled title, lays out
    // and redraws, savedFlag := 1.
    void closeDataWindow();
    // The title "Quillon 470 - name".
    void setTitleName(const char* name);
    // Modal question in YES_NO_CAN_DIAG: ANSWER_YES, ANSWER_NO, ANSWER_CANCEL (also
    // ESC) or ANSWER_NONE when the dialog went away unanswered.
    std::int16_t askYesNoCancel(const char* title, const char* text, std::int16_t preselectNo);
    // 0: abandon the command; 1 (data saved) or -1 (not saved) go on.
    std::int16_t askSaveChanges(const char* title, const char* text);

    // Open dataFilePath for reading and writing and test its identity block, or
    // create (empty) it and write one: the handle, left at the section header
    // (offset 23), or -997 / -996 (open) / -995 (create) with the message shown.
    // A full disk while creating shows the disk-full message and deletes the file.
    int openDataFile();
    int createDataFile();

    // Data windows and dialogs; null when none was made. A data window counts as shown
    // while it is among this window's children, a dialog as open while it is among
    // the window manager's windows (see isOpenDialog).
    TrendWindow* trendWindow = nullptr;
    std::int16_t trendRunning = 0;
    char dataFilePath[DATA_PATH_SIZE] = {};
    char dataFileName[DATA_PATH_SIZE] = {};
    DIRECTORY_SERVICE* directoryService = nullptr;
    kit::UI_WINDOW_OBJECT* typeList = nullptr;
    // The type list's item of each data kind (dataKinds' order), taken from the list
    // the first time the file selection window is shown.
    std::vector<kit::UI_WINDOW_OBJECT*> typeItems;
    kit::UIW_WINDOW* getConfigDialog = nullptr;
    kit::UIW_WINDOW* sendConfigDialog = nullptr;
    CommDialog* commDialog = nullptr;
    kit::UIW_WINDOW* configWindow = nullptr;
    StatusField* statusLine = nullptr;
    kit::UIW_WINDOW* pictureWindow = nullptr;
    kit::UI_WINDOW_OBJECT* pictureObject = nullptr;
    ConfigRecord* configRecord = nullptr;
    std::int16_t savedFlag = 1;
    std::int16_t connected = 0;
    CommSettings commSettings;
    char meterModel[METER_MODEL_SIZE] = {};
    char meterVersion[METER_VERSION_SIZE] = {};
    char meterSerial[METER_SERIAL_SIZE] = {};
    char idReply[ID_REPLY_SIZE] = {};
    char statusText[STATUS_TEXT_SIZE] = {};
    std::int16_t reportConnectFailure = 1;

    // The DOS working directory when the window was built ("C:\WORK"), where the file
    // selection window returns at the end: comm.cfg is written there. Kept here too,
    // in full, for a start directory deeper than the window's 128 characters.
    std::string startDirPath;

    // True while window is among the window manager's windows and is the very
    // object it was (a later window at the same address does not count).
    bool isOpenDialog(const kit::UI_WINDOW_OBJECT* window, std::uint64_t serial) const;
    std::uint64_t commDialogSerial = 0;

    // Handles code at once, never queued.
    void sendSelf(int code);
    // True while window is among this window's children (a data window is shown).
    bool isChild(const kit::UI_WINDOW_OBJECT* window) const;

private:
    bool exitQuestionOpen = false;
    void commSettingsCommand();
    void commConnect();
    void exitCommand();
    // SIGTERM/SIGHUP: the end of Exit without its question (session_end.cpp).
    void terminateSession();
};

// A data window's title gets font 1 on 350-line screens, where the usual one is
// too tall for its row.
void titleFontOn350Lines(kit::UIW_WINDOW& window);

// The window manager's exit function: queues CMD_EXIT and returns -7.
int exitRequest(kit::Display* display, kit::EventManager* eventManager,
                kit::WindowManager* windowManager);

// User function "HelpFunction": on EV_SELECT shows the help of the parent's help
// context (or the object's own).
int HelpFunction(kit::UI_WINDOW_OBJECT* object, const kit::KitEvent& event, int ccode);
