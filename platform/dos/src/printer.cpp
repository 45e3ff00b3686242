#include "dos/printer.h"

#include "internal.h"
#include "pc/clock.h"
#include "program_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dos {

namespace {

constexpr std::int64_t kStepMs = 50;

std::function<bool()>& abortCheck() {
    return detail::programState().printerAbortCheck;
}

} // namespace

int printerNumber(std::string_view p) {
    if (!p.empty() && p.back() == ':')
        p.remove_suffix(1);
    if (p.size() != 4)
        return 0;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (up(p[0]) != 'L' || up(p[1]) != 'P' || up(p[2]) != 'T')
        return 0;
    return p[3] == '1' ? 1 : p[3] == '2' ? 2 : 0;
}

std::string printerPath(int printer) {
    const char* var = printer == 2 ? "QL470_LPT2" : "QL470_LPT1";
    const char* v = std::getenv(var);
    if (v && *v)
        return v;
    return printer == 2 ? "/dev/lp1" : "/dev/lp0";
}

void setPrinterAbortCheck(std::function<bool()> check) {
    abortCheck() = std::move(check);
}

namespace detail {

bool awaitPrinter(int fd, std::int64_t deadlineMs, bool& spun) {
    pc::Clock& clock = pc::runtimeClock();
    std::int64_t now = clock.nowMs();
    const std::function<bool()>& check = abortCheck();
    if (now >= deadlineMs || (check && check()))
        return false;
    std::int64_t step = std::min(deadlineMs - now, kStepMs);
    int ready = 0;
    if (fd >= 0 && !spun) {
        pollfd p{fd, POLLOUT, 0};
        // Virtual time does not pass by itself: look, then let it jump.
        ready = ::poll(&p, 1, clock.isVirtual() ? 0 : static_cast<int>(step));
    }
    // A device that says it is ready and still takes nothing gets a pause, not a spin.
    spun = ready > 0;
    if (ready <= 0 || clock.isVirtual())
        clock.sleepUntil(now + step);
    return true;
}

} // namespace detail

int openPrinterDevice(int printer) {
    // Never created; opened without blocking, since a pipe's open waits for a reader.
    std::string path = printerPath(printer);
    std::int64_t deadline = pc::runtimeClock().nowMs() + PRINTER_WAIT_MS;
    bool spun = false;
    for (;;) {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0)
            return fd;
        // ENXIO: a pipe with no reader yet; EAGAIN/EBUSY: a device taken for now.
        if (errno != ENXIO && errno != EAGAIN && errno != EBUSY && errno != EINTR)
            return detail::fail(errno);
        if (!detail::awaitPrinter(-1, deadline, spun)) {
            errno = ETIMEDOUT;
            return -1;
        }
    }
}

} // namespace dos
