/*
 * Keeps one process-wide clock pointer and one hook pointer, both atomic. A null clock pointer
 * stands for the real clock, so runtimeClock() works before anything is installed. ScopedClock
 * saves the clock in force and puts it back on destruction, so nested scopes must end in reverse
 * order.
 */
#include "pc/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace pc {
namespace {

std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class RealClock final : public Clock {
public:
    RealClock() : originMs_(monotonicMs()) {}
    std::int64_t nowMs() override { return monotonicMs() - originMs_; }
    void sleepUntil(std::int64_t deadlineMs) override {
        for (;;) {
            std::int64_t left = deadlineMs - nowMs();
            if (left <= 0)
                return;
            // 1500 ms left becomes 1 s plus 500000000 ns, as nanosleep rejects a tv_nsec of a full
            // second.
            timespec ts{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
            nanosleep(&ts, nullptr); // EINTR just loops against the deadline
        }
    }

private:
    std::int64_t originMs_;
};

std::atomic<Clock*> current{nullptr};
std::atomic<BlockingHook> blockingHook{nullptr};

} // namespace

void setBlockingHook(BlockingHook hook) {
    blockingHook = hook;
}

void beforeBlocking() {
    // One load serves both test and call, so another thread clearing the hook in between cannot
    // cause a null call.
    if (BlockingHook hook = blockingHook)
        hook();
}

Clock& realClock() {
    static RealClock clock;
    return clock;
}

Clock& runtimeClock() {
    Clock* c = current.load(std::memory_order_acquire);
    return c ? *c : realClock();
}

void setRuntimeClock(Clock* clock) { current.store(clock, std::memory_order_release); }

ManualClock::ManualClock(std::int64_t startMs, std::int64_t autoStepMs)
    : nowMs_(startMs), autoStepMs_(autoStepMs) {}

std::int64_t ManualClock::nowMs() {
    // The step applies after the read: start 0 with step 5 reads 0, 5, 10.
    std::int64_t t = nowMs_;
    nowMs_ += autoStepMs_;
    return t;
}

void ManualClock::sleepUntil(std::int64_t deadlineMs) {
    // A deadline already passed must not move time back.
    if (deadlineMs > nowMs_)
        nowMs_ = deadlineMs;
}

void ManualClock::advance(std::int64_t ms) { nowMs_ += ms; }
void ManualClock::setAutoStep(std::int64_t ms) { autoStepMs_ = ms; }
std::int64_t ManualClock::peekMs() const { return nowMs_; }

ScopedClock::ScopedClock(Clock& clock) : previous_(&runtimeClock()) {
    if (previous_ == &realClock())
        previous_ = nullptr;
    setRuntimeClock(&clock);
}

ScopedClock::~ScopedClock() { setRuntimeClock(previous_); }

} // namespace pc
