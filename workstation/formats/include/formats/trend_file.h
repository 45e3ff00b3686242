#pragma once
// The trend file (trend.tmp and .47t): its times record and the text of one
// recorded line. The identity block and section header in front of the lines
// are the data-file layer's.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <ostream>

struct SectionHeader;

// The 12-byte extra part of a trend's section header, as stored (little-endian).
struct TrendTimes {
    std::int32_t startTime;    // time value of the start, 0 until the recording stops
    std::int32_t stopTime;     // time value of the stop
    std::uint32_t sampleCount; // lines recorded
};
static_assert(sizeof(TrendTimes) == 12, "TrendTimes is stored as 12 packed bytes");

constexpr std::int16_t TREND_TIMES_BYTES = 12;
constexpr std::int16_t TREND_DATA_OFFSET = 47;  // first line: identity 23 + header 12 + times 12
constexpr std::int16_t TREND_LINE_BUFFER = 100; // a meter line and its NUL; a list row's buffer
constexpr std::size_t TREND_STAMP_SIZE = 10;    // "%X", "%x": 8 characters and the NUL

// The section header of an open data file standing at offset 23: 0 when it is a
// trend's, its extra part then holding the times record that times points at; -996
// (read failed, handle closed); -988 another kind; -978 version or revision; -975
// length or extra length (handle open).
std::int16_t readTrendSection(SectionHeader& header, int handle, TrendTimes*& times);

// The texts of the listing's head: labels and values as the trend window shows them.
struct TrendListingHead {
    const char* startLabel;
    const char* startDate;
    const char* startAtLabel;
    const char* startTime;
    const char* stopLabel;
    const char* stopDate;
    const char* stopAtLabel;
    const char* stopTime;
    const char* countLabel;
    const char* count;
    const char* heading1; // first heading line: time column, then the reading
    const char* heading1Rest;
    const char* heading2Time; // second heading line, three columns
    const char* heading2Middle;
    const char* heading2Rest;
};
// The listing's head lines, the headings and the rule: false at the first line the
// printer did not take.
bool writeTrendListingHead(std::ostream& printer, const TrendListingHead& head);
// Every recorded line of trend from the first (a line longer than the buffer goes on
// in the next listing line), then a form feed: false when the printer failed.
bool writeTrendListingLines(std::ostream& printer, std::istream& trend);

// Splits the meter-time tail off a meter line: when the line is longer than 8
// characters and its 6th-last and 3rd-last characters are ':', its last 9
// characters followed by two blanks go to tail (at least 12 bytes) and line is
// cut before them; otherwise tail is empty. Returns the tail's length.
std::size_t splitMeterTime(char* line, char* tail);

// The whole stored text of one line: stamp, blank, tail, line, LF. line is cut as
// splitMeterTime does.
std::size_t formatTrendLine(const char* stamp, char* line, char* out, std::size_t outSize);

// The PC's clock as C time values (or formats::seams().trendClock's); the zone of
// their local form is the C library's (TZ).
std::time_t trendNow();

// strftime of the local time of t into a 10-byte buffer ("%x", "%X", "%H:%M:%S").
void formatTrendTime(std::time_t t, const char* format, char (&out)[TREND_STAMP_SIZE]);
