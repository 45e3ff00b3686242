#pragma once
// What the benchmarks share: clocks, and the simulator on a pseudo-terminal.
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline double seconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
inline double wallSeconds() { return seconds(CLOCK_MONOTONIC); }
inline double cpuSeconds() { return seconds(CLOCK_PROCESS_CPUTIME_ID); }

// The simulator at `program` with its COM1 link at `link`, paced at `baud`, with the
// extra options; returns once the link is there (it names the link on its output),
// with its pid, or -1.
inline pid_t startMeter(const char* program, const std::string& link, long baud,
                        const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {program, "--baud", std::to_string(baud), "--link", link};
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
    int rc = posix_spawn(&pid, program, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    char ready[256];
    FILE* f = fdopen(out[0], "r");
    bool ok = f && fgets(ready, sizeof ready, f);
    if (f)
        fclose(f);
    else
        close(out[0]);
    if (!ok) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

inline void stopMeter(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace bench
