#pragma once
// SIGINT, SIGTERM and SIGHUP taken out of their handlers: each handler only
// writes the signal's number into a pipe, whose read end the event manager
// waits on beside the input. Everything else happens in the event loop.
// SIGPIPE and SIGXFSZ are ignored meanwhile: a write to a pipe nobody reads any
// more, or beyond the file-size limit, fails instead of ending the program.

namespace kit::detail {

// Installs the handlers (once for any number of calls; the last release
// restores the handlers that were there before). Returns the read end, or -1.
int acquireSignalPipe();
void releaseSignalPipe();

// Signals that arrived since the last call.
struct SignalsSeen {
    bool interrupt = false; // SIGINT (Ctrl+C in the terminal)
    bool terminate = false; // SIGTERM or SIGHUP
};
SignalsSeen takeSignals();

} // namespace kit::detail
