/*
 * Builds the text of a trend recording: formatTrendLine puts a caller's stamp and the meter's own
 * clock time in front of a reading, and formatTrendTime makes stamp text from a time such as
 * trendNow's.
 */
#include "data/trend_file.h"

#include <cstring>

#include "dos/runtime.h"

namespace {

std::function<std::time_t()>& clockSource() {
    static std::function<std::time_t()> source;
    return source;
}

} // namespace

// A line ending in " 12:34:56" has colons at n-6 and n-3; those 9 characters move to tail with two
// spaces, so tail needs 12 bytes.
std::size_t splitMeterTime(char* line, char* tail) {
    tail[0] = '\0';
    std::size_t n = std::strlen(line);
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

// Cuts line in place. Output that does not fit is dropped from the end, and outSize must be at
// least 1.
std::size_t formatTrendLine(const char* stamp, char* line, char* out, std::size_t outSize) {
    char tail[12];
    splitMeterTime(line, tail);
    std::size_t k = 0;
    auto put = [&](const char* s) {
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
    if (clockSource()) {
        return clockSource()();
    }
    return std::time(nullptr);
}

void setTrendClockForTests(std::function<std::time_t()> source) {
    clockSource() = std::move(source);
}

void formatTrendTime(std::time_t t, const char* format, char (&out)[TREND_STAMP_SIZE]) {
    std::tm local{};
    out[0] = '\0';
    if (localtime_r(&t, &local) == nullptr ||
        dos::strftime(out, sizeof out, format, &local) == 0) {
        out[0] = '\0';
    }
}
