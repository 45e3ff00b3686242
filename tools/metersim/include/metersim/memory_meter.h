#pragma once
// The simulated meter as the far end of an in-memory serial port: answers only at its
// baud rate, sends at 10 bit times per byte, marks its bytes with a parity or framing
// error when the port's parity differs, and sends trend readings at its interval.

#include <cstdint>

#include "metersim/meter_simulator.h"
#include "serial/memory_port.h"

namespace metersim {

class MemoryMeter final : public serial::MemoryPeer {
public:
    explicit MemoryMeter(Config config = {});

    MeterSimulator& simulator() { return sim_; }

    void opened(const SerialSettings& settings, std::int64_t nowMs) override;
    void hostWrote(const std::uint8_t* data, std::size_t n, std::int64_t nowMs,
                   std::vector<serial::Arrival>& out) override;
    std::int64_t nextEventMs() override;
    void runUntil(std::int64_t nowMs, std::vector<serial::Arrival>& out) override;

    // Trend lines sent so far.
    std::uint32_t trendLinesSent() const { return trendCount_; }

private:
    bool answering() const { return port_.baud == sim_.config().baud; }
    void send(const std::vector<std::uint8_t>& bytes, std::int32_t pauseMs, std::int64_t nowMs,
              std::vector<serial::Arrival>& out);

    MeterSimulator sim_;
    SerialSettings port_;
    double busyUntilMs_ = 0; // when the meter's transmitter is free
    std::int64_t nextTrendMs_ = 0;
    std::uint32_t trendCount_ = 0;
};

} // namespace metersim
