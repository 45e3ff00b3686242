// The trend cases of MAIN_WIN's dispatcher, and the main loop's trend pass.
#include "app/trend_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/connection.h"
#include "app/main_win.h"
#include "app/status_line.h"
#include "dos/file.h"
#include "dos/runtime.h"
#include "formats/data_file.h"
#include "formats/trend_file.h"
#include "kit/display.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "meter/meter_link.h"
#include "views/codes.h"
#include "views/message_window.h"
#include "views/trend_window.h"

using namespace kit;

namespace {

const char* const OVERWRITE_TEXT =
    "Displayed data has not been saved to a file yet. Do you want to "
    "save to a file before overwriting it?";

bool textDisplay() {
    const Display* d = kit::display();
    return d != nullptr && d->displayIsText != 0;
}

TrendWindow* newTrendWindow() {
    return new TrendWindow(textDisplay() ? "ql470dos.dat~TREND_WIN_TEXT"
                                         : "ql470dos.dat~TREND_WIN");
}

bool trendShown(MAIN_WIN& w) {
    return w.trendWindow != nullptr && w.hasChild(w.trendWindow);
}

void dropTrendWindow(MAIN_WIN& w) {
    if (w.hasChild(w.trendWindow)) {
        w.removeObject(w.trendWindow);
    }
    delete w.trendWindow;
    w.trendWindow = nullptr;
}

// Reads the trend header of the file at dataFilePath into a new trend window and
// shows it in mode (held by file when given); false (with the message shown) when
// it cannot.
bool showTrendFile(MAIN_WIN& w, std::int16_t mode, int handle,
                   std::unique_ptr<TrendFile> file = nullptr) {
    std::int16_t r = w.trendWindow->readTrendHeader(handle);
    if (r != 0) {
        showErrorMessage(MSG_READ_ERROR, w.dataFileName);
        if (r != FILE_READ_FAILED) {
            dos::close(handle);
        }
        dropTrendWindow(w);
        return false;
    }
    dos::close(handle);
    w.addObject(w.trendWindow);
    if (w.trendWindow->setupTrend(mode, w.dataFilePath, file.release()) != 0) {
        showErrorMessage(MSG_READ_ERROR, w.dataFileName);
        dropTrendWindow(w);
        menuStateNoData(w);
        return false;
    }
    // Current now that its list has rows, so the keys reach the list.
    w.addObject(w.trendWindow);
    return true;
}

// Far more than the receive buffer and the system's buffering behind the port hold.
constexpr std::size_t START_DROP_LIMIT = 64 * 1024;

// Drops the readings that wait in the receive buffer as a recording starts: the meter
// sent them before, and they would be stamped with the start's time. They go line by
// line, so that the line in flight goes whole rather than leaving its end to be recorded,
// and the line errors they latched are cleared, so that none drops the first line
// recorded. Once the backlog is read, a meter paced by the wire leaves a gap after each
// line; input that never pauses is followed no further than the limit.
void dropWaitingReadings() {
    std::size_t dropped = 0;
    while (dropped <= START_DROP_LIMIT && theMeterLink().dataWaiting() > 0) {
        char line[TREND_LINE_BUFFER];
        std::int16_t r = theMeterLink().readReadingLine(line, TREND_LINE_BUFFER);
        if (r >= LINK_BREAK && r <= LINK_OVERRUN) {
            theMeterLink().clearLineStatus();
        } else if (r != 0) {
            break;
        }
        dropped += std::strlen(line) + 2;
    }
}

} // namespace

void printShownTrend(MAIN_WIN& w) {
    if (trendShown(w)) {
        w.trendWindow->printTrend(0);
    }
}

void trendStartCommand(MAIN_WIN& w) {
    if (w.savedFlag == 0 && w.askSaveChanges("Save As", OVERWRITE_TEXT) == 0) {
        return;
    }
    w.handleEvent(KitEvent(DO_TREND_START, 0));
}

void doTrendStart(MAIN_WIN& w) {
    if (w.connected == 0) {
        if (w.askYesNoCancel("Trend", "Do you want to continue with AutoConnect ?", 0) !=
            ANSWER_YES) {
            return;
        }
        ensureConnected(w);
        if (w.connected == 0) {
            return;
        }
    }
    w.closeDataWindow();
    w.setTitleName("(Untitled)");
    std::snprintf(w.dataFileName, sizeof w.dataFileName, "%s", "trend.tmp");
    if (trendTempPath[0] == '\0' || std::strlen(trendTempPath) >= sizeof w.dataFilePath) {
        // A start directory too deep for the path fields: never a cut path.
        showErrorMessage(MSG_CANNOT_ACCESS, w.dataFileName);
        return;
    }
    std::memcpy(w.dataFilePath, trendTempPath, std::strlen(trendTempPath) + 1);
    // One recording to a trend.tmp: its lock is taken before the file is emptied
    // and held until the recording is saved or closed.
    auto recording = std::make_unique<TrendFile>();
    int opened = recording->open(w.dataFilePath, true);
    if (opened == TrendFile::LOCKED) {
        showErrorMessage(MSG_CANNOT_ACCESS, w.dataFileName);
        return;
    }
    if (opened != 0) {
        recording.reset(); // creating it tells why
    }
    int handle = w.createDataFile();
    if (handle < 0) {
        return;
    }
    SectionHeader header;
    header.kind = SECTION_TREND;
    header.version = 1;
    header.revision = 0;
    header.length = 0;
    header.extraLength = TREND_TIMES_BYTES;
    header.extra = new unsigned char[TREND_TIMES_BYTES]();
    if (writeSectionHeader(header, handle) != 0) {
        if (errno == ENOSPC) {
            showErrorMessage(MSG_DISK_FULL, w.dataFileName);
            dos::unlink(w.dataFilePath);
        } else {
            showErrorMessage(MSG_WRITE_ERROR, w.dataFileName);
        }
        return;
    }
    dos::close(handle);
    w.trendWindow = newTrendWindow();
    handle = w.openDataFile();
    if (handle < 0) {
        dropTrendWindow(w);
        return;
    }
    if (!showTrendFile(w, 1, handle, std::move(recording))) {
        return;
    }
    dropWaitingReadings();
    w.savedFlag = 0;
    w.trendRunning = 1;
    titleFontOn350Lines(*w.trendWindow);
    showStatus(w, STATUS_TREND_RUNNING);
    menuStateTrendRunning(w);
    w.handleEvent(KitEvent(EV_REDISPLAY, 0));
}

void trendStopCommand(MAIN_WIN& w) {
    if (w.trendRunning == 0 || !trendShown(w)) {
        return;
    }
    showStatus(w, STATUS_CONNECTED);
    w.trendWindow->stopTrend();
    w.trendRunning = 0;
    menuStateTrendShown(w);
    w.setTitleName("(Untitled)");
    w.savedFlag = 0;
    w.handleEvent(KitEvent(EV_REDISPLAY, 0));
}

void doOpenTrend(MAIN_WIN& w) {
    w.closeDataWindow();
    w.setTitleName("(Untitled)");
    int handle = w.openDataFile();
    if (handle < 0) {
        menuStateNoData(w);
        return;
    }
    w.trendWindow = newTrendWindow();
    if (!showTrendFile(w, 0, handle)) {
        menuStateNoData(w);
        return;
    }
    dos::strupr(w.dataFileName);
    w.setTitleName(w.dataFileName);
    titleFontOn350Lines(*w.trendWindow);
    showConnectionStatus(w);
    menuStateTrendShown(w);
}

std::int16_t recordTrendLine(TrendWindow& window, char* line) {
    TrendFile* file = window.trendFile();
    char stamp[TREND_STAMP_SIZE];
    formatTrendTime(trendNow(), "%X", stamp);
    const bool stored = file != nullptr && file->appendLine(stamp, line);
    window.lineAppended(stored);
    return stored ? 1 : 0;
}

std::int16_t pollTrendSample(MeterLinkSession& link, TrendWindow& window) {
    std::int16_t waiting = link.dataWaiting();
    if (waiting == 0) {
        return 0;
    }
    if (waiting == LINK_FAILED) {
        // The port is gone (hung up, or the adapter pulled): no line comes again.
        // What was recorded is kept and counted, as after a failed write.
        if (WindowManager* wm = kit::windowManager()) {
            wm->handleEvent(KitEvent(CMD_TREND_STOP, 0));
        }
        char argument[8];
        std::snprintf(argument, sizeof argument, "%d", waiting);
        showErrorMessage(MSG_COMM_FAILED, argument);
        return MSG_COMM_FAILED;
    }
    char buffer[TREND_LINE_BUFFER];
    std::int16_t r = link.readReadingLine(buffer, TREND_LINE_BUFFER);
    if (r != 0) {
        // The line read with a line error is dropped. The port latches the error
        // until it is reopened: clear it, or every later line would be dropped too.
        if (r >= LINK_BREAK && r <= LINK_OVERRUN) {
            link.clearLineStatus();
        }
        return LINK_FAILED;
    }
    if (recordTrendLine(window, buffer) == 1) {
        return 1;
    }
    if (WindowManager* wm = kit::windowManager()) {
        wm->handleEvent(KitEvent(CMD_TREND_STOP, 0));
    }
    showErrorMessage(MSG_TREND_DISK_ERROR, buffer);
    return MSG_TREND_DISK_ERROR;
}

void trendPass(MAIN_WIN& w) {
    if (w.trendRunning == 0 || !trendShown(w)) {
        return;
    }
    w.trendWindow->updateTrendClock();
    if (pollTrendSample(theMeterLink(), *w.trendWindow) == MSG_COMM_FAILED) {
        // A link failure as elsewhere: the next command that needs the meter connects anew.
        showStatus(w, STATUS_NO_CONNECTION);
        w.connected = 0;
        return;
    }
    // While characters wait the notification stays set, so the loop's event poll does
    // not wait; once none waits it is taken back and the poll waits for the next byte.
    // A byte that slips in between the two is still in the receive buffer and is
    // read after the poll's short wait.
    if (theMeterLink().port() != nullptr && theMeterLink().dataWaiting() == 0) {
        serialWakeAcknowledge(theMeterLink().port());
    }
}
