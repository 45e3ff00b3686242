#include "formats/trend_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <new>
#include <string>

#include "dos/file.h"
#include "dos/path.h"
#include "dos/runtime.h"
#include "formats/data_file.h"
#include "formats/message_table.h"
#include "formats/seams.h"

std::size_t splitMeterTime(char* line, char* tail) {
    tail[0] = '\0';
    std::size_t n = std::strlen(line);
    // Nine characters are taken, so a shorter line is refused before the colons are looked up.
    if (n <= 8 || line[n - 6] != ':' || line[n - 3] != ':') {
        return 0;
    }
    std::memcpy(tail, line + n - 9, 9);
    tail[9] = ' ';
    tail[10] = ' ';
    tail[11] = '\0';
    line[n - 9] = '\0';
    return 11;
}

// Joins stamp, time, reading and line end, shortening line on the way. Text that does not fit is
// dropped, the line end included; outSize must be at least 1 for the NUL.
std::size_t formatTrendLine(const char* stamp, char* line, char* out, std::size_t outSize) {
    char tail[12];
    splitMeterTime(line, tail);
    std::size_t k = 0;
    auto put = [&](const char* s) {
        // Keeps one byte free for the terminating NUL.
        for (; *s != '\0' && k + 1 < outSize; ++s) {
            out[k++] = *s;
        }
    };
    put(stamp);
    put(" ");
    put(tail);
    put(line);
    put("\n");
    out[k] = '\0';
    return k;
}

std::time_t trendNow() {
    // A clock set in the seams replaces the system time.
    if (const auto& test = formats::seams().trendClock) {
        return test();
    }
    return std::time(nullptr);
}

void formatTrendTime(std::time_t t, const char* format, char (&out)[TREND_STAMP_SIZE]) {
    std::tm local{};
    out[0] = '\0';
    // When strftime returns 0 the buffer's content is undefined, so it is emptied again.
    if (localtime_r(&t, &local) == nullptr || dos::strftime(out, sizeof out, format, &local) == 0) {
        out[0] = '\0';
    }
}

// On success times points into header.extra and owns nothing: it is valid only as long as that
// block is.
std::int16_t readTrendSection(SectionHeader& header, int handle, TrendTimes*& times) {
    std::int16_t r = readSectionHeader(header, handle);
    if (r != 0) {
        return r;
    }
    if (header.kind != SECTION_TREND) {
        return -988;
    }
    if (header.version != 1 || header.revision != 0) {
        return FILE_BAD_VERSION;
    }
    if (header.length != 0 || header.extraLength != TREND_TIMES_BYTES || header.extra == nullptr) {
        return SECTION_BAD_LENGTH;
    }
    // The extra bytes become the times record in place (the file's byte order is the PC's).
    TrendTimes stored;
    // Copied out first, because constructing the record in place overwrites the same bytes.
    std::memcpy(&stored, header.extra, sizeof stored);
    times = new (header.extra) TrendTimes(stored);
    return 0;
}

bool writeTrendListingHead(std::ostream& printer, const TrendListingHead& h) {
    printer << h.startLabel << std::setw(9) << h.startDate << ' ' << h.startAtLabel << ' '
            << h.startTime << '\n';
    if (!printer.good()) {
        return false;
    }
    printer << h.stopLabel << std::setw(9) << h.stopDate << ' ' << h.stopAtLabel << ' '
            << h.stopTime << '\n';
    if (!printer.good()) {
        return false;
    }
    printer << h.countLabel << std::setw(9) << h.count << '\n' << '\n';
    if (!printer.good()) {
        return false;
    }
    // The left alignment persists over both heading lines and is undone after the second; setw
    // covers only the next item.
    printer << std::left << std::setw(10) << h.heading1 << h.heading1Rest << '\n';
    if (!printer.good()) {
        return false;
    }
    printer << std::setw(10) << h.heading2Time << std::setw(10) << h.heading2Middle
            << h.heading2Rest << '\n'
            << std::right;
    if (!printer.good()) {
        return false;
    }
    printer << std::string(80, '-') << '\n';
    return true;
}

bool writeTrendListingLines(std::ostream& printer, std::istream& trend) {
    trend.seekg(TREND_DATA_OFFSET, std::ios::beg);
    char line[TREND_LINE_BUFFER];
    for (;;) {
        line[0] = '\0';
        trend.getline(line, sizeof line);
        // An empty line still counts its line end in gcount, so it is printed and does not end the
        // loop.
        if (trend.gcount() == 0 && !trend.good()) {
            break; // end of the file (or nothing more can be read)
        }
        if (trend.fail() && !trend.eof() && !trend.bad()) {
            trend.clear(); // a line longer than the buffer: its rest is the next listing line
        }
        printer << line << '\n';
        if (!printer.good()) {
            return false;
        }
        if (trend.eof()) {
            break; // a last line without its line end
        }
    }
    printer << '\f';
    // Forces buffered output out, so that a late printer failure shows in the result.
    printer.flush();
    return printer.good();
}

// ---- TrendFile -------------------------------------------------------------------

namespace {

// The line starts kept for the newest lines: more than any list shows.
constexpr std::size_t RECENT_LINES = 256;
// The most bytes read at once while going back over lines or counting them.
constexpr std::int64_t BLOCK_MAX = 64 * 1024;

// True when both DOS paths name one existing file.
bool sameFile(const char* a, const char* b) {
    std::string ha, hb;
    if (dos::resolve(a, ha, dos::Lookup::Existing) != 0 ||
        dos::resolve(b, hb, dos::Lookup::Existing) != 0) {
        return false;
    }
    return ha == hb;
}

// True when another program records into the file at path: it holds its lock.
bool heldByAnother(const char* path) {
    int h = dos::open(path, dos::RDONLY | dos::BINARY);
    if (h < 0) {
        return false;
    }
    const bool held = dos::lockFile(h) != 0 && errno == EACCES;
    dos::close(h);
    return held;
}

} // namespace

TrendFile::~TrendFile() {
    close();
}

int TrendFile::open(const char* path, bool lock) {
    close();
    int flags = dos::RDWR | dos::APPEND | dos::BINARY | (lock ? dos::CREAT : 0);
    int h = dos::open(path, flags, dos::PERM_READ | dos::PERM_WRITE);
    if (h < 0) {
        return -1;
    }
    if (lock && dos::lockFile(h) != 0) {
        const int e = errno;
        dos::close(h);
        if (e == EACCES) {
            return LOCKED;
        }
        // A file system that keeps no locks still records: only a held lock refuses.
        h = dos::open(path, flags, dos::PERM_READ | dos::PERM_WRITE);
        if (h < 0) {
            return -1;
        }
        lock = false;
    }
    handle_ = h;
    locked_ = lock;
    path_ = path;
    refresh();
    return 0;
}

void TrendFile::close() {
    if (handle_ >= 0) {
        dos::close(handle_);
    }
    handle_ = -1;
    locked_ = false;
    end_ = 0;
    recent_.clear();
}

void TrendFile::refresh() {
    recent_.clear();
    long n = handle_ >= 0 ? dos::filelength(handle_) : -1L;
    end_ = n > 0 ? n : 0;
}

void TrendFile::setLineCount(std::int32_t count) {
    if (count >= 0) {
        lineCount_ = count;
        return;
    }
    lineCount_ = 0;
    for (std::int64_t at = dataOffset_; at < end_;) {
        block_.resize(static_cast<std::size_t>(std::min(BLOCK_MAX, end_ - at)));
        long got = readAt(at, block_.data(), block_.size());
        if (got <= 0) {
            break;
        }
        lineCount_ +=
            static_cast<std::int32_t>(std::count(block_.data(), block_.data() + got, '\n'));
        at += got;
    }
}

bool TrendFile::appendLine(const char* stamp, char* line) {
    for (char* p = line; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20) {
            *p = ' ';
        }
    }
    char text[TREND_STAMP_SIZE + 16 + TREND_LINE_BUFFER];
    std::size_t n = formatTrendLine(stamp, line, text, sizeof text);
    return appendText(text, n);
}

bool TrendFile::appendText(const char* text, std::size_t size) {
    if (handle_ < 0) {
        return false;
    }
    if (dos::write(handle_, text, static_cast<unsigned>(size)) != static_cast<int>(size)) {
        // A line that did not fit may have left its first bytes: the file ends with
        // the last whole line, so that its lines are the ones counted.
        const int e = errno;
        dos::chsize(handle_, static_cast<long>(end_));
        errno = e;
        return false;
    }
    recent_.push_back(end_);
    if (recent_.size() > RECENT_LINES) {
        recent_.pop_front();
    }
    end_ += static_cast<std::int64_t>(size);
    ++lineCount_;
    return true;
}

bool TrendFile::writeHeader(const SectionHeader& header) {
    // Through a handle of its own: this one appends, and a failed write closes the
    // handle it was given.
    int h = dos::open(path_.c_str(), dos::RDWR | dos::BINARY);
    if (h < 0) {
        return false;
    }
    if (dos::lseek(h, SECTION_HEADER_OFFSET, SEEK_SET) == SECTION_HEADER_OFFSET &&
        writeSectionHeader(const_cast<SectionHeader&>(header), h) == 0) {
        return dos::close(h) == 0;
    }
    if (dos::hostDescriptor(h) >= 0) {
        dos::close(h);
    }
    return false;
}

std::int16_t TrendFile::saveAs(const char* destination, bool move) {
    if (sameFile(destination, path_.c_str())) {
        return 0; // it is already there: kept whole
    }
    if (heldByAnother(destination)) {
        // Another program's running recording is never replaced under it.
        errno = EACCES;
        return move ? std::int16_t{-1} : std::int16_t{EACCES};
    }
    // Neither ever removes the file that was there before the new one is in place.
    if (move) {
        if (dos::moveFile(path_.c_str(), destination) != 0) {
            return -1;
        }
    } else if (dos::copyFile(path_.c_str(), destination) != 0) {
        return static_cast<std::int16_t>(errno == ENOSPC ? MSG_DISK_FULL : errno);
    }
    const std::int32_t lines = lineCount_;
    const std::string saved = destination;
    close();
    if (open(saved.c_str(), false) != 0) {
        path_ = saved;
    }
    lineCount_ = lines;
    return 0;
}

long TrendFile::readAt(std::int64_t offset, char* buffer, std::size_t size) const {
    if (handle_ < 0) {
        return -1;
    }
    return dos::readAt(handle_, buffer, static_cast<unsigned>(size), static_cast<long>(offset));
}

std::int64_t TrendFile::forward(std::int64_t from, std::int32_t n, std::int32_t& passed) const {
    passed = 0;
    std::int64_t at = from;
    std::int64_t want = static_cast<std::int64_t>(n) * TREND_LINE_BUFFER;
    while (passed < n && at < end_) {
        block_.resize(static_cast<std::size_t>(std::min({want, BLOCK_MAX, end_ - at})));
        long got = readAt(at, block_.data(), block_.size());
        if (got <= 0) {
            break;
        }
        for (long i = 0; i < got; ++i) {
            if (block_[static_cast<std::size_t>(i)] == '\n' && ++passed == n) {
                return at + i + 1;
            }
        }
        at += got;
        want = std::min(want * 2, BLOCK_MAX);
    }
    return end_;
}

std::int64_t TrendFile::backward(std::int64_t from, std::int32_t n) const {
    if (from < dataOffset_ || n <= 0) {
        return -1;
    }
    // The n-th line before from starts just behind the (n + 1)-th line end before
    // it, or at dataOffset when exactly n line ends lie before it. Lines may be of
    // any length: the reads back start at n x TREND_LINE_BUFFER bytes and grow, up
    // to a block, until enough line ends are found or line 1 is reached.
    std::int64_t want = static_cast<std::int64_t>(n) * TREND_LINE_BUFFER;
    std::int64_t low = from; // [low, from) has been looked at
    std::int32_t found = 0;
    while (low > dataOffset_) {
        std::int64_t size = std::min({want, BLOCK_MAX, low - dataOffset_});
        block_.resize(static_cast<std::size_t>(size));
        if (readAt(low - size, block_.data(), block_.size()) != size) {
            return -1;
        }
        for (std::int64_t i = size - 1; i >= 0; --i) {
            if (block_[static_cast<std::size_t>(i)] == '\n' && ++found == n + 1) {
                return low - size + i + 1;
            }
        }
        low -= size;
        want = std::min(want * 2, BLOCK_MAX);
    }
    return found == n ? dataOffset_ : -1;
}

std::int64_t TrendFile::newest(std::int32_t n) const {
    if (n <= 0) {
        return end_;
    }
    if (static_cast<std::size_t>(n) <= recent_.size()) {
        return recent_[recent_.size() - static_cast<std::size_t>(n)];
    }
    return backward(end_, n);
}

std::int32_t TrendFile::readLines(std::int64_t from, std::int32_t count, char* rows,
                                  std::size_t rowSize) const {
    for (std::int32_t i = 0; i < count; ++i) {
        rows[static_cast<std::size_t>(i) * rowSize] = '\0';
    }
    if (count <= 0 || rowSize == 0 || from >= end_) {
        return 0;
    }
    // What the rows need, in one read: room for the longest line the recorder
    // stores; lines longer still take another.
    const std::int64_t perRow = std::max<std::int64_t>(static_cast<std::int64_t>(rowSize), 128);
    std::int64_t size = std::min<std::int64_t>(end_ - from, count * perRow);
    block_.resize(static_cast<std::size_t>(size));
    long got = readAt(from, block_.data(), block_.size());
    std::int64_t base = from;
    std::int32_t lines = 0;
    std::size_t i = 0;
    std::size_t k = 0;     // characters in the row being filled
    bool skipping = false; // the rest of a line longer than the row
    while (got > 0 && lines < count) {
        char* row = rows + static_cast<std::size_t>(lines) * rowSize;
        for (; i < static_cast<std::size_t>(got) && lines < count; ++i) {
            char c = block_[i];
            if (c == '\n') {
                row[k] = '\0';
                ++lines;
                k = 0;
                skipping = false;
                row = rows + static_cast<std::size_t>(lines) * rowSize;
            } else if (!skipping) {
                row[k++] = c;
                if (k == rowSize - 1) {
                    row[k] = '\0';
                    skipping = true;
                }
            }
        }
        if (lines == count) {
            break;
        }
        base += got;
        if (base >= end_) {
            if (k > 0) {
                row[k] = '\0';
                ++lines; // a last line without its line end
            }
            break;
        }
        i = 0;
        got = readAt(base, block_.data(),
                     static_cast<std::size_t>(std::min<std::int64_t>(
                         end_ - base, static_cast<std::int64_t>(block_.size()))));
    }
    return lines;
}

// ---- TrendFileReader -------------------------------------------------------------

TrendFileReader::TrendFileReader(const TrendFile& file) : std::istream(nullptr), buffer_(file) {
    rdbuf(&buffer_);
}

TrendFileReader::Buffer::int_type TrendFileReader::Buffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    long got = file_.readAt(next_, buffer_, sizeof buffer_);
    if (got <= 0) {
        setg(buffer_, buffer_, buffer_);
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + got);
    next_ += got;
    return traits_type::to_int_type(*gptr());
}

TrendFileReader::Buffer::pos_type
TrendFileReader::Buffer::seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) {
    std::int64_t now = next_ - (egptr() - gptr());
    std::int64_t to = dir == std::ios::beg   ? off
                      : dir == std::ios::cur ? now + off
                                             : file_.end() + off;
    return seekpos(pos_type(to), which);
}

TrendFileReader::Buffer::pos_type TrendFileReader::Buffer::seekpos(pos_type pos,
                                                                   std::ios::openmode) {
    if (static_cast<std::int64_t>(pos) < 0) {
        return pos_type(off_type(-1));
    }
    next_ = static_cast<std::int64_t>(pos);
    setg(buffer_, buffer_, buffer_);
    return pos;
}
