// The link's cost against the paced simulator at 19200 baud:
// 1. fetching the picture ("QP 2", 7215 bytes): transfer time against the wire time
//    and the CPU time the process used;
// 2. receiving reading lines as the main loop does while a trend records (wait on the
//    port's wake descriptor for at most 20 ms, then read every line that waits): the
//    CPU time per 1000 lines.
// Usage: bench_picture_fetch [runs] [lines]
#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "meter/meter_link.h"

namespace {

constexpr std::int32_t kBaud = 19200;

using bench::seconds;

pid_t startMeter(const std::string& link, const std::vector<std::string>& extra) {
    return bench::startMeter(METERSIM_PATH, link, kBaud, extra);
}

void stopMeter(pid_t pid) {
    theMeterLink().closeLink();
    bench::stopMeter(pid);
}

bool connect(const std::string& link) {
    setenv("QL470_COM1", link.c_str(), 1);
    char id[30];
    if (theMeterLink().identifyMeter(0, kBaud, SERIAL_PARITY_NONE, id, 30,
                                     LINK_TRANSMIT_BUFFER_SIZE, LINK_RECEIVE_BUFFER_SIZE) != 0) {
        std::fprintf(stderr, "no meter\n");
        return false;
    }
    return true;
}

int pictures(const std::string& dir, int runs) {
    std::string link = dir + "/com1";
    pid_t pid = startMeter(link, {});
    if (pid < 0 || !connect(link)) {
        if (pid >= 0)
            stopMeter(pid);
        return 1;
    }
    const double wire = 7215.0 * 10.0 / kBaud;
    std::vector<std::uint8_t> stream(7215);
    double worstRatio = 0, worstCpu = 0;
    int rc = 0;
    for (int i = 0; i < runs; ++i) {
        double t0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        std::int16_t r = theMeterLink().fetchPicture(stream.data());
        double t1 = seconds(CLOCK_MONOTONIC), c1 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        if (r != 0) {
            std::fprintf(stderr, "fetch failed: %d\n", r);
            rc = 1;
            break;
        }
        double ratio = (t1 - t0) / wire;
        double cpu = 100.0 * (c1 - c0) / (t1 - t0);
        worstRatio = std::max(worstRatio, ratio);
        worstCpu = std::max(worstCpu, cpu);
        std::printf("picture %d: transfer %.3f s, wire %.3f s, ratio %.4f, link CPU %.4f s "
                    "(%.2f%% of a core)\n",
                    i + 1, t1 - t0, wire, ratio, c1 - c0, cpu);
    }
    if (rc == 0)
        std::printf("worst ratio %.4f (target <= 1.01), worst CPU %.2f%% of a core (target <= "
                    "1%%)\n",
                    worstRatio, worstCpu);
    stopMeter(pid);
    std::fflush(stdout);
    return rc;
}

int readingLines(const std::string& dir, int count) {
    std::string link = dir + "/com1-trend";
    // A line every 12 ms: about 80 lines a second, most of what 19200 baud carries.
    pid_t pid = startMeter(link, {"--trend", "12"});
    if (pid < 0 || !connect(link)) {
        if (pid >= 0)
            stopMeter(pid);
        return 1;
    }
    int wake = serialWakeFd(theMeterLink().port());
    char line[100];
    theMeterLink().flushLink();
    theMeterLink().readReadingLine(line, sizeof line); // the line the flush may have cut
    int lines = 0, bad = 0;
    double t0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    while (lines < count && seconds(CLOCK_MONOTONIC) - t0 < 120) {
        pollfd p{wake, POLLIN, 0};
        poll(&p, 1, 20);
        serialWakeAcknowledge(theMeterLink().port());
        while (lines < count && theMeterLink().dataWaiting() == 1) {
            if (theMeterLink().readReadingLine(line, sizeof line) != 0 || line[0] != '+')
                ++bad;
            ++lines;
        }
    }
    double t1 = seconds(CLOCK_MONOTONIC), c1 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    stopMeter(pid);
    if (lines < count || bad != 0) {
        std::fprintf(stderr, "reading lines: %d of %d, %d bad\n", lines, count, bad);
        return 1;
    }
    std::printf("reading lines: %d in %.2f s, CPU %.4f s (%.2f%% of a core), %.4f CPU-s per "
                "1000 lines\n",
                lines, t1 - t0, c1 - c0, 100.0 * (c1 - c0) / (t1 - t0), (c1 - c0) * 1000.0 / lines);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000;
    char dir[] = "/tmp/ql470-bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    int rc = pictures(dir, runs);
    if (rc == 0 && lines > 0)
        rc = readingLines(dir, lines);
    rmdir(dir);
    return rc;
}
