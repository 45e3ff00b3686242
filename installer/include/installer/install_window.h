#pragma once
// The installation window and the installer's message window.

#include <cstdint>
#include <functional>

#include "kit/window.h"

// Runs a command line through the command processor (dos::system unless a
// test replaced it); its result.
int runCommand(const char* command);

// Child ids and button codes of insui.dat.
constexpr int FIELD_DESTINATION = 3;
constexpr int FIELD_STATUS = 39;
constexpr int MSG_FIELD_TEXT = 16;
constexpr int INSTALL_CMD_START = 10001;
constexpr int INSTALL_CMD_CANCEL = 10002;

// The installer's message codes.
constexpr std::int16_t MSG_FILE_NOT_OPENED = -11;
constexpr std::int16_t MSG_COPY_FAILED = -12;
constexpr std::int16_t MSG_BAD_DIRECTORY = -13;
constexpr std::int16_t MSG_INSTALL_DONE = -14;

struct ErrorMessageEntry {
    std::int16_t code;
    const char* text;
};
// Ended by an entry with code 0; the first equal code wins.
extern const ErrorMessageEntry errorMessageTable[];
// The table's text for code, or null.
const char* errorMessageText(std::int16_t code);

constexpr int DESTINATION_SIZE = 52;

class INSTALL_WINDOW : public kit::UIW_WINDOW {
public:
    INSTALL_WINDOW(); // "INSTALL_WINDOW" of the default storage, covering the screen
    ~INSTALL_WINDOW() override;
    int handleEvent(const kit::KitEvent& event) override;

    // Copies one program file (its name ends in one blank) into destination:
    // 0 when copied, -1 when not (the message has been shown).
    std::int16_t copyProgramFile(const char* name);

    kit::UI_WINDOW_OBJECT* destinationField = nullptr;
    kit::UI_WINDOW_OBJECT* statusField = nullptr;
    char destination[DESTINATION_SIZE] = {};
    // Set once the last program file has been copied; closing the completion
    // message then ends the program.
    bool installed = false;

private:
    void start();
    void setStatus(const char* text);
};

class ERROR_MESSAGE : public kit::UIW_WINDOW {
public:
    // "ERROR_MESSAGE" of the default storage with the table's text for code,
    // formatted with argument. The creator adds it to the window manager.
    ERROR_MESSAGE(std::int16_t code, const char* argument);
    ~ERROR_MESSAGE() override;
};
