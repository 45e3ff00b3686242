#pragma once
// The texts of every result code that reaches the user, and their formatting.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::int16_t MSG_CONFIG_SENT = -1000;
constexpr std::int16_t MSG_COMM_FAILED = -999;
constexpr std::int16_t MSG_COMM_ERROR_CODE = -998;
constexpr std::int16_t MSG_CANNOT_ACCESS = -997;
constexpr std::int16_t MSG_READ_ERROR = -996;
constexpr std::int16_t MSG_WRITE_ERROR = -995;
constexpr std::int16_t MSG_NOT_VALID_PATH = -994;
constexpr std::int16_t MSG_BAD_EXTENSION = -993;
constexpr std::int16_t MSG_EXTENSION_TOO_LONG = -992;
constexpr std::int16_t MSG_NAME_TOO_LONG = -991;
constexpr std::int16_t MSG_NOT_TREND_FILE = -990;
constexpr std::int16_t MSG_NOT_PICTURE_FILE = -989;
constexpr std::int16_t MSG_NOT_CONFIG_FILE = -988;
constexpr std::int16_t MSG_DISK_PROTECTED = -987;
constexpr std::int16_t MSG_DISK_FULL = -986;
constexpr std::int16_t MSG_COMM_CFG_WRITE = -985;
constexpr std::int16_t MSG_COMM_CFG_READ = -984;
constexpr std::int16_t MSG_BAD_PICTURE = -983;
constexpr std::int16_t MSG_TREND_DISK_ERROR = -982;
constexpr std::int16_t MSG_PRINTER_ERROR = -981;

struct MessageRow {
    std::int16_t code;
    const char* text; // "\n" breaks lines; at most one "%s" for the argument
};

constexpr std::size_t MESSAGE_TABLE_ROWS = 20;
extern const MessageRow messageTable[MESSAGE_TABLE_ROWS]; // codes -1000 to -981, ascending

// Longest formatted message, in characters.
constexpr std::size_t MESSAGE_MAX_LENGTH = 201;

// The text of code with its "%s" replaced by argument (empty when null). The
// argument is copied as it stands, never interpreted. Cut at MESSAGE_MAX_LENGTH
// characters. A code outside the table gives an empty text.
std::string formatMessage(std::int16_t code, const char* argument);
