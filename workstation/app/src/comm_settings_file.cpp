// comm.cfg on disk: read from the current directory at start, written to the start
// directory at exit.
#include "app/comm_settings_file.h"
#include "app/main_win.h"
#include "dos/file.h"
#include "dos/stream.h"
#include "views/message_window.h"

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
    std::string temp = commCfgPath(mainWindow.startDirPath, COMM_CFG_TEMP_NAME);
    bool failed = path.empty() || temp.empty();
    if (!failed) {
        dos::ofstream out(temp.c_str());
        writeCommSettings(out, mainWindow.commSettings);
        out.flush();
        failed = out.fail() || out.bad() || dos::commit(out.fd()) != 0;
        out.close();
        failed = failed || out.fail();
        failed = failed || dos::replace(temp.c_str(), path.c_str()) != 0;
        if (failed) {
            dos::remove(temp.c_str());
        }
    }
    if (failed) {
        showErrorMessageModal(MSG_COMM_CFG_WRITE);
    }
}
