#pragma once
// The trend file (trend.tmp and .47t): its times record and the text of one
// recorded line. The identity block and section header in front of the lines
// are the data-file layer's.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>

// The 12-byte extra part of a trend's section header, as stored (little-endian).
struct TrendTimes {
    std::int32_t startTime;   // time value of the start, 0 until the recording stops
    std::int32_t stopTime;    // time value of the stop
    std::uint32_t sampleCount; // lines recorded
};
static_assert(sizeof(TrendTimes) == 12, "TrendTimes is stored as 12 packed bytes");

constexpr std::int16_t TREND_TIMES_BYTES = 12;
constexpr std::int16_t TREND_DATA_OFFSET = 47;   // first line: identity 23 + header 12 + times 12
constexpr std::int16_t TREND_LINE_BUFFER = 100;  // a meter line and its NUL; a list row's buffer
constexpr std::size_t TREND_STAMP_SIZE = 10;     // "%X", "%x": 8 characters and the NUL

// Splits the meter-time tail off a meter line: when the line is longer than 8
// characters and its 6th-last and 3rd-last characters are ':', its last 9
// characters followed by two blanks go to tail (at least 12 bytes) and line is
// cut before them; otherwise tail is empty. Returns the tail's length.
std::size_t splitMeterTime(char* line, char* tail);

// The whole stored text of one line: stamp, blank, tail, line, LF. line is cut as
// splitMeterTime does.
std::size_t formatTrendLine(const char* stamp, char* line, char* out, std::size_t outSize);

// The PC's clock as C time values; the zone of their local form is the C
// library's (TZ). Tests replace the source; an empty function restores time().
std::time_t trendNow();
void setTrendClockForTests(std::function<std::time_t()> source);

// strftime of the local time of t into a 10-byte buffer ("%x", "%X", "%H:%M:%S").
void formatTrendTime(std::time_t t, const char* format, char (&out)[TREND_STAMP_SIZE]);
