/*
 * Gathers the descriptors into one poll set and repeats the poll after a signal against a deadline
 * fixed at the start, so that interruptions do not lengthen the wait.
 */
#include "fd_wait.h"

#include "pc/clock.h"

#include <cerrno>
#include <poll.h>
#include <vector>

namespace kit {

int pollReadable(std::span<const int> fds, int timeoutMs, PollExtra* extra) {
    std::vector<pollfd> set;
    set.reserve(fds.size() + 1);
    const bool watchExtra = extra && extra->fd >= 0;
    // The extra descriptor goes in first, so its result is at set[0] below.
    if (watchExtra)
        set.push_back({extra->fd, POLLIN, 0});
    for (int fd : fds)
        if (fd >= 0)
            set.push_back({fd, POLLIN, 0});
    // Cleared before waiting, so a timeout or an error does not leave the results of an earlier
    // call.
    if (extra)
        extra->ready = extra->hangup = false;
    const std::int64_t deadline = timeoutMs < 0 ? -1 : pc::runtimeClock().nowMs() + timeoutMs;
    int left = timeoutMs;
    for (;;) {
        int n = ::poll(set.data(), set.size(), left);
        if (n >= 0) {
            if (n > 0 && watchExtra) {
                extra->ready = set[0].revents & POLLIN;
                extra->hangup = set[0].revents & (POLLHUP | POLLERR | POLLNVAL);
            }
            return n;
        }
        if (errno != EINTR || (extra && extra->stopOnSignal))
            return n;
        if (deadline >= 0) {
            std::int64_t rest = deadline - pc::runtimeClock().nowMs();
            if (rest <= 0)
                return 0;
            left = static_cast<int>(rest);
        }
    }
}

} // namespace kit
