#include "absent_backend.h"

#include "pc/clock.h"

#include <cerrno>
#include <poll.h>
#include <vector>

namespace kit {

int pollReadable(std::span<const int> fds, int extraFd, int timeoutMs, bool* extraReady,
                 bool* extraHangup) {
    std::vector<pollfd> set;
    set.reserve(fds.size() + 1);
    if (extraFd >= 0)
        set.push_back({extraFd, POLLIN, 0});
    for (int fd : fds)
        if (fd >= 0)
            set.push_back({fd, POLLIN, 0});
    if (extraReady)
        *extraReady = false;
    if (extraHangup)
        *extraHangup = false;
    const std::int64_t deadline = timeoutMs < 0 ? -1 : pc::runtimeClock().nowMs() + timeoutMs;
    int left = timeoutMs;
    for (;;) {
        int n = ::poll(set.data(), set.size(), left);
        if (n >= 0) {
            if (n > 0 && extraFd >= 0) {
                if (extraReady)
                    *extraReady = set[0].revents & POLLIN;
                if (extraHangup)
                    *extraHangup = set[0].revents & (POLLHUP | POLLERR | POLLNVAL);
            }
            return n;
        }
        if (errno != EINTR)
            return n;
        if (deadline >= 0) {
            std::int64_t rest = deadline - pc::runtimeClock().nowMs();
            if (rest <= 0)
                return 0;
            left = static_cast<int>(rest);
        }
    }
}

void AbsentBackend::waitInput(int timeoutMs, std::span<const int> wakeFds) {
    if (wakeFds.empty() && timeoutMs < 0)
        return; // nothing could ever wake this wait
    pollReadable(wakeFds, -1, timeoutMs);
}

} // namespace kit
