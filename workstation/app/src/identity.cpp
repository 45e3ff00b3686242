#include <cstring>

#include "app/connection.h"

namespace {

// Copies the NUL-terminated text into a field of size bytes, cut to fit.
void copyField(char* field, std::size_t size, const char* text) {
    std::size_t n = std::strlen(text);
    if (n + 1 > size) {
        n = size - 1;
    }
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// The next token of the reply as strtok finds it: separators skipped, the token
// ended in place. nullptr when none is left.
char* nextToken(char*& cursor) {
    while (*cursor == ',') {
        ++cursor;
    }
    if (*cursor == '\0') {
        return nullptr;
    }
    char* token = cursor;
    while (*cursor != '\0' && *cursor != ',') {
        ++cursor;
    }
    if (*cursor == ',') {
        *cursor++ = '\0';
    }
    return token;
}

} // namespace

void splitIdentity(char* idReply, char* model, std::size_t modelSize, char* version,
                   std::size_t versionSize, char* serial, std::size_t serialSize) {
    char* cursor = idReply;
    char* fields[3] = {};
    for (char*& f : fields) {
        f = nextToken(cursor);
        if (f == nullptr) {
            break;
        }
    }
    copyField(model, modelSize, fields[0] ? fields[0] : "");
    copyField(version, versionSize, fields[1] ? fields[1] : "");
    copyField(serial, serialSize, fields[2] ? fields[2] : "");
}
