#include "pc/ports.h"

#include <mutex>

namespace pc {
namespace {

constexpr double kTimerHz = 1193180.0;

// Timer channel 2 as the programs drive it: mode byte on 0x43, then the
// divisor on 0x42 in the order the mode selects. Only the access modes
// matter for the tone; counting itself is not modelled.
struct Machine {
    std::vector<PortAccess> log;
    std::uint8_t port61 = 0x30;
    std::uint8_t access = 3;   // 1 low only, 2 high only, 3 low then high
    bool highNext = false;     // in mode 3: the next 0x42 write is the high byte
    std::uint16_t divisor = 0; // 0 counts as 65536, as on the chip
    ToneSink* sink = nullptr;
    bool sounding = false;
    double hz = 0;
};

Machine& machine() {
    static Machine m;
    return m;
}

std::mutex& lock() {
    static std::mutex m;
    return m;
}

double toneHz(const Machine& m) {
    return kTimerHz / (m.divisor == 0 ? 65536.0 : m.divisor);
}

// Start, retune or stop the tone to match the gate, speaker and divisor.
void updateTone(Machine& m) {
    bool on = (m.port61 & 0x03) == 0x03;
    if (on) {
        double hz = toneHz(m);
        if ((!m.sounding || hz != m.hz) && m.sink)
            m.sink->start(hz);
        m.sounding = true;
        m.hz = hz;
    } else if (m.sounding) {
        if (m.sink)
            m.sink->stop();
        m.sounding = false;
    }
}

} // namespace

void outp(unsigned port, int value) {
    std::lock_guard<std::mutex> guard(lock());
    Machine& m = machine();
    auto byte = static_cast<std::uint8_t>(value & 0xFF);
    m.log.push_back({true, static_cast<std::uint16_t>(port), byte});
    switch (port) {
    case 0x43:
        if ((byte >> 6) == 2) { // channel 2
            std::uint8_t access = (byte >> 4) & 0x03;
            if (access != 0) { // 0 is a latch command, which leaves the mode alone
                m.access = access;
                m.highNext = false;
            }
        }
        break;
    case 0x42:
        if (m.access == 1) {
            m.divisor = byte;
        } else if (m.access == 2) {
            m.divisor = static_cast<std::uint16_t>(byte << 8);
        } else if (!m.highNext) {
            m.divisor = static_cast<std::uint16_t>((m.divisor & 0xFF00) | byte);
            m.highNext = true;
        } else {
            m.divisor = static_cast<std::uint16_t>((m.divisor & 0x00FF) | (byte << 8));
            m.highNext = false;
        }
        if (!m.highNext)
            updateTone(m);
        break;
    case 0x61:
        m.port61 = byte;
        updateTone(m);
        break;
    default:
        break;
    }
}

int inp(unsigned port) {
    std::lock_guard<std::mutex> guard(lock());
    Machine& m = machine();
    std::uint8_t value = port == 0x61 ? m.port61 : 0xFF;
    m.log.push_back({false, static_cast<std::uint16_t>(port), value});
    return value;
}

const std::vector<PortAccess>& portLog() {
    return machine().log;
}

void clearPortLog() {
    std::lock_guard<std::mutex> guard(lock());
    machine().log.clear();
}

void setToneSink(ToneSink* sink) {
    std::lock_guard<std::mutex> guard(lock());
    Machine& m = machine();
    if (m.sounding && m.sink)
        m.sink->stop();
    m.sink = sink;
    if (m.sounding && m.sink)
        m.sink->start(m.hz);
}

ToneSink* toneSink() {
    return machine().sink;
}

void resetPorts(std::uint8_t port61) {
    std::lock_guard<std::mutex> guard(lock());
    Machine& m = machine();
    if (m.sounding && m.sink)
        m.sink->stop();
    ToneSink* sink = m.sink;
    m = Machine{};
    m.sink = sink;
    m.port61 = port61;
}

} // namespace pc
