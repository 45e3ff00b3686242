/*
 * Runs a trend window from opening its file to saving it. With trendTimes in place, setupTrend()
 * must succeed first, as it finds the list and opens the file there. After that recordTrendLine()
 * appends lines, stopTrend() writes the final header and saveTrendFile() moves or copies the file.
 * The stream belongs to the list but is used and replaced here, so after such work the list gets
 * an event that makes it find its place again. trendFilePath follows the file that is open.
 */
#include "views/trend_window.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "dos/file.h"
#include "dos/path.h"
#include "formats/data_file.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "utilities/utilities.h"
#include "views/codes.h"
#include "views/message_window.h"

using namespace kit;

char trendTempPath[TREND_TEMP_PATH_SIZE];

namespace {

constexpr std::ios::openmode TREND_STREAM_MODE = std::ios::in | std::ios::out | std::ios::binary;

// Null becomes an empty path, and a longer one is cut to fit with its terminator.
void copyPath(char (&to)[TREND_PATH_SIZE], const char* from) {
    std::strncpy(to, from != nullptr ? from : "", TREND_PATH_SIZE - 1);
    to[TREND_PATH_SIZE - 1] = '\0';
}

// True when both DOS paths name one existing file.
bool sameFile(const char* a, const char* b) {
    std::string ha, hb;
    // Both must exist, so a destination not yet made is not the same file. Comparing the resolved
    // names lets two spellings of one path match.
    if (dos::resolve(a, ha, dos::Lookup::Existing) != 0 ||
        dos::resolve(b, hb, dos::Lookup::Existing) != 0) {
        return false;
    }
    return ha == hb;
}

// The last component of a DOS path, for messages.
const char* baseName(const char* path) {
    // Without a separator the whole path is the name: "C:\DATA\A.TXT" gives "A.TXT", and "A.TXT"
    // stays as it is.
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            name = p + 1;
        }
    }
    return name;
}

void mouse(int state) {
    if (EventManager* em = kit::eventManager()) {
        em->setDeviceState(DEVICE_MOUSE, state);
    }
}

} // namespace

// The caller owns the result. It is returned even if the file could not be opened, so the stream's
// state has to be checked.
dos::fstream* openTrendStream(const char* path) {
    return new dos::fstream(path, TREND_STREAM_MODE);
}

TrendWindow::TrendWindow(const char* windowName) : UIW_WINDOW(windowName) {
    trendHeader = new SectionHeader();
}

TrendWindow::~TrendWindow() {
    delete trendHeader;
}

UI_WINDOW_OBJECT* TrendWindow::child(int number) {
    return static_cast<UI_WINDOW_OBJECT*>(handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
}

void TrendWindow::setChildText(int number, const char* text) {
    if (UI_WINDOW_OBJECT* field = child(number)) {
        field->handleRequest(REQ_SET_TEXT, const_cast<char*>(text));
    }
}

// Each field is taken out of its parent before it is deleted, so the parent keeps no pointer to
// it. Afterwards child() finds no clock, and updateTrendClock() and a second call here do nothing.
void TrendWindow::removeClock() {
    for (int number : {TREND_CLOCK_FRAME, TREND_CLOCK}) {
        if (UI_WINDOW_OBJECT* field = child(number)) {
            if (auto* owner = dynamic_cast<UIW_WINDOW*>(field->parent)) {
                owner->removeObject(field);
            }
            delete field;
        }
    }
}

void TrendWindow::showCount() {
    if (auto* count = dynamic_cast<UIW_BIGNUM*>(sampleCountField)) {
        count->setValue(UI_BIGNUM{trendList != nullptr ? trendList->lineCount : 0});
    }
}

// Deletes the old stream, so a reference taken to it earlier must not be used after this call.
void TrendWindow::reopenStream(const char* path) {
    delete trendList->trendStream;
    trendList->trendStream = openTrendStream(path);
}

std::int16_t TrendWindow::readTrendHeader(int handle) {
    return readTrendSection(*trendHeader, handle, trendTimes);
}

// Returns 0, or -1 when the pane, the times or the file is not available. The stored sample count
// is taken as the number of lines, which saves reading the whole file; a count above 2147483647
// turns negative in the cast and makes the list count the lines itself.
std::int16_t TrendWindow::setupTrend(std::int16_t isNew, const char* path) {
    copyPath(trendFilePath, path);
    auto* pane = dynamic_cast<TrendPane*>(child(TREND_PANE));
    trendList = pane != nullptr ? pane->paneList : nullptr;
    if (trendList == nullptr || trendTimes == nullptr) {
        return -1;
    }
    if (trendList->openTrendList(trendFilePath, nullptr, TREND_LINE_BUFFER,
                                 static_cast<std::int32_t>(trendTimes->sampleCount),
                                 TREND_DATA_OFFSET) == 0) {
        return -1;
    }
    // The pane is the window's field that takes the keys.
    addObject(pane);
    sampleCountField = child(TREND_SAMPLE_COUNT);
    showCount();
    showTrendTimes(isNew);
    return 0;
}

// A new trend gets the present time as its start and keeps its clock. For a recorded one the stop
// time is shown as well and the clock is removed.
void TrendWindow::showTrendTimes(std::int16_t isNew) {
    char text[TREND_STAMP_SIZE];
    if (isNew != 0) {
        trendTimes->startTime = static_cast<std::int32_t>(trendNow());
    }
    formatTrendTime(trendTimes->startTime, "%x", text);
    setChildText(TREND_START_DATE, text);
    formatTrendTime(trendTimes->startTime, "%X", text);
    setChildText(TREND_START_TIME, text);
    if (isNew == 0) {
        formatTrendTime(trendTimes->stopTime, "%x", text);
        setChildText(TREND_STOP_DATE, text);
        formatTrendTime(trendTimes->stopTime, "%X", text);
        setChildText(TREND_STOP_TIME, text);
        removeClock();
    }
}

void TrendWindow::updateTrendClock() {
    char now[TREND_STAMP_SIZE];
    formatTrendTime(trendNow(), "%H:%M:%S", now);
    UI_WINDOW_OBJECT* clock = child(TREND_CLOCK);
    if (clock == nullptr) {
        return;
    }
    const char* shown = static_cast<const char*>(clock->handleRequest(REQ_GET_TEXT));
    // The text is set only when it differs, so calls within the same second leave the field alone.
    if (shown == nullptr || std::strcmp(shown, now) != 0) {
        clock->handleRequest(REQ_SET_TEXT, now);
    }
}

// Appends one stamped line and returns 1, or 0 when it could not be written. In both cases the
// list is told, because writing or reopening may have moved the stream away from topLine.
std::int16_t TrendWindow::recordTrendLine(char* line) {
    char stamp[TREND_STAMP_SIZE];
    formatTrendTime(trendNow(), "%X", stamp);
    char text[TREND_STAMP_SIZE + 16 + TREND_LINE_BUFFER];
    std::size_t n = formatTrendLine(stamp, line, text, sizeof text);
    dos::fstream& stream = *trendList->trendStream;
    // What the list's reads left in the stream's state is none of the recorder's.
    stream.clear();
    // The length before the write, kept so that a partly written line can be cut off again.
    const std::streampos end = stream.seekp(0, std::ios::end).tellp();
    stream.write(text, static_cast<std::streamsize>(n));
    // Brings a write error out now, before the line is counted.
    stream.flush();
    if (!stream.good()) {
        // From here on the local stream refers to a deleted object, so the code below goes through
        // trendList.
        reopenStream(trendFilePath);
        // A line that did not fit may have left its first bytes: the file ends with
        // the last whole line, so that its lines are the ones counted.
        if (end != std::streampos(-1) && trendList->trendStream->is_open()) {
            dos::chsize(trendList->trendStream->fd(), static_cast<long>(end));
        }
        trendList->handleEvent(KitEvent(TREND_LINE_ADDED));
        return 0;
    }
    // Raised before the event, since the list takes its new current line from lineCount.
    ++trendList->lineCount;
    showCount();
    trendList->handleEvent(KitEvent(TREND_LINE_ADDED));
    return 1;
}

// Stop time and sample count are set before the header is written. If writing fails, a message
// appears and the window still goes to the last line.
void TrendWindow::stopTrend() {
    char text[TREND_STAMP_SIZE];
    trendTimes->stopTime = static_cast<std::int32_t>(trendNow());
    formatTrendTime(trendTimes->stopTime, "%x", text);
    setChildText(TREND_STOP_DATE, text);
    formatTrendTime(trendTimes->stopTime, "%X", text);
    setChildText(TREND_STOP_TIME, text);
    removeClock();
    trendTimes->sampleCount = static_cast<std::uint32_t>(trendList->lineCount);
    dos::fstream& stream = *trendList->trendStream;
    stream.clear();
    stream.seekp(SECTION_HEADER_OFFSET, std::ios::beg); // flushes what the stream holds
    // The header goes through a handle of its own: a failed write closes the handle
    // it was given, which must not be the one the stream still uses.
    bool written = false;
    int handle = dos::open(trendFilePath, dos::RDWR | dos::BINARY);
    if (handle >= 0) {
        if (dos::lseek(handle, SECTION_HEADER_OFFSET, SEEK_SET) == SECTION_HEADER_OFFSET &&
            writeSectionHeader(*trendHeader, handle) == 0) {
            // The header counts as written only if the close succeeds too.
            written = dos::close(handle) == 0;
        } else if (dos::hostDescriptor(handle) >= 0) {
            dos::close(handle);
        }
    }
    stream.clear();
    stream.seekg(TREND_DATA_OFFSET, std::ios::beg);
    if (!written) {
        showErrorMessage(MSG_WRITE_ERROR, baseName(trendFilePath));
    }
    trendList->handleEvent(KitEvent(EV_BOTTOM));
}

// Returns 0 on success, -1 when the rename fails, and otherwise MSG_DISK_FULL or the error code of
// the copy. After success the window works on the destination; after failure it goes back to the
// file it had.
std::int16_t TrendWindow::saveTrendFile(const char* destination) {
    // True when the shown file is the temporary one. Only then may it be renamed away; any other
    // file is copied and stays where it was.
    const bool same = std::strcmp(trendFilePath, trendTempPath) == 0;
    // Compares just the first characters, the drive letters. 'c' against 'C' counts as different,
    // which merely leads to the copy.
    const bool sameDrive = destination[0] == trendTempPath[0];
    dos::fstream& stream = *trendList->trendStream;
    if (sameFile(destination, trendFilePath)) {
        // Saving the shown file onto itself: it is already there, keep it whole.
        stream.clear();
        stream.flush();
        trendList->handleEvent(KitEvent(EV_TOP));
        return 0;
    }
    stream.clear();
    stream.seekp(0, std::ios::end);
    // Closed before the file is renamed or copied. Each outcome below opens a stream again, as the
    // list goes on using it.
    stream.close();
    std::int16_t result = 0;
    if (same && sameDrive) {
        dos::remove(destination);
        if (dos::rename(trendTempPath, destination) == 0) {
            stream.open(destination, TREND_STREAM_MODE);
            copyPath(trendFilePath, destination);
        } else {
            stream.open(trendTempPath, TREND_STREAM_MODE);
            result = -1;
        }
    } else {
        // The copy is made beside the destination and replaces it only when whole,
        // so a copy that fails keeps a file that was there.
        const std::string fresh = newFileBeside(destination);
        mouse(MOUSE_WAIT);
        std::int16_t copied = fileCopy(trendFilePath, fresh.c_str());
        mouse(MOUSE_NORMAL);
        if (copied == 0 && dos::replace(fresh.c_str(), destination) != 0) {
            // Must not be 0 after a failed replace, or the test below would take the save as done;
            // EACCES stands in when errno holds nothing.
            copied = static_cast<std::int16_t>(errno != 0 ? errno : EACCES);
        }
        if (copied != 0) {
            dos::remove(fresh.c_str());
            stream.open(trendFilePath, TREND_STREAM_MODE);
            result = copied == ENOSPC ? MSG_DISK_FULL : copied;
        } else {
            reopenStream(destination);
            copyPath(trendFilePath, destination);
        }
    }
    trendList->handleEvent(KitEvent(EV_TOP));
    return result;
}
