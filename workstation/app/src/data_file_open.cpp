// Opening and creating the data file that MAIN_WIN's dataFilePath names, with the
// message that tells of a failure.
#include "app/main_win.h"
#include "formats/data_file.h"
#include "views/message_window.h"

int MAIN_WIN::openDataFile() {
    int handle = openDataFileAt(dataFilePath);
    if (handle < 0) {
        showErrorMessage(static_cast<std::int16_t>(handle), dataFileName);
    }
    return handle;
}

int MAIN_WIN::createDataFile() {
    int handle = createDataFileAt(dataFilePath);
    if (handle < 0) {
        showErrorMessage(static_cast<std::int16_t>(handle), dataFileName);
        // A full disk is told as such, and is a failed write all the same.
        return handle == MSG_DISK_FULL ? MSG_WRITE_ERROR : handle;
    }
    return handle;
}
