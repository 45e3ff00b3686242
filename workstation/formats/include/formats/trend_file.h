#pragma once
// The trend file (trend.tmp and .47t): its times record and the text of one
// recorded line. The identity block and section header in front of the lines
// are the data-file layer's.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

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

// A trend file as a trend window holds it: trend.tmp while it records, or a shown
// .47t. The open handle, the number of lines after the header, and while a
// recording runs the lock that keeps a second program out of trend.tmp. Each
// line is appended in one write; every read is positioned (one call for what a
// list shows), so no caller's position is ever disturbed.
class TrendFile {
public:
    // open: another program holds the lock of the file.
    static constexpr int LOCKED = 1;

    TrendFile() = default;
    ~TrendFile();
    TrendFile(const TrendFile&) = delete;
    TrendFile& operator=(const TrendFile&) = delete;

    // Opens the file at path (a DOS path) for reading and appending. With lock
    // (a recording), creates it when missing and takes its lock before anything
    // else happens to it. 0; LOCKED (nothing opened or changed); -1 when it cannot
    // be opened (errno).
    int open(const char* path, bool lock);
    void close();
    bool isOpen() const { return handle_ >= 0; }
    bool locked() const { return locked_; }
    const char* path() const { return path_.c_str(); }

    // Byte offset of line 1 (TREND_DATA_OFFSET unless set).
    std::int64_t dataOffset() const { return dataOffset_; }
    void setDataOffset(std::int64_t offset) { dataOffset_ = offset; }
    // Takes in the file as it is now (rewritten through another handle since it was
    // opened): its end; the lines appended before are forgotten.
    void refresh();
    // The stored count of lines; a negative count has them counted (line ends).
    void setLineCount(std::int32_t count);
    std::int32_t lineCount() const { return lineCount_; }
    std::int64_t end() const { return end_; }

    // One reading line: stamp, blank, meter-time tail, the line and LF, in one
    // write. A byte below 0x20 in line is stored (and left in line) as a blank, so
    // the file holds one line for each counted; line is cut as splitMeterTime does.
    // true: stored and counted. false: nothing counted, and the file cut back to
    // its last whole line.
    bool appendLine(const char* stamp, char* line);
    // The same for a line already formatted, ending with its one LF.
    bool appendText(const char* text, std::size_t size);

    // The section header and its times rewritten in place (offset 23); true when written.
    bool writeHeader(const SectionHeader& header);

    // Save As: move (trend.tmp onto its own drive) or copy the file to destination,
    // which the object then holds (without a lock). 0; -1 the move failed;
    // MSG_DISK_FULL; or the copy's error number. A failure leaves the file held
    // as it was. Saving onto the held file itself keeps it and gives 0.
    std::int16_t saveAs(const char* destination, bool move);

    // Up to size bytes from offset in one read: the bytes read, -1 on failure.
    long readAt(std::int64_t offset, char* buffer, std::size_t size) const;
    // From a line start, n line ends on: the offset behind the last one passed and,
    // in passed, how many (fewer at the end of the file, which is then the offset).
    std::int64_t forward(std::int64_t from, std::int32_t n, std::int32_t& passed) const;
    // The start of the n-th line before the line that starts at from (n >= 1; from
    // may be the end); -1 when fewer than n lines lie before it.
    std::int64_t backward(std::int64_t from, std::int32_t n) const;
    // The start of the first of the newest n lines (the last lines the end holds).
    std::int64_t newest(std::int32_t n) const;
    // Up to count lines from from (a line start), one to a row of rowSize bytes
    // with its NUL: as much of each line as fits, the rest of a longer line
    // skipped. Rows past the last line are emptied. The lines read (a last line
    // without its line end counts).
    std::int32_t readLines(std::int64_t from, std::int32_t count, char* rows,
                           std::size_t rowSize) const;

private:
    int handle_ = -1;
    bool locked_ = false;
    std::string path_;
    std::int64_t dataOffset_ = TREND_DATA_OFFSET;
    std::int64_t end_ = 0;
    std::int32_t lineCount_ = 0;
    std::deque<std::int64_t> recent_; // starts of the lines appended last, oldest first
    mutable std::vector<char> block_;
};

// The lines of a trend file read as a stream from its start (the listing reads it
// so), through positioned reads of its own.
class TrendFileReader : public std::istream {
public:
    explicit TrendFileReader(const TrendFile& file);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(const TrendFile& file) : file_(file) {}

    protected:
        int_type underflow() override;
        pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios::openmode which) override;

    private:
        const TrendFile& file_;
        std::int64_t next_ = 0; // file offset behind the buffer
        char buffer_[4096] = {};
    };
    Buffer buffer_;
};
