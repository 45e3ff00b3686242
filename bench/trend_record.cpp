// Records reading lines from the simulator through the workstation's own recorder
// and main-loop pass: 5000 lines paced at 19200 baud (one line each 12 ms, what the
// wire carries), then 5000 lines at the simulator's fastest pace (one each ms, sent
// at once). Prints lines recorded, lines lost (gaps in the readings' sequence) and
// the CPU seconds the workstation used per 1000 lines.
// Usage: bench_trend_record [lines]
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/codes.h"
#include "app/main_win.h"
#include "app/startup.h"
#include "app/trend_commands.h"
#include "app/connection.h"
#include "data/trend_window.h"
#include "kit/kit.h"
#include "kit/memory_display.h"
#include "link/meter_link.h"

extern char** environ;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

pid_t startSimulator(const std::string& link, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {METERSIM_PATH, "--baud", "19200", "--link", link};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = -1;
    if (posix_spawn(&pid, METERSIM_PATH, &fa, nullptr, argv.data(), environ) != 0)
        return -1;
    close(out[1]);
    char ready[256];
    FILE* f = fdopen(out[0], "r");
    if (!f || !fgets(ready, sizeof ready, f))
        return -1;
    fclose(f);
    return pid;
}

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
    pid_t sim = startSimulator(link, simArgs);
    if (sim < 0)
        return run;
    setenv("QL470_COM1", link.c_str(), 1);

    auto backend = kit::MemoryBackend::text(80, 25);
    auto* display = new kit::TextDisplay(std::move(backend));
    auto* events = new kit::EventManager(display, 100);
    auto* windows = new kit::WindowManager(display, events, nullptr);
    installWorkstationTables();
    std::string argv0 = std::string(PROGRAM_DIR) + "/ql470dos";
    auto* path = new kit::PathList(argv0.c_str(), 1);
    kit::setSearchPath(path);
    auto* storage = new kit::UI_STORAGE("ql470dos.dat", 1);
    kit::setDefaultStorage(storage);
    auto* main = new MAIN_WIN();
    windows->addWindow(main);
    setProgramDirectory("C:\\");
    main->commSettings = CommSettings{0, 19200, 0};
    if (identifyMeter(0, 19200, 0, main->idReply, 30, 1000, 4200) == 0) {
        syncLinkWakeSource();
        main->connected = 1;
        main->handleEvent(kit::KitEvent(DO_TREND_START, 0));
    }
    double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    kit::KitEvent event;
    while (main->trendRunning != 0 && main->trendWindow->trendList->lineCount < want &&
           wallSeconds() - wall0 < 600) {
        trendPass(*main);
        if (events->getEvent(event, kit::Q_NO_WAIT) == 0)
            windows->handleEvent(event);
    }
    run.cpu = cpuSeconds() - cpu0;
    run.wall = wallSeconds() - wall0;
    main->handleEvent(kit::KitEvent(CMD_TREND_STOP, 0));
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    run.lost = lost(dir + "/trend.tmp", run.lines);
    delete windows;
    delete events;
    delete storage;
    kit::setDefaultStorage(nullptr);
    delete path;
    kit::setSearchPath(nullptr);
    delete display;
    closeLink();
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
