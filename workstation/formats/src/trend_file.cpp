/*
 * Formats recorded trend lines, reads a trend section's header and prints a trend as a listing. A
 * meter line has its trailing time moved to the front, behind the workstation's stamp, before it
 * is stored. The listing is written as a head followed by the lines from a fixed offset in the
 * file, and both writers return false when the printer stream fails.
 */
#include "formats/trend_file.h"

#include <cstring>
#include <iomanip>
#include <new>
#include <string>

#include "dos/runtime.h"
#include "formats/data_file.h"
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
