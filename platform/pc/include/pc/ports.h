#pragma once
// Port I/O of the PC: a model of timer channel 2 (ports 0x42, 0x43) and the
// speaker gate port 0x61. A tone of 1193180 / divisor Hz sounds while bits 0
// and 1 of port 0x61 are both set. Other ports read 0xFF and ignore writes.
// Every access is logged so tests can check the exact sequence.

#include <cstdint>
#include <vector>

namespace pc {

// Write a byte to a port (only the low 8 bits of value are used).
void outp(unsigned port, int value);
// Read a byte from a port.
int inp(unsigned port);

struct PortAccess {
    bool write; // true for outp, false for inp
    std::uint16_t port;
    std::uint8_t value; // the byte written or read
    bool operator==(const PortAccess&) const = default;
};

const std::vector<PortAccess>& portLog();
void clearPortLog();

// Where the tone goes. start() may be called again with a new frequency while
// a tone sounds; stop() is called when the gate or speaker bit drops.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void start(double hz) = 0;
    virtual void stop() = 0;
};

// Replace the tone sink; nullptr means silent (the default). The caller keeps
// ownership and restores the previous sink before destroying its own.
void setToneSink(ToneSink* sink);
ToneSink* toneSink();

// The host's speaker: SDL2 audio where built with graphics, opened on the
// first tone, silent when no audio device opens or QL470_SOUND=0. The
// programs install it at start with setToneSink(&hostToneSink()); tests never do.
ToneSink& hostToneSink();

// Power-on state: port 0x61 = port61 (0x30 by default: the refresh and
// parity-check bits set, gate and speaker off), timer channel 2 cleared,
// log emptied, any tone stopped.
void resetPorts(std::uint8_t port61 = 0x30);

} // namespace pc
