#include "signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace kit::detail {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[std::size(kSignals)];
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};
struct sigaction gPreviousIgnored[std::size(kIgnored)];
int gPipe[2] = {-1, -1};
int gUsers = 0;

void onSignal(int sig) {
    // Only async-signal-safe calls here: one write, errno kept.
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(gPipe[1], &b, 1);
    errno = saved;
}

} // namespace

int acquireSignalPipe() {
    if (gUsers++ > 0)
        return gPipe[0];
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return -1;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &sa, &gPrevious[i]);
    }
    // A pipe whose reader has gone (a printer that is a pipe to a print filter)
    // and a file that reaches the file-size limit fail the write (EPIPE, EFBIG),
    // which the program reports, instead of ending it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &ignore, &gPreviousIgnored[i]);
    return gPipe[0];
}

void releaseSignalPipe() {
    if (gUsers == 0 || --gUsers > 0)
        return;
    if (gPipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &gPreviousIgnored[i], nullptr);
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

SignalsSeen takeSignals() {
    SignalsSeen seen;
    if (gPipe[0] < 0)
        return seen;
    unsigned char buf[32];
    ssize_t n;
    while ((n = read(gPipe[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == SIGINT)
                seen.interrupt = true;
            else
                seen.terminate = true;
        }
    return seen;
}

} // namespace kit::detail
