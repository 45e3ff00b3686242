// Opening and creating the data file that MAIN_WIN's dataFilePath names.
#include <cerrno>

#include "app/main_win.h"
#include "app/message_window.h"
#include "data/data_file.h"
#include "dos/file.h"

// Returns the handle positioned behind the identity block, ready for the section header to be
// read. On failure the message has already been shown, so callers only test for a negative result
// and leave.
int MAIN_WIN::openDataFile() {
    int handle = dos::open(dataFilePath, dos::RDWR | dos::BINARY, dos::PERM_READ | dos::PERM_WRITE);
    if (handle < 0) {
        showErrorMessage(MSG_CANNOT_ACCESS, dataFileName);
        return MSG_CANNOT_ACCESS;
    }
    FileIdentity identity;
    initIdentity(identity);
    std::int16_t r = readIdentity(identity, handle);
    if (r != 0) {
        showErrorMessage(MSG_READ_ERROR, dataFileName);
        if (r != FILE_READ_FAILED) {
            dos::close(handle); // a failed read has closed it already
        }
        return MSG_READ_ERROR;
    }
    return handle;
}

int MAIN_WIN::createDataFile() {
    return createDataFileAt(dataFilePath);
}

// Empties a file that already exists at path. The messages name dataFileName even when path
// differs from dataFilePath.
int MAIN_WIN::createDataFileAt(const char* path) {
    int handle = dos::open(path, dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY,
                           dos::PERM_READ | dos::PERM_WRITE);
    if (handle < 0) {
        showErrorMessage(MSG_CANNOT_ACCESS, dataFileName);
        return MSG_CANNOT_ACCESS;
    }
    FileIdentity identity;
    initIdentity(identity);
    if (writeIdentity(identity, handle) != 0) {
        // errno still has to be the one from the failed write here, so nothing may come between.
        // On a full disk the incomplete file is removed; after other write errors it stays.
        if (errno == ENOSPC) {
            showErrorMessage(MSG_DISK_FULL, dataFileName);
            dos::unlink(path);
        } else {
            showErrorMessage(MSG_WRITE_ERROR, dataFileName);
        }
        return MSG_WRITE_ERROR;
    }
    return handle;
}
