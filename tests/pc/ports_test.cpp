/*
 * Writes bytes to the emulated timer and speaker ports and watches, through a recording sink, when
 * a tone starts, changes or stops. The divisor goes to port 0x42 low byte first, and the two low
 * bits of port 0x61 decide whether it is heard. The fixture resets the port state around each
 * test, so register values and the access log do not carry over.
 */
#include "pc/ports.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct RecordingSink : pc::ToneSink {
    std::vector<std::pair<char, double>> calls; // 's' start(hz), 'x' stop
    void start(double hz) override { calls.push_back({'s', hz}); }
    void stop() override { calls.push_back({'x', 0}); }
};

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::setToneSink(&sink);
        pc::resetPorts();
    }
    // The sink is a member of the fixture, so it is detached here before it is destroyed.
    void TearDown() override {
        pc::resetPorts();
        pc::setToneSink(nullptr);
    }
    RecordingSink sink;
};

TEST_F(PortsTest, ToneSoundsOnlyWhileGateAndSpeakerAreOn) {
    EXPECT_EQ(pc::inp(0x61), 0x30);
    pc::outp(0x43, 0xB6);
    pc::outp(0x42, 0x4D);
    // Low byte 0x4D, then high byte 0x17, give 0x174D = 5965.
    pc::outp(0x42, 0x17); // 5965: 200 Hz
    EXPECT_TRUE(sink.calls.empty());
    pc::outp(0x61, 0x31); // gate only: silent
    EXPECT_TRUE(sink.calls.empty());
    pc::outp(0x61, 0x33);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].first, 's');
    EXPECT_NEAR(sink.calls[0].second, 1193180.0 / 5965, 1e-9);
    pc::outp(0x61, 0x32); // speaker bit stays, gate drops
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[1].first, 'x');
    EXPECT_EQ(pc::inp(0x61), 0x32);
}

TEST_F(PortsTest, LogRecordsEveryAccessAndClears) {
    pc::outp(0x43, 0x1B6); // only the low byte is a port byte
    EXPECT_EQ(pc::inp(0x40), 0xFF);
    std::vector<pc::PortAccess> want{{true, 0x43, 0xB6}, {false, 0x40, 0xFF}};
    EXPECT_EQ(pc::portLog(), want);
    pc::clearPortLog();
    EXPECT_TRUE(pc::portLog().empty());
}

TEST_F(PortsTest, RetuningWhileOnRestartsTheTone) {
    pc::outp(0x43, 0xB6);
    pc::outp(0x42, 0x7B);
    pc::outp(0x42, 0x05); // 1403: 850 Hz
    pc::outp(0x61, 0x33);
    pc::outp(0x42, 0x4D);
    pc::outp(0x42, 0x17);
    // Two calls, not three: the low byte alone starts nothing, and the new tone begins without a
    // stop before it.
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_NEAR(sink.calls[0].second, 1193180.0 / 1403, 1e-9);
    EXPECT_NEAR(sink.calls[1].second, 1193180.0 / 5965, 1e-9);
}

} // namespace
