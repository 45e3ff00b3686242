#pragma once
// The workstation's own event codes: menu commands, dialog results, the
// continuation codes MAIN_WIN sends to itself, and ids of objects made in code.

#include <cstdint>

// Menu commands (and the codes dialogs send back when accepted).
constexpr std::int16_t CMD_OPEN = 10101;
constexpr std::int16_t CMD_SAVE_AS = 10103;
constexpr std::int16_t CMD_PRINT = 10104;
constexpr std::int16_t CMD_EXIT = 10105;
constexpr std::int16_t CMD_TREND_START = 10201;
constexpr std::int16_t CMD_TREND_STOP = 10202;
constexpr std::int16_t CMD_GET_PICTURE = 10301;
constexpr std::int16_t CMD_GET_CONFIG = 10401;
constexpr std::int16_t CMD_SEND_CONFIG = 10402;
constexpr std::int16_t CMD_COMM_SETTINGS = 10500;
constexpr std::int16_t CMD_HELP_CONTENTS = 10601;
constexpr std::int16_t CMD_HELP_TOPIC_FIRST = 10602;
constexpr std::int16_t CMD_HELP_TOPIC_LAST = 10609;

// Continuation codes, sent by MAIN_WIN to its own handler (never queued).
constexpr std::int16_t DO_OPEN_DIALOG = 19992;
constexpr std::int16_t DO_COMM_CONNECT = 19993;
constexpr std::int16_t DO_TREND_START = 19994;
constexpr std::int16_t DO_OPEN_TREND = 19995;
constexpr std::int16_t DO_GET_PICTURE = 19996;
constexpr std::int16_t DO_OPEN_PICTURE = 19997;
constexpr std::int16_t DO_GET_CONFIG = 19998;
constexpr std::int16_t DO_OPEN_CONFIG = 19999;

// The file selection window's events.
constexpr int FD_ACCEPT = 10001;
constexpr int FD_CANCEL = 10002;
constexpr int FD_DRIVE = 10004;
constexpr int FD_DIRECTORY = 10005;
constexpr int FD_FILE = 10006;
constexpr int FD_FILTER = 10007;
constexpr int FD_REFRESH = 10008;

// The question dialog's buttons.
constexpr std::int16_t DLG_YES = 12001;
constexpr std::int16_t DLG_NO = 12002;
constexpr std::int16_t DLG_CANCEL = 12003;

// Results of askYesNoCancel.
constexpr std::int16_t ANSWER_YES = 0;
constexpr std::int16_t ANSWER_NO = 1;
constexpr std::int16_t ANSWER_CANCEL = 2;
constexpr std::int16_t ANSWER_NONE = 4; // the dialog went away without an answer

// Communication settings dialog.
constexpr std::int16_t COMM_OK = 10511;
constexpr std::int16_t COMM_CANCEL = 10512;
constexpr std::int16_t COMM_CONNECT = 10513;
constexpr std::int16_t COMM_BAUD_1200 = 10522;
constexpr std::int16_t COMM_BAUD_19200 = 10526;
constexpr std::int16_t COMM_PARITY_NONE = 10531;
constexpr std::int16_t COMM_PARITY_EVEN = 10533;
constexpr std::int16_t COMM_PORT_COM1 = 10541;
constexpr std::int16_t COMM_PORT_COM2 = 10542;

// Object numbers in COMM_DIAG.
constexpr std::int16_t COMM_BAUD_LIST = 1;
constexpr std::int16_t COMM_PORT_LIST = 8;
constexpr std::int16_t COMM_PARITY_LIST = 11;
constexpr std::int16_t COMM_CANCEL_BUTTON = 18;
constexpr std::int16_t COMM_CONNECT_BUTTON = 19;

// Esc during the automatic search.
constexpr std::int16_t AUTO_CONNECT_STOP = 10999;

// Ids of objects the program makes itself.
constexpr std::int16_t STATUS_FIELD_ID = 3005;
constexpr std::int16_t FIELD_MESSAGE_TEXT = 4; // text field of ERROR_MSG, INFO_MSG, YES_NO_CAN_DIAG
constexpr std::int16_t MENU_BAR_NUMBER = 1;    // MAIN_WIN's menu bar

// Menu item numbers that the menu states switch.
constexpr std::int16_t ITEM_OPEN = 4;
constexpr std::int16_t ITEM_SAVE_AS = 12;
constexpr std::int16_t ITEM_PRINT = 14;
constexpr std::int16_t ITEM_TREND_START = 17;
constexpr std::int16_t ITEM_TREND_STOP = 18;
constexpr std::int16_t ITEM_GET_PICTURE = 20;
constexpr std::int16_t ITEM_GET_CONFIG = 21;
constexpr std::int16_t ITEM_COMM_SETTINGS = 22;
constexpr std::int16_t ITEM_SEND_CONFIG = 25;
