/*
 * Plays the meter's side of the protocol without any timing of its own: receive takes host bytes
 * one by one and returns chunks, each a pause and the bytes that follow it. Bytes gather in line_
 * until a carriage return hands them to command, which answers with an acknowledgement and perhaps
 * a body. An accepted PM command sets blockMemory_, and from then on bytes are raw set-up data
 * until a whole block is stored. The configuration supplies the reply data and the faults to
 * imitate, such as silence, refusal, truncation or a stall.
 */
#include "metersim/meter_simulator.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace metersim {
namespace {

// A data block abandoned by the host for this long is forgotten.
constexpr std::int64_t kBlockGiveUpMs = 10000;

// High byte first: 0x0102 is stored as 01 02.
void putWord(SetupBlock& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

} // namespace

std::array<SetupBlock, 8> Config::defaultSetups() {
    std::array<SetupBlock, 8> all{};
    for (std::size_t n = 0; n < all.size(); ++n) {
        SetupBlock& b = all[n];
        b.fill(0);
        putWord(b, 0x02, static_cast<std::uint16_t>(n % 6));     // function
        putWord(b, 0x04, 1);                                     // primary reading
        putWord(b, 0x0C, 1);                                     // autorange
        putWord(b, 0x10, 1);                                     // beeper
        putWord(b, 0x34, static_cast<std::uint16_t>(n % 4));     // trend interval
        putWord(b, 0x50 + 4, static_cast<std::uint16_t>(2 + n)); // function range
        b[0x8A] = 160;                                           // thresholds, 128 is zero
        b[0x8B] = 96;
        b[0x8C] = 144;
        // Room for 20 characters and the NUL. The copy leaves the NUL out; the field runs from
        // 0x98 to 0xAB, just short of the word at 0xAC, and its tail keeps the zeros from fill.
        char name[21];
        std::snprintf(name, sizeof name, n == 0 ? "PRESENT SETUP" : "MEMORY %zu", n);
        std::memcpy(&b[0x98], name, std::strlen(name));
        putWord(b, 0xAC, n <= 2 ? 1 : 0); // memories 3..7 start empty
    }
    return all;
}

std::vector<std::uint8_t> Config::testPicture() {
    // 240 x 200 dots: a frame, a dotted graticule, a sine trace and a solid block.
    std::vector<std::uint8_t> bits(200 * 30, 0);
    // Thirty bytes a row, the leftmost dot in the top bit: (10, 1) is byte 31, mask 0x20. Dots
    // outside the picture are dropped, so the shapes below need no clipping.
    auto dot = [&](int x, int y) {
        if (x >= 0 && x < 240 && y >= 0 && y < 200)
            bits[static_cast<std::size_t>(y * 30 + x / 8)] |=
                static_cast<std::uint8_t>(0x80 >> (x % 8));
    };
    for (int x = 0; x < 240; ++x) {
        dot(x, 0);
        dot(x, 199);
    }
    for (int y = 0; y < 200; ++y) {
        dot(0, y);
        dot(239, y);
    }
    for (int y = 20; y < 200; y += 20)
        for (int x = 0; x < 240; x += 4)
            dot(x, y);
    for (int x = 0; x < 240; ++x) {
        int y = 100 - static_cast<int>(std::lround(60.0 * std::sin(x * 2.0 * M_PI / 120.0)));
        dot(x, y);
        dot(x, y + 1);
    }
    for (int y = 4; y < 20; ++y)
        for (int x = 8; x < 24; ++x)
            dot(x, y);
    // Assigned after the drawing so that the whole byte is exactly this value. A reader that looks
    // for escapes instead of counting 30 bytes would break the row here.
    bits[150 * 30 + 17] = 0x1B; // an escape byte inside row data

    std::string s("\x1b*t75R\x1b*r0A"); // 11 bytes of printer set-up
    for (int row = 0; row < 200; ++row) {
        s += "\x1b*b30W";
        // The explicit length matters: rows contain zero bytes, which would end a C string early.
        s.append(reinterpret_cast<const char*>(&bits[static_cast<std::size_t>(row) * 30]), 30);
    }
    s += "\x1b*rB";
    return {s.begin(), s.end()}; // 11 + 200 * 36 + 4 = 7215
}

std::vector<std::uint8_t> MeterSimulator::waveReply(float scale) {
    // The factor 37 is odd, so the pattern (11, 48, 85, ...) runs through all 256 byte values
    // before it repeats, and a lost or shifted byte shows. The scale then overwrites four of these
    // bytes.
    std::vector<std::uint8_t> r(kWaveSize);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    std::uint32_t bits;
    // Copies the float's bit pattern, which the loop stores high byte first whatever the host's
    // byte order: 1.0 becomes 3F 80 00 00.
    std::memcpy(&bits, &scale, sizeof bits);
    for (int i = 0; i < 4; ++i)
        r[kScaleOffset + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(bits >> (24 - 8 * i));
    return r;
}

MeterSimulator::MeterSimulator(Config config) : config_(std::move(config)) {
    config_.picture.resize(kPictureSize, 0);
}

// Drops only half-received input; stored set-ups and the count of stored blocks stay.
void MeterSimulator::reset() {
    line_.clear();
    blockMemory_ = 0;
    block_.clear();
}

std::vector<Chunk> MeterSimulator::ack() const {
    std::vector<Chunk> out;
    if (!config_.stray.empty())
        out.push_back({0, bytesOf(config_.stray)});
    out.push_back({0, bytesOf(config_.nak ? "1\r" : "0\r")});
    return out;
}

std::vector<Chunk> MeterSimulator::reply(std::vector<std::uint8_t> body) const {
    std::vector<Chunk> out = ack();
    if (config_.nak)
        return out;
    // The cut comes before the stall, so a stalled reply is halved at its shortened length. A
    // negative cutAfter means no cut, while 0 removes the whole body and leaves the
    // acknowledgement.
    if (config_.cutAfter >= 0 && body.size() > static_cast<std::size_t>(config_.cutAfter))
        body.resize(static_cast<std::size_t>(config_.cutAfter));
    if (config_.stallMs > 0 && body.size() > 1) {
        auto mid = body.begin() + static_cast<std::ptrdiff_t>(body.size() / 2);
        out.push_back({0, {body.begin(), mid}});
        out.push_back({config_.stallMs, {mid, body.end()}});
    } else {
        out.push_back({0, std::move(body)});
    }
    return out;
}

std::vector<Chunk> MeterSimulator::command(const std::string& line) {
    // Accepts exactly one digit at the end of the line: "QD 3" gives 3, while "QD 12" gives -1 and
    // falls through to the refusal at the end.
    auto number = [&](std::size_t from, int lo, int hi) {
        if (line.size() != from + 1 || line[from] < '0' + lo || line[from] > '0' + hi)
            return -1;
        return line[from] - '0';
    };
    if (line == "ID") {
        std::string text = config_.identity + "\r";
        return reply(bytesOf(text));
    }
    if (line.rfind("QD ", 0) == 0) {
        int n = number(3, 0, 7);
        if (n >= 0) {
            const SetupBlock& b = setup(n);
            return reply({b.begin(), b.end()});
        }
    } else if (line == "QW 0") {
        return reply(waveReply(config_.scale));
    } else if (line == "QP 2") {
        return reply(config_.picture);
    } else if (line.rfind("PM ", 0) == 0) {
        // Memory 0 is not accepted here, and could not be: blockMemory_ 0 means that no block is
        // expected.
        int n = number(3, 1, 7);
        if (n >= 0) {
            std::vector<Chunk> out = ack();
            // A refused PM must not enter block mode, or the host's next command would be
            // swallowed as set-up data.
            if (!config_.nak) {
                blockMemory_ = n;
                block_.clear();
            }
            return out;
        }
    }
    std::vector<Chunk> out;
    out.push_back({0, bytesOf("1\r")}); // not a command this meter knows
    return out;
}

std::vector<Chunk> MeterSimulator::receive(const std::uint8_t* data, std::size_t n,
                                           std::int64_t nowMs) {
    std::vector<Chunk> out;
    // Checked only when bytes arrive, against the previous arrival. Without it a host that gave up
    // mid-block would have its next commands taken as data.
    if (blockMemory_ != 0 && nowMs - lastByteMs_ > kBlockGiveUpMs)
        reset();
    lastByteMs_ = nowMs;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t c = data[i];
        // Must come before the tests for line characters, because a block may hold carriage
        // returns, line feeds and zeros as data. Bytes after the block's last one are read as
        // commands again, even within the same call.
        if (blockMemory_ != 0) {
            block_.push_back(c);
            if (block_.size() == kSetupSize) {
                std::copy(block_.begin(), block_.end(),
                          config_.setups[static_cast<std::size_t>(blockMemory_)].begin());
                blockMemory_ = 0;
                block_.clear();
                ++storedCount_;
                if (!config_.silent)
                    out.push_back({0, bytesOf("0\r")});
            }
            continue;
        }
        if (c == '\r') {
            std::string line;
            // Empties line_ before the command runs, so the next line starts fresh.
            line.swap(line_);
            if (line.empty())
                continue;
            // Runs even when silent: only the answer is withheld, so PM still opens a block.
            std::vector<Chunk> r = command(line);
            if (!config_.silent)
                out.insert(out.end(), r.begin(), r.end());
            continue;
        }
        if (c == '\n' || c == '\0')
            continue;
        // Excess characters are dropped to bound the buffer; the known commands are far shorter,
        // so such a line is still refused.
        if (line_.size() < 64)
            line_.push_back(static_cast<char>(c));
    }
    return out;
}

std::string MeterSimulator::trendLine(std::uint32_t k, std::int64_t meterSecondsOfDay) const {
    char buf[64];
    double value = 1.2345 + 0.01 * static_cast<double>(k % 50);
    if (k % 2 == 1) {
        // The double remainder brings negative times into the day too: -1 becomes 86399, shown as
        // 23:59:59. Only odd k carry a time, so a reader meets both line forms.
        long t = static_cast<long>(((meterSecondsOfDay % 86400) + 86400) % 86400);
        std::snprintf(buf, sizeof buf, "%+.4f V DC %02ld:%02ld:%02ld\r\n", value, t / 3600,
                      t / 60 % 60, t % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%+.4f V DC\r\n", value);
    }
    return buf;
}

} // namespace metersim
