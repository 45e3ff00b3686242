#pragma once
// The search for a meter whose settings are not known: identifyMeter over every
// parity, port and baud rate in turn. It shows nothing itself; the caller hears
// of each try before it is made and says after each failed one whether to go on.

#include <cstdint>
#include <functional>
#include <span>

struct MeterSearchTry {
    std::int16_t portNumber; // 0 COM1, 1 COM2
    std::int32_t baud;
    std::int16_t parity; // 0 none, 1 odd, 2 even
};

enum class MeterSearchEnd {
    answered, // a meter answered: the link is open with the last try's settings
    stopped,  // goOn said no after a failed try
    exhausted // every try failed
};

// For parity 0, 1, 2 (outermost), port 0, 1, then each baud rate of bauds in
// order: trying(t), then link.identifyMeter with t into reply (at the link's buffer
// sizes); after a failed try, goOn() decides whether the next one is made.
class MeterLinkSession;

MeterSearchEnd searchMeter(MeterLinkSession& link, std::span<const std::int32_t> bauds, char* reply,
                           std::int16_t replySize,
                           const std::function<void(const MeterSearchTry&)>& trying,
                           const std::function<bool()>& goOn);
