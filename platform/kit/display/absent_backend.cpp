#include "absent_backend.h"

#include "fd_wait.h"

namespace kit {

void AbsentBackend::waitInput(int timeoutMs, std::span<const int> wakeFds) {
    if (wakeFds.empty() && timeoutMs < 0)
        return; // nothing could ever wake this wait
    pollReadable(wakeFds, timeoutMs);
}

} // namespace kit
