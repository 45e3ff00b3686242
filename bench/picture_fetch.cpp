// Fetches the picture ("QP 2", 7215 bytes) from the paced simulator at 19200 baud and
// prints the transfer time against the wire time and the CPU time the process used.
// Usage: bench_picture_fetch [runs]
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/meter_link.h"

extern char** environ;

namespace {

double seconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::int32_t baud = 19200;
    char dir[] = "/tmp/ql470-bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    std::string link = std::string(dir) + "/com1";
    std::vector<std::string> args = {METERSIM_PATH, "--baud", std::to_string(baud), "--link", link};
    std::vector<char*> argv2;
    for (auto& a : args)
        argv2.push_back(a.data());
    argv2.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return 1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = -1;
    if (posix_spawn(&pid, METERSIM_PATH, &fa, nullptr, argv2.data(), environ) != 0)
        return 1;
    close(out[1]);
    char ready[256];
    FILE* f = fdopen(out[0], "r");
    if (!f || !fgets(ready, sizeof ready, f))
        return 1;
    fclose(f);
    setenv("QL470_COM1", link.c_str(), 1);

    int rc = 0;
    char id[30];
    if (identifyMeter(0, baud, 0, id, 30, 1000, 4200) != 0) {
        std::fprintf(stderr, "no meter\n");
        rc = 1;
    }
    const double wire = 7215.0 * 10.0 / baud;
    std::vector<std::uint8_t> stream(7215);
    double worst = 0;
    for (int i = 0; rc == 0 && i < runs; ++i) {
        double t0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        std::int16_t r = sendCommand("QP 2", 1, stream.data(), 7215);
        double t1 = seconds(CLOCK_MONOTONIC), c1 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        if (r != 0) {
            std::fprintf(stderr, "fetch failed: %d\n", r);
            rc = 1;
            break;
        }
        double ratio = (t1 - t0) / wire;
        worst = std::max(worst, ratio);
        std::printf("run %d: transfer %.3f s, wire %.3f s, ratio %.4f, link CPU %.4f s (%.2f%%)\n",
                    i + 1, t1 - t0, wire, ratio, c1 - c0, 100.0 * (c1 - c0) / (t1 - t0));
    }
    if (rc == 0)
        std::printf("worst ratio %.4f (target <= 1.05)\n", worst);
    closeLink();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    rmdir(dir);
    return rc;
}
