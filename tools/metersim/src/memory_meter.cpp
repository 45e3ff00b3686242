/*
 * Puts a simulated meter on a timed serial line: host bytes go to the simulator, and its replies
 * and periodic trend lines come back as arrivals stamped with the time the baud rate allows.
 * hostWrote and runUntil both feed send, which queues behind busyUntilMs_, so a reply and a trend
 * line cannot overlap. opened sets the port settings, line time and trend schedule that the others
 * rely on.
 */
#include "metersim/memory_meter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace metersim {
namespace {
constexpr std::size_t kPiece = 32; // bytes per scheduled arrival
}

MemoryMeter::MemoryMeter(Config config) : sim_(std::move(config)) {}

void MemoryMeter::opened(const SerialSettings& settings, std::int64_t nowMs) {
    port_ = settings;
    sim_.reset();
    busyUntilMs_ = static_cast<double>(nowMs);
    if (sim_.config().trendIntervalMs > 0)
        nextTrendMs_ = nowMs + sim_.config().trendIntervalMs;
}

void MemoryMeter::send(const std::vector<std::uint8_t>& bytes, std::int32_t pauseMs,
                       std::int64_t nowMs, std::vector<serial::Arrival>& out) {
    // Ten bits per byte: 9600 baud gives about 1.04 ms a byte and 33.3 ms for a full piece. t
    // stays fractional and only atMs is rounded up, so rounding does not add up over a long reply.
    const double byteMs = 10000.0 / sim_.config().baud;
    double t = std::max(busyUntilMs_, static_cast<double>(nowMs)) + pauseMs;
    unsigned errors = 0;
    if (port_.parity != sim_.config().parity)
        errors = port_.parity != 0 ? serial::LINE_PARITY : serial::LINE_FRAMING;
    for (std::size_t i = 0; i < bytes.size(); i += kPiece) {
        std::size_t n = std::min(kPiece, bytes.size() - i);
        t += byteMs * static_cast<double>(n);
        serial::Arrival a;
        a.atMs = static_cast<std::int64_t>(std::ceil(t));
        a.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       bytes.begin() + static_cast<std::ptrdiff_t>(i + n));
        a.errors = errors;
        out.push_back(std::move(a));
    }
    busyUntilMs_ = t;
}

void MemoryMeter::hostWrote(const std::uint8_t* data, std::size_t n, std::int64_t nowMs,
                            std::vector<serial::Arrival>& out) {
    if (!answering())
        return; // at another baud rate the meter sees only noise
    for (const Chunk& c : sim_.receive(data, n, nowMs))
        send(c.bytes, c.pauseMs, nowMs, out);
}

std::int64_t MemoryMeter::nextEventMs() {
    return sim_.config().trendIntervalMs > 0 && answering() && !sim_.config().silent ? nextTrendMs_
                                                                                     : INT64_MAX;
}

void MemoryMeter::runUntil(std::int64_t nowMs, std::vector<serial::Arrival>& out) {
    // Catches up one line per interval passed, each sent from its own due time instead of nowMs.
    // 36000 s is 10:00:00, so a line due at 5000 ms is given 10:00:05.
    while (nextEventMs() <= nowMs) {
        std::string line = sim_.trendLine(trendCount_, 36000 + nextTrendMs_ / 1000);
        ++trendCount_;
        // The line is on the wire from its start time on.
        std::int64_t start = nextTrendMs_;
        nextTrendMs_ += sim_.config().trendIntervalMs;
        send({line.begin(), line.end()}, 0, start, out);
    }
}

} // namespace metersim
