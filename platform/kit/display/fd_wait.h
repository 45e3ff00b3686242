#pragma once
// The one wait on file descriptors that the back-ends share.

#include <span>

namespace kit {

// What pollReadable watches besides fds, and what it found there.
struct PollExtra {
    int fd = -1;               // watched too (a terminal's input); -1: none
    bool stopOnSignal = false; // a signal ends the wait (-1, errno EINTR) instead of resuming it
    bool ready = false;        // out: fd is readable
    bool hangup = false;       // out: fd hung up or failed
};

// poll() on fds (POLLIN; negative ones are skipped) for at most timeoutMs
// (-1: no bound). A signal resumes the wait with the time left by the
// run-time clock, unless extra says otherwise. Returns the poll result: > 0
// when something is readable, 0 when the time ran out.
int pollReadable(std::span<const int> fds, int timeoutMs, PollExtra* extra = nullptr);

} // namespace kit
