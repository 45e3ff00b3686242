// The session's end on a termination signal.
#include "app/comm_settings.h"
#include "app/connection.h"
#include "app/main_win.h"
#include "link/meter_link.h"

// As Exit, without the unsaved-data question and without touching the
// windows: the signal may come while a command waits in a loop of its own,
// and the window manager deletes every window at teardown anyway.
void MAIN_WIN::terminateSession() {
    trendRunning = 0;
    if (connected != 0) {
        closeLink();
        syncLinkWakeSource();
        connected = 0;
    }
    saveCommSettings(*this);
}
