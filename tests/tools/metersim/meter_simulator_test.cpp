// The simulator's byte machine: replies, stored setups, the picture layout and faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "metersim/meter_simulator.h"

namespace {

using metersim::Chunk;
using metersim::Config;
using metersim::MeterSimulator;

// Joins the bytes of all chunks and drops their pauses, so timing has to be checked on the chunks
// themselves. The time is handed in by the caller; calls without one all happen at 0.
std::string send(MeterSimulator& sim, const std::string& bytes, std::int64_t nowMs = 0) {
    std::string out;
    for (const Chunk& c :
         sim.receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), nowMs))
        out.append(c.bytes.begin(), c.bytes.end());
    return out;
}

TEST(MeterSimulator, AnswersEachCommandWithAcknowledgeAndReply) {
    Config cfg;
    cfg.identity = "QM475,V2.10,5601234";
    cfg.scale = 1.0f;
    MeterSimulator sim(cfg);
    EXPECT_EQ(send(sim, "ID\r"), "0\rQM475,V2.10,5601234\r");
    std::string setup = send(sim, "QD 7\r");
    // The 2 is the acknowledge "0\r" in front of the data; the sizes below add it in the same way.
    ASSERT_EQ(setup.size(), 2 + 176u);
    EXPECT_EQ(setup.compare(2, 176, reinterpret_cast<const char*>(sim.setup(7).data()), 176), 0);
    std::string wave = send(sim, "QW 0\r");
    ASSERT_EQ(wave.size(), 2 + 986u);
    // The scale 1.0f is sent as a float with its high byte first, 3F 80 00 00. The explicit length
    // 4 is needed because the bytes include zeros.
    EXPECT_EQ(wave.substr(2 + 854, 4), std::string("\x3f\x80\x00\x00", 4));
    EXPECT_EQ(send(sim, "QP 2\r").size(), 2 + 7215u);
    EXPECT_EQ(send(sim, "QD 8\r"), "1\r");
    EXPECT_EQ(send(sim, "XX\r"), "1\r");
    // Commands may arrive in pieces.
    EXPECT_EQ(send(sim, "I"), "");
    EXPECT_EQ(send(sim, "D\r").substr(0, 2), "0\r");
}

TEST(MeterSimulator, StoresABlockAndGivesItBack) {
    MeterSimulator sim;
    std::string block(176, '\0');
    // Gives every position its own value. Position 87 becomes 0x0D, a CR, so the test also shows
    // that a CR inside the block does not end it.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i ^ 0x5A);
    // Storing has two acknowledges: one for the command, and one once all 176 bytes are in. The
    // first 100 bytes alone get no answer.
    EXPECT_EQ(send(sim, "PM 3\r"), "0\r");
    EXPECT_EQ(send(sim, block.substr(0, 100), 10), "");
    EXPECT_EQ(send(sim, block.substr(100), 20), "0\r"); // the second acknowledge
    EXPECT_EQ(send(sim, "QD 3\r").substr(2), block);
    EXPECT_EQ(send(sim, "PM 0\r"), "1\r"); // memory 0 is the present setup, not a memory

    // A block the host gave up on is forgotten: the next command is understood.
    EXPECT_EQ(send(sim, "PM 4\r", 100), "0\r");
    EXPECT_EQ(send(sim, "xx", 200), "");
    // The block of "PM 4" got only 2 of its 176 bytes. If it were still open 20 seconds later,
    // "ID\r" would be swallowed as block data and get no reply.
    EXPECT_EQ(send(sim, "ID\r", 200 + 20000).substr(0, 2), "0\r");
}

TEST(MeterSimulator, TestPictureHasThePrinterLayout) {
    std::vector<std::uint8_t> p = Config::testPicture();
    ASSERT_EQ(p.size(), 7215u);
    bool hasFF = false, hasEscInData = false;
    for (int row = 0; row < 200; ++row) {
        // An 11-byte head is followed by 200 rows of 36 bytes, a 6-byte prefix and 30 data bytes
        // each. The rows end at 11 + 200 * 36 = 7211, where the last 4 of the 7215 bytes begin
        // with an escape.
        std::size_t at = 11 + static_cast<std::size_t>(row) * 36;
        ASSERT_EQ(std::memcmp(&p[at], "\x1b*b30W", 6), 0) << row;
        for (std::size_t i = 0; i < 30; ++i) {
            // The data must contain 0xFF and escape bytes, so that a reader which takes either for
            // an end or error mark fails on this picture.
            hasFF |= p[at + 6 + i] == 0xFF;
            hasEscInData |= p[at + 6 + i] == 0x1B;
        }
    }
    EXPECT_TRUE(hasFF);
    EXPECT_TRUE(hasEscInData);
    EXPECT_EQ(p[0], 0x1B);
    EXPECT_EQ(p[7211], 0x1B);
}

TEST(MeterSimulator, Faults) {
    struct Case {
        const char* name;
        void (*arm)(Config&);
        std::string id;
        std::size_t pictureBytes;
    };
    // The cut counts reply bytes after the acknowledge: 2 + 5 = 7 for both commands. The stray
    // bytes come before the acknowledge, once for each command, so the picture grows to 2 + 2 +
    // 7215.
    const Case cases[] = {
        {"silent", [](Config& c) { c.silent = true; }, "", 0},
        {"nak", [](Config& c) { c.nak = true; }, "1\r", 2},
        {"cut", [](Config& c) { c.cutAfter = 5; }, "0\rQM475", 7},
        {"stray", [](Config& c) { c.stray = "##"; }, "##0\rQM475,V2.10,5601234\r", 2 + 2 + 7215},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config cfg;
        c.arm(cfg);
        MeterSimulator sim(cfg);
        EXPECT_EQ(send(sim, "ID\r"), c.id);
        EXPECT_EQ(send(sim, "QP 2\r").size(), c.pictureBytes);
    }
    Config cfg;
    cfg.stallMs = 3000;
    MeterSimulator sim(cfg);
    std::string zero("QP 2\r");
    auto chunks = sim.receive(reinterpret_cast<const std::uint8_t*>(zero.data()), zero.size(), 0);
    // The acknowledge is one chunk and the stalled reply two. The pause belongs to the second
    // part, so the picture breaks off midway for 3000 ms.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[1].bytes.size() + chunks[2].bytes.size(), 7215u);
    EXPECT_EQ(chunks[2].pauseMs, 3000);
}

TEST(MeterSimulator, TrendLinesSomeWithTheMeterTime) {
    MeterSimulator sim;
    std::string plain = sim.trendLine(0, 0);
    std::string timed = sim.trendLine(1, 10 * 3600 + 20 * 60 + 30);
    EXPECT_EQ(plain, "+1.2345 V DC\r\n");
    EXPECT_EQ(timed, "+1.2445 V DC 10:20:30\r\n");
    // The recorder recognises the meter's time by colons 6th- and 3rd-last.
    std::string line = timed.substr(0, timed.size() - 2);
    EXPECT_EQ(line[line.size() - 6], ':');
    EXPECT_EQ(line[line.size() - 3], ':');
}

} // namespace
