#pragma once
// The trend window (TREND_WIN, or TREND_WIN_TEXT on a text display): shows the
// trend file that its list holds (trend.tmp while a trend records, or a saved
// .47t), its times and its count, and has the file save itself as a .47t and
// its listing printed.

#include <cstdint>

#include "dos/path.h"
#include "formats/trend_file.h"
#include "kit/window.h"
#include "views/trend_list.h"

struct SectionHeader;

// Child numbers of both window definitions.
constexpr int TREND_SAMPLE_COUNT = 81;
constexpr int TREND_CLOCK = 3;
constexpr int TREND_CLOCK_FRAME = 48; // removed together with the clock
constexpr int TREND_START_DATE = 53;
constexpr int TREND_START_TIME = 54;
constexpr int TREND_STOP_DATE = 55;
constexpr int TREND_STOP_TIME = 56;

constexpr std::size_t TREND_PATH_SIZE = 128;

// The recording's own file: the start directory + "trend.tmp"; empty when that does
// not fit. Set at start.
constexpr std::size_t TREND_TEMP_PATH_SIZE = dos::PATH_SIZE + 1 + 16;
extern char trendTempPath[TREND_TEMP_PATH_SIZE];

class TrendWindow : public kit::UIW_WINDOW {
public:
    // "ql470dos.dat~TREND_WIN" or "ql470dos.dat~TREND_WIN_TEXT".
    explicit TrendWindow(const char* windowName);
    ~TrendWindow() override;

    // The section header of an open data file standing at offset 23: 0 when it is a
    // trend's; -996 (read failed, handle closed); -988 another kind; -978 version or
    // revision; -975 length or extra length (handle open).
    std::int16_t readTrendHeader(int handle);
    // Attaches the list, the count and the times to the file at path; isNew 1 for a
    // recording that starts now, 0 for a file that is shown. file, when given, is
    // that file already open (and locked for a recording), and the list takes it.
    // 0, or -1 when the file cannot be opened.
    std::int16_t setupTrend(std::int16_t isNew, const char* path, TrendFile* file = nullptr);
    void updateTrendClock();
    void stopTrend();
    // Moves trend.tmp (same drive) or copies the shown file to destination, then
    // shows destination from line 1. 0; -1 the move failed; MSG_DISK_FULL; or the
    // copy's error number. Saving onto the shown file itself keeps it and gives 0.
    std::int16_t saveTrendFile(const char* destination);
    // The listing on LPT1, or LPT2 when printerSelect is 1; failures are shown.
    void printTrend(std::int16_t printerSelect);

    void showTrendTimes(std::int16_t isNew);
    // The recorder appended a line to the file (stored) or failed to: the count
    // and the list follow.
    void lineAppended(bool stored);
    // The file the list holds, or null before setupTrend.
    TrendFile* trendFile() const { return trendList != nullptr ? trendList->trendFile : nullptr; }

    TrendList* trendList = nullptr;
    kit::UI_WINDOW_OBJECT* sampleCountField = nullptr;
    TrendTimes* trendTimes = nullptr;
    char trendFilePath[TREND_PATH_SIZE] = {};
    SectionHeader* trendHeader = nullptr;

private:
    kit::UI_WINDOW_OBJECT* child(int number);
    void setChildText(int number, const char* text);
    void removeClock();
    void showCount();
};
