#pragma once
// The trend commands of MAIN_WIN's dispatcher and the main loop's trend pass.

#include <cstdint>

class MAIN_WIN;
class MeterLinkSession;
class TrendWindow;

// CMD_PRINT's trend part: the listing of the shown trend on LPT1.
void printShownTrend(MAIN_WIN& mainWindow);
// CMD_TREND_START: the unsaved-data question, then DO_TREND_START.
void trendStartCommand(MAIN_WIN& mainWindow);
// DO_TREND_START: a new recording into trend.tmp, shown in a new trend window.
void doTrendStart(MAIN_WIN& mainWindow);
// CMD_TREND_STOP: ends the running recording; the trend stays shown. Nothing
// happens while no recording runs.
void trendStopCommand(MAIN_WIN& mainWindow);
// DO_OPEN_TREND: shows the .47t file at mainWindow.dataFilePath (named
// dataFileName), replacing the shown data.
void doOpenTrend(MAIN_WIN& mainWindow);

// The longest the main loop's poll waits while a trend runs and nothing arrives:
// the trend clock changes once a second, so it is shown within a quarter of one.
inline constexpr int TREND_POLL_WAIT_MS = 250;

// The recorder: at most one reading line from link into window's file. 1 a line was
// recorded; 0 or LINK_FAILED nothing was read (a line read with a line error is
// dropped: LINK_FAILED); MSG_TREND_DISK_ERROR the recording was stopped after a
// failed write; MSG_COMM_FAILED it was stopped because the link failed (the port
// hung up), with the message shown.
std::int16_t pollTrendSample(MeterLinkSession& link, TrendWindow& window);
// One line into window's file, stamped with the PC's time, and the window told:
// 1 recorded; 0 the write failed (nothing counted, the file ends with its last
// whole line).
std::int16_t recordTrendLine(TrendWindow& window, char* line);

// One pass of the main loop while trendRunning is set: the clock, then at most
// one reading line; a link that failed ends the recording and marks the meter as
// not connected. The link's receive notification is taken back only once no
// received character waits, so the loop's wait ends as soon as more arrives and
// does not wait while a line is pending.
void trendPass(MAIN_WIN& mainWindow);
