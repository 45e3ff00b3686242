#pragma once
// The in-memory port for tests: the serial operations over a scripted peer, on the
// time of pc::runtimeClock(). With a pc::ManualClock a wait jumps the clock to the next
// scripted arrival or to the deadline, so time-outs pass without real waiting.
// Single-threaded: the peer runs inside the caller's serial calls.

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serial/port.h"
#include "serial/serial.h"

namespace serial {

// Bytes that reach the port's receive side at a given time, with indications.
struct Arrival {
    std::int64_t atMs = 0;
    std::vector<std::uint8_t> bytes;
    unsigned errors = 0;
};

// The far end of an in-memory port.
class MemoryPeer {
public:
    virtual ~MemoryPeer() = default;
    // The host opened a port wired to this peer.
    virtual void opened(const SerialSettings& settings, std::int64_t nowMs) {
        (void)settings, (void)nowMs;
    }
    // The host's bytes left the transmit queue at nowMs; append what the peer sends back.
    virtual void hostWrote(const std::uint8_t* data, std::size_t n, std::int64_t nowMs,
                           std::vector<Arrival>& out) = 0;
    // When the peer next sends by itself (INT64_MAX: never), and what it sends up to nowMs.
    virtual std::int64_t nextEventMs() { return INT64_MAX; }
    virtual void runUntil(std::int64_t nowMs, std::vector<Arrival>& out) { (void)nowMs, (void)out; }
};

class MemoryPort final : public SerialPort {
public:
    explicit MemoryPort(const SerialSettings& settings, MemoryPeer* peer = nullptr);

    // Script bytes arriving at atMs (with indications latched at that time).
    void arrive(std::int64_t atMs, std::string_view bytes, unsigned errors = 0);
    void injectErrors(unsigned errors, std::int64_t atMs);

    std::string written(); // every byte that left the transmit queue, in order

    // Failure switches.
    void failClear(bool on) { failClear_ = on; }
    void failDrain(bool on) { failDrain_ = on; }
    void failWrite(bool on) { failWrite_ = on; }
    void failPeek(bool on) { failPeek_ = on; }
    void failClose(bool on) { failClose_ = on; }
    // While stalled the transmit queue does not drain (writes wait for room).
    void stallTransmit(bool on);

    int closeDevice() override { return failClose_ ? SERIAL_IO_ERROR : 0; }
    int writeBytes(const std::uint8_t* data, int count, bool wait, std::int32_t timeoutMs,
                   bool allOrNothing) override;
    int peek() override;

protected:
    void waitForChange(std::unique_lock<std::mutex>& lock, std::int64_t deadlineMs) override;
    void pollArrivals() override;
    void transmitQueued() override;
    int deviceFlushOutput() override { return failClear_ ? SERIAL_IO_ERROR : 0; }
    int deviceDrainInput() override { return failDrain_ ? SERIAL_IO_ERROR : 0; }

private:
    void deliverDue(std::int64_t nowMs);
    std::int64_t nextArrivalMs() const;

    MemoryPeer* peer_;
    std::vector<Arrival> pending_; // sorted by time
    std::string written_;
    bool failClear_ = false, failDrain_ = false, failWrite_ = false, failPeek_ = false,
         failClose_ = false, stalled_ = false;
};

// A factory for setPortFactory: every open gets a MemoryPort wired to peer (which
// outlives the ports); the latest one is kept for the test to reach.
class MemoryPortFactory {
public:
    explicit MemoryPortFactory(MemoryPeer* peer = nullptr) : peer_(peer) {}
    PortFactory factory();
    MemoryPort* last() const { return last_; } // valid until that port closes
    int opens() const { return opens_; }       // successful opens so far
    std::vector<SerialSettings> attempts() const { return attempts_; } // every open asked for
    // Make opens of this port number fail.
    void failOpen(int portNumber, bool on) { failOpen_[portNumber & 1] = on; }

private:
    MemoryPeer* peer_;
    MemoryPort* last_ = nullptr;
    int opens_ = 0;
    std::vector<SerialSettings> attempts_;
    bool failOpen_[2] = {false, false};
};

} // namespace serial
