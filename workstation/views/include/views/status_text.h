#pragma once
// The texts of the status line's nine states.

#include <cstddef>
#include <cstdint>

#include "formats/comm_settings.h"

constexpr std::int16_t STATUS_CONNECTED = 0;
constexpr std::int16_t STATUS_TREND_RUNNING = 1;
constexpr std::int16_t STATUS_NO_CONNECTION = 2;
constexpr std::int16_t STATUS_CONNECTING = 3;
constexpr std::int16_t STATUS_AUTO_CONNECT = 4;
constexpr std::int16_t STATUS_GETTING_CONFIG = 5;
constexpr std::int16_t STATUS_SENDING_CONFIG = 6;
constexpr std::int16_t STATUS_GETTING_PICTURE = 7;
constexpr std::int16_t STATUS_PRINTING = 8;

constexpr std::size_t STATUS_TEXT_SIZE = 101; // with the terminating NUL

// The status line's first text (it differs from STATUS_NO_CONNECTION's on purpose).
constexpr const char* STATUS_INITIAL_TEXT = "No Communcation Connection";

// The meter's identity as the "ID" reply gives it, each field NUL-terminated.
struct MeterIdentityView {
    const char* model;
    const char* serial;
    const char* version;
};

// "no", "odd", "even", or "" for any other code.
const char* parityWord(std::int16_t parity);

// The text for state: states 0, 1, 3 and 4 are composed into statusText (cut to
// fit) and statusText is returned; the other states give their fixed text and
// leave statusText alone; a state outside 0..8 gives nullptr.
const char* composeStatus(std::int16_t state, const MeterIdentityView& identity,
                          const CommSettings& settings, char (&statusText)[STATUS_TEXT_SIZE]);
