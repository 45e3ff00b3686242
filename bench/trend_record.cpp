// Records reading lines from the simulator through the workstation's own recorder
// and main-loop pass: 5000 lines paced at 19200 baud (one line each 12 ms, what the
// wire carries), then 5000 lines at the simulator's fastest pace (one each ms, sent
// at once). Prints lines recorded, lines lost (gaps in the readings' sequence) and
// the CPU seconds the workstation used per 1000 lines.
// Usage: bench_trend_record [lines]
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/connection.h"
#include "app/trend_commands.h"
#include "bench_support.h"
#include "bench_workstation.h"
#include "kit/memory_display.h"
#include "views/codes.h"
#include "views/trend_window.h"

namespace {

using bench::cpuSeconds;
using bench::wallSeconds;

// Lines missing from the readings' sequence: reading k carries 1.2345 + 0.01 (k mod 50).
long lost(const std::string& file, long& lines) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    lines = 0;
    long gaps = 0;
    int last = -1;
    std::istringstream s(bytes.size() > 47 ? bytes.substr(47) : "");
    std::string l;
    while (std::getline(s, l)) {
        ++lines;
        auto at = l.find_first_of("+-");
        if (at == std::string::npos)
            continue;
        int k = static_cast<int>(std::lround((std::atof(l.c_str() + at) - 1.2345) / 0.01)) % 50;
        if (last >= 0)
            gaps += ((k - last - 1) % 50 + 50) % 50;
        last = k;
    }
    return gaps;
}

struct Run {
    long lines = 0;
    long lost = 0;
    double cpu = 0;
    double wall = 0;
};

Run record(const std::string& dir, const std::vector<std::string>& simArgs, long want) {
    Run run;
    std::string link = dir + "/com1";
    unlink(link.c_str());
    pid_t sim = bench::startMeter(METERSIM_PATH, link, 19200, simArgs);
    if (sim < 0)
        return run;
    setenv("QL470_COM1", link.c_str(), 1);

    {
        bench::Workstation ws(new kit::TextDisplay(kit::MemoryBackend::text(80, 25)), PROGRAM_DIR);
        MAIN_WIN* main = ws.main;
        setProgramDirectory("C:\\");
        main->commSettings = CommSettings{0, 19200, 0};
        if (theMeterLink().identifyMeter(0, 19200, 0, main->idReply, 30, 1000, 4200) == 0) {
            syncLinkWakeSource();
            main->connected = 1;
            main->handleEvent(kit::KitEvent(DO_TREND_START, 0));
        }
        double cpu0 = cpuSeconds(), wall0 = wallSeconds();
        kit::KitEvent event;
        while (main->trendRunning != 0 && main->trendWindow->trendList->lineCount() < want &&
               wallSeconds() - wall0 < 600) {
            trendPass(*main);
            if (ws.events->getEvent(event, kit::Q_NO_WAIT) == 0)
                ws.windows->handleEvent(event);
        }
        run.cpu = cpuSeconds() - cpu0;
        run.wall = wallSeconds() - wall0;
        main->handleEvent(kit::KitEvent(CMD_TREND_STOP, 0));
        bench::stopMeter(sim);
        run.lost = lost(dir + "/trend.tmp", run.lines);
    } // the workstation taken down, the link closed
    syncLinkWakeSource();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const long want = argc > 1 ? std::atol(argv[1]) : 5000;
    char dir[] = "/tmp/ql470-bench-trend-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        return 1;
    setenv("QL470_DRIVE_C", dir, 1);
    struct Pace {
        const char* name;
        std::vector<std::string> args;
        double multiple;
    } paces[] = {
        {"19200 baud, paced, a line each 12 ms", {"--trend", "12"}, 1.0},
        {"fastest: a line each 1 ms, unpaced", {"--trend", "1", "--full-speed"}, 12.0},
    };
    int rc = 0;
    for (const Pace& p : paces) {
        Run r = record(dir, p.args, want);
        double per1000 = r.lines > 0 ? r.cpu / static_cast<double>(r.lines) * 1000.0 : 0;
        std::printf("%-40s x%-4.0f lines %ld  lost %ld  %.2f s  CPU %.3f s per 1000 lines\n",
                    p.name, p.multiple, r.lines, r.lost, r.wall, per1000);
        if (r.lines < want || r.lost != 0)
            rc = 1;
    }
    return rc;
}
