#pragma once
// MAIN_WIN's setup commands: read a setup from the meter, show a setup file,
// send the shown setup into one of the meter's memories.

#include <cstdint>

class MAIN_WIN;
class MeterLinkSession;
struct ConfigRecord;

// "QW 0" into thresholdScale, the hourglass up: 0 or the link code (thresholdScale
// then unchanged).
std::int16_t getThresholdScale(MeterLinkSession& link);
// Reads setup 0..7 from the meter into record ("QW 0" first while thresholdScale is
// 0.0, then "QD n") and converts it. 0 or a link code.
std::int16_t getConfiguration(MeterLinkSession& link, ConfigRecord& record, std::int16_t setup);
// "PM memory" with record's rawBlock. 0, or MSG_COMM_FAILED (-999) for any failure.
std::int16_t sendConfiguration(MeterLinkSession& link, const ConfigRecord& record,
                               std::int16_t memory);

// The setup chosen last in either setup dialog: 0..7 to read, 1..7 to send into.
extern std::int16_t setupNumber;

// CMD_GET_CONFIG: first call opens GET_CONFIG_DIAG; the dialog's OK calls it again,
// which takes the choice, asks about unsaved data and goes on with DO_GET_CONFIG.
void getConfigCommand(MAIN_WIN& mainWindow);
// DO_GET_CONFIG: setup setupNumber from the meter into a new setup window.
void doGetConfig(MAIN_WIN& mainWindow);
// DO_OPEN_CONFIG: the .47c file at mainWindow.dataFilePath (named dataFileName, which
// becomes upper case) into a new setup window. On any failure no setup window remains.
void doOpenConfig(MAIN_WIN& mainWindow);
// CMD_SEND_CONFIG: first call opens SEND_CONFIG_DIAG; its OK sends the shown setup.
// Does nothing while no setup is shown.
void sendConfigCommand(MAIN_WIN& mainWindow);
