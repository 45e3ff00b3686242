// comm.cfg on disk: read from the current directory at start, written to the start
// directory at exit.
#include "app/comm_settings.h"
#include "app/main_win.h"
#include "app/message_window.h"
#include "dos/stream.h"

void loadCommSettings(MAIN_WIN& mainWindow) {
    dos::ifstream in("comm.cfg");
    if (!readCommSettings(in, mainWindow.commSettings)) {
        mainWindow.commSettings = CommSettings{0, 1200, 0};
        showErrorMessageModal(MSG_COMM_CFG_READ);
    }
}

void saveCommSettings(MAIN_WIN& mainWindow) {
    std::string path = commCfgPath(mainWindow.startDirPath);
    bool failed = path.empty();
    if (!failed) {
        dos::ofstream out(path.c_str());
        writeCommSettings(out, mainWindow.commSettings);
        failed = out.fail() || out.bad();
        // The bytes reach the disk only now: a failure here counts as well.
        out.close();
        failed = failed || out.fail();
    }
    if (failed) {
        showErrorMessageModal(MSG_COMM_CFG_WRITE);
    }
}
