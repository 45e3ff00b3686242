#pragma once
// The meter's side of the link as a pure byte machine: host bytes in, reply chunks out.
// It knows nothing of ports or time except what the caller passes in.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace metersim {

constexpr std::size_t kSetupSize = 176;
constexpr std::size_t kWaveSize = 986;
constexpr std::size_t kPictureSize = 7215;
constexpr std::size_t kScaleOffset = 854;

using SetupBlock = std::array<std::uint8_t, kSetupSize>;

struct Config {
    std::string identity = "QM475,V2.10,5601234";       // three fields separated by ","
    std::int32_t baud = 9600;                           // the only rate the meter answers at
    int parity = 0;                                     // 0 none, 1 odd, 2 even (in-memory use)
    float scale = 1.0f;                                 // "QW 0" bytes 854..857, big-endian
    std::array<SetupBlock, 8> setups = defaultSetups(); // 0 present, 1..7 memories
    std::vector<std::uint8_t> picture = testPicture();  // "QP 2" reply, 7215 bytes
    std::int32_t trendIntervalMs = 0;                   // 0: no trend readings

    // Faults.
    bool silent = false;      // answer nothing
    bool nak = false;         // acknowledge with "1"
    int cutAfter = -1;        // replies stop after this many bytes (-1: whole)
    std::int32_t stallMs = 0; // pause this long in the middle of each reply
    std::string stray;        // bytes sent before every acknowledge

    static std::array<SetupBlock, 8> defaultSetups();
    static std::vector<std::uint8_t> testPicture();
};

// Bytes to send after a pause (the pause is 0 except for a stall).
struct Chunk {
    std::int32_t pauseMs = 0;
    std::vector<std::uint8_t> bytes;
};

class MeterSimulator {
public:
    explicit MeterSimulator(Config config = {});

    // Host bytes received at nowMs; returns what the meter sends in answer, in order.
    std::vector<Chunk> receive(const std::uint8_t* data, std::size_t n, std::int64_t nowMs);
    // Forget a half-received command or data block.
    void reset();

    // The k-th trend reading line, ended by CR LF; odd k carry the meter's time
    // (seconds since midnight) at the end.
    std::string trendLine(std::uint32_t k, std::int64_t meterSecondsOfDay) const;

    const Config& config() const { return config_; }
    const SetupBlock& setup(int n) const { return config_.setups.at(static_cast<std::size_t>(n)); }
    // Number of "PM" blocks stored so far.
    std::uint32_t storedCount() const { return storedCount_; }
    // The "QW 0" reply for a scale.
    static std::vector<std::uint8_t> waveReply(float scale);

private:
    std::vector<Chunk> command(const std::string& line);
    std::vector<Chunk> reply(std::vector<std::uint8_t> body) const;
    std::vector<Chunk> ack() const;

    Config config_;
    std::string line_;
    int blockMemory_ = 0; // 1..7 while a "PM" data block is being received
    std::vector<std::uint8_t> block_;
    std::int64_t lastByteMs_ = 0;
    std::uint32_t storedCount_ = 0;
};

} // namespace metersim
