// comm.cfg on disk: read from the current directory at start, written to the start
// directory at exit.
#include "app/comm_settings_file.h"
#include "app/main_win.h"
#include "dos/file.h"
#include "dos/stream.h"
#include "views/message_window.h"

#include <sstream>
#include <string>

void loadCommSettings(MAIN_WIN& mainWindow) {
    dos::ifstream in(COMM_CFG_NAME);
    if (!readCommSettings(in, mainWindow.commSettings)) {
        mainWindow.commSettings = DEFAULT_COMM_SETTINGS;
        showErrorMessageModal(MSG_COMM_CFG_READ);
    }
}

void saveCommSettings(MAIN_WIN& mainWindow) {
    // The new settings go to a file of their own first and replace comm.cfg only
    // once they are whole on the disk: a write that fails keeps the old file.
    std::string path = commCfgPath(mainWindow.startDirPath);
    bool failed = path.empty();
    if (!failed) {
        std::ostringstream text;
        writeCommSettings(text, mainWindow.commSettings);
        const std::string bytes = text.str();
        std::string temporary;
        int handle = dos::createReplacement(path.c_str(), temporary);
        failed = handle < 0;
        if (!failed) {
            dos::setmode(handle, dos::TEXT); // CR LF on the disk
            if (dos::write(handle, bytes.data(), static_cast<unsigned>(bytes.size())) !=
                static_cast<int>(bytes.size())) {
                dos::abandonReplacement(handle, temporary);
                failed = true;
            } else {
                failed = dos::finishReplacement(handle, temporary, path.c_str()) != 0;
            }
        }
    }
    if (failed) {
        showErrorMessageModal(MSG_COMM_CFG_WRITE);
    }
}
