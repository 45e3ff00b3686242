#include "signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace kit::detail {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

// Held while an event manager uses the pipe; a plain object (no first-use
// construction), since the handler reads it.
struct SignalState {
    struct sigaction previous[std::size(kSignals)];
    struct sigaction previousIgnored[std::size(kIgnored)];
    int pipe[2] = {-1, -1}; // the handler writes each signal's number
    int users = 0;
} gSignals;

// Set before each write to the pipe: the pipe is read only when a signal came,
// not on every pass of an event loop.
volatile std::sig_atomic_t gPending = 0;

void onSignal(int sig) {
    // Only async-signal-safe calls here: one write, errno kept.
    int saved = errno;
    gPending = 1;
    unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(gSignals.pipe[1], &b, 1);
    errno = saved;
}

} // namespace

int acquireSignalPipe() {
    if (gSignals.users++ > 0)
        return gSignals.pipe[0];
    if (pipe2(gSignals.pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gSignals.pipe[0] = gSignals.pipe[1] = -1;
        return -1;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &sa, &gSignals.previous[i]);
    }
    // A pipe whose reader has gone (a printer that is a pipe to a print filter)
    // and a file that reaches the file-size limit fail the write (EPIPE, EFBIG),
    // which the program reports, instead of ending it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &ignore, &gSignals.previousIgnored[i]);
    return gSignals.pipe[0];
}

void releaseSignalPipe() {
    if (gSignals.users == 0 || --gSignals.users > 0)
        return;
    if (gSignals.pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &gSignals.previous[i], nullptr);
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &gSignals.previousIgnored[i], nullptr);
    close(gSignals.pipe[0]);
    close(gSignals.pipe[1]);
    gSignals.pipe[0] = gSignals.pipe[1] = -1;
}

SignalsSeen takeSignals() {
    SignalsSeen seen;
    if (gSignals.pipe[0] < 0 || gPending == 0)
        return seen;
    gPending = 0; // a signal from now on sets it again, and its byte is read then at the latest
    unsigned char buf[32];
    ssize_t n;
    while ((n = read(gSignals.pipe[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == SIGINT)
                seen.interrupt = true;
            else
                seen.terminate = true;
        }
    return seen;
}

} // namespace kit::detail
