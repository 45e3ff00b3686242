/*
 * Turns a numeric message code and an optional argument into the text shown to the user. The table
 * pairs codes with fixed texts, and the formatter searches it from the top, puts the argument in
 * place of the text's "%s", and cuts the result to a maximum length. An unknown code gives an
 * empty string rather than an error.
 */
#include "formats/message_table.h"

#include <cstring>

// No row holds more than one "%s", which is as many as formatMessage replaces; a second would come
// out literally.
const MessageRow messageTable[MESSAGE_TABLE_ROWS] = {
    {MSG_CONFIG_SENT, "Configuration has been sent successfully."},
    {MSG_COMM_FAILED, "Communication problems. Check communication settings and cable."},
    {MSG_COMM_ERROR_CODE, "Communication problems. Error code: %s"},
    {MSG_CANNOT_ACCESS, "Can't access file %s, make sure the path is correct."},
    {MSG_READ_ERROR, "Read error encountered while trying to read file %s."},
    {MSG_WRITE_ERROR, "Write error encountered while trying to write to file %s.  Make sure "
                      "there is enough space on the disk."},
    {MSG_NOT_VALID_PATH, "%s is not a valid file or directory."},
    {MSG_BAD_EXTENSION, "Invalid File extension."},
    {MSG_EXTENSION_TOO_LONG, "The file extension for file %s is too long."},
    {MSG_NAME_TOO_LONG, "The file name %s is too long."},
    {MSG_NOT_TREND_FILE, "The file %s is not a valid .47t file."},
    {MSG_NOT_PICTURE_FILE, "The file %s is not a valid .47s file."},
    {MSG_NOT_CONFIG_FILE, "The file %s is not a valid .47c file."},
    {MSG_DISK_PROTECTED,
     "Error writing to the disk in drive %s.  Make sure it is not write protected."},
    {MSG_DISK_FULL, "Not enough disk space to save file %s."},
    {MSG_COMM_CFG_WRITE, "Error writing to the comm.cfg file.  Default communication settings "
                         "will be used when the program startup next time."},
    {MSG_COMM_CFG_READ, "Error reading from the comm.cfg file.  Default communication "
                        "setttings will be used."},
    {MSG_BAD_PICTURE, "Invalid picture data"},
    {MSG_TREND_DISK_ERROR, "Disk error occurred while processing:\n%s\n\nTrend has been stopped."},
    {MSG_PRINTER_ERROR, "Printer error detected.\nCheck the printer and try again."},
};

std::string formatMessage(std::int16_t code, const char* argument) {
    // Stays null when no row matches, which is how an unknown code is told from a found one.
    const char* text = nullptr;
    for (const MessageRow& row : messageTable) {
        if (row.code == code) {
            text = row.text;
            break;
        }
    }
    std::string out;
    if (text == nullptr) {
        return out;
    }
    const char* mark = std::strstr(text, "%s");
    if (mark == nullptr) {
        out = text;
    } else {
        // Copies the text before the mark, so a null argument simply drops the "%s" and keeps the
        // words around it.
        out.assign(text, mark);
        if (argument != nullptr) {
            out += argument;
        }
        // The 2 steps over the "%s" itself to the rest of the text.
        out += mark + 2;
    }
    // The limit applies to the finished message, so a long argument can push the end of the text
    // out.
    if (out.size() > MESSAGE_MAX_LENGTH) {
        out.resize(MESSAGE_MAX_LENGTH);
    }
    return out;
}
