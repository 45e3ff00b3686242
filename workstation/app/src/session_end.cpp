// The session's end on a termination signal.
#include "app/comm_settings_file.h"
#include "app/connection.h"
#include "app/main_win.h"
#include "meter/meter_link.h"
#include "views/trend_window.h"

// As Exit, without the unsaved-data question and without closing the
// windows: the signal may come while a command waits in a loop of its own,
// and the window manager deletes every window at teardown anyway.
void MAIN_WIN::terminateSession() {
    // A running recording keeps every line and gets its stop time and count.
    if (trendRunning != 0 && trendWindow != nullptr && hasChild(trendWindow)) {
        static_cast<TrendWindow*>(trendWindow)->stopTrend();
    }
    trendRunning = 0;
    if (connected != 0) {
        theMeterLink().closeLink();
        syncLinkWakeSource();
        connected = 0;
    }
    saveCommSettings(*this);
}
