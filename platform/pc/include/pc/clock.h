#pragma once
// The run-time clock: elapsed (monotonic) milliseconds since program start.
// Every time-out and wait in the programs reads this clock, so tests can swap
// in a ManualClock and run without real time passing.

#include <cstdint>

namespace pc {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the clock's origin (program start for the real clock).
    virtual std::int64_t nowMs() = 0;
    // Block the calling thread until nowMs() >= deadlineMs. A manual clock
    // jumps there instead of waiting.
    virtual void sleepUntil(std::int64_t deadlineMs) = 0;
    // True for clocks whose time only moves when told to (tests).
    virtual bool isVirtual() const { return false; }
};

// The real clock: CLOCK_MONOTONIC, origin at first use (program start).
Clock& realClock();

// The clock every layer reads. Defaults to realClock().
Clock& runtimeClock();
// Replace the clock; nullptr restores realClock(). The caller keeps ownership
// and must restore the clock before destroying its replacement.
void setRuntimeClock(Clock* clock);

// Called before work that holds the program for a while without taking events
// (a busy wait on the run-time clock, a command, printer output): the screen
// shows what was drawn up to there. Null: none.
using BlockingHook = void (*)();
void setBlockingHook(BlockingHook hook);
void beforeBlocking();

// Virtual time for tests: starts at startMs, moves by advance()/sleepUntil(),
// and optionally by autoStepMs on every nowMs() read, so busy-wait loops that
// only read the clock still terminate.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 0, std::int64_t autoStepMs = 0);
    std::int64_t nowMs() override;
    void sleepUntil(std::int64_t deadlineMs) override;
    bool isVirtual() const override { return true; }
    void advance(std::int64_t ms);
    void setAutoStep(std::int64_t ms);
    std::int64_t peekMs() const; // the time without an auto step
private:
    std::int64_t nowMs_;
    std::int64_t autoStepMs_;
};

// RAII: install a clock for a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
private:
    Clock* previous_;
};

} // namespace pc
