/*
 * Ties a trend file to the list pane of its window and keeps the date, time and count fields in
 * step with it. setupTrend has to succeed first: it sets trendList and refuses a null trendTimes,
 * and the later methods use both unchecked. A recording then reports its lines through
 * lineAppended until stopTrend stamps the end and writes the header. trendFilePath follows the
 * file through a save, which decides whether a later save may move it.
 */
#include "views/trend_window.h"

#include <cstring>
#include <memory>

#include "formats/data_file.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "views/codes.h"
#include "views/message_window.h"

using namespace kit;

char trendTempPath[TREND_TEMP_PATH_SIZE];

namespace {

// strncpy leaves no terminator when the source fills the count, so the last byte is set by hand. A
// longer path is cut to TREND_PATH_SIZE - 1 characters, and null becomes an empty path.
void copyPath(char (&to)[TREND_PATH_SIZE], const char* from) {
    std::strncpy(to, from != nullptr ? from : "", TREND_PATH_SIZE - 1);
    to[TREND_PATH_SIZE - 1] = '\0';
}

// The last component of a DOS path, for messages.
const char* baseName(const char* path) {
    // Each separator moves the start past itself, so "C:\DATA\RUN.DAT" ends at "RUN.DAT", and a
    // path without one is returned whole. The result points into the argument and lives only as
    // long as it does.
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

void TrendWindow::removeClock() {
    // Each field is taken out of its own parent, which need not be this window, before it is
    // deleted; otherwise the parent would keep a dangling pointer. A repeated call finds no field
    // and does nothing.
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
        count->setValue(UI_BIGNUM{trendList != nullptr ? trendList->lineCount() : 0});
    }
}

std::int16_t TrendWindow::readTrendHeader(int handle) {
    return readTrendSection(*trendHeader, handle, trendTimes);
}

std::int16_t TrendWindow::setupTrend(std::int16_t isNew, const char* path, TrendFile* file) {
    // Takes ownership at once, so the early returns below also delete the caller's file.
    std::unique_ptr<TrendFile> given(file);
    copyPath(trendFilePath, path);
    auto* pane = dynamic_cast<TrendPane*>(child(TREND_PANE));
    trendList = pane != nullptr ? pane->paneList : nullptr;
    if (trendList == nullptr || trendTimes == nullptr) {
        return -1;
    }
    if (!given && isNew != 0) {
        // A recording holds its file's lock from the start.
        given = std::make_unique<TrendFile>();
        if (given->open(trendFilePath, true) != 0) {
            return -1;
        }
    }
    // The list gets either a path or an open file, never both. This must be settled before
    // release() empties given, after which the test would always choose the path.
    const char* openPath = given ? nullptr : trendFilePath;
    if (trendList->openTrendList(openPath, given.release(), TREND_LINE_BUFFER,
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

// A new trend starts now, and its stop fields and clock are left alone until stopTrend. A stored
// one shows both of its times and loses the clock.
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
    // The text is set only when it differs, so a second call within the same second leaves the
    // field untouched.
    if (shown == nullptr || std::strcmp(shown, now) != 0) {
        clock->handleRequest(REQ_SET_TEXT, now);
    }
}

// A line that was not stored leaves the count as it is, but the list is told of it all the same.
void TrendWindow::lineAppended(bool stored) {
    if (stored) {
        showCount();
    }
    trendList->handleEvent(KitEvent(TREND_LINE_ADDED));
}

void TrendWindow::stopTrend() {
    char text[TREND_STAMP_SIZE];
    trendTimes->stopTime = static_cast<std::int32_t>(trendNow());
    formatTrendTime(trendTimes->stopTime, "%x", text);
    setChildText(TREND_STOP_DATE, text);
    formatTrendTime(trendTimes->stopTime, "%X", text);
    setChildText(TREND_STOP_TIME, text);
    removeClock();
    // The stop time and the line count are both put into trendTimes before writeHeader is called
    // below.
    trendTimes->sampleCount = static_cast<std::uint32_t>(trendList->lineCount());
    TrendFile* file = trendFile();
    // No file and a failed write give the same message, and the list still receives its event
    // afterwards.
    if (file == nullptr || !file->writeHeader(*trendHeader)) {
        showErrorMessage(MSG_WRITE_ERROR, baseName(trendFilePath));
    }
    trendList->handleEvent(KitEvent(EV_BOTTOM));
}

std::int16_t TrendWindow::saveTrendFile(const char* destination) {
    const bool same = std::strcmp(trendFilePath, trendTempPath) == 0;
    const bool sameDrive = destination[0] == trendTempPath[0];
    TrendFile* file = trendFile();
    if (file == nullptr) {
        return -1;
    }
    // A move needs both the temporary file as the current one and a matching first character. With
    // the temporary file at "C:\T.TMP", a save to "C:\RUN.DAT" moves it, while "D:\RUN.DAT" does
    // not and shows the wait pointer meanwhile.
    const bool move = same && sameDrive;
    if (!move) {
        mouse(MOUSE_WAIT);
    }
    std::int16_t result = file->saveAs(destination, move);
    if (!move) {
        mouse(MOUSE_NORMAL);
    }
    // The path is read back from the file whatever the result, so the next save compares the path
    // the file really has with the temporary one.
    copyPath(trendFilePath, file->path());
    trendList->handleEvent(KitEvent(EV_TOP));
    return result;
}
