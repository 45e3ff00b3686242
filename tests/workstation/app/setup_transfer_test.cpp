// Setups to and from the meter: the scale, the reads and the sends of the setup commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/setup_commands.h"
#include "data_bytes.h"
#include "formats/config_record.h"
#include "formats/message_table.h"
#include "kit/event_manager.h"
#include "meter/meter_link.h"
#include "metersim/memory_meter.h"
#include "pc/clock.h"
#include "serial/memory_port.h"

namespace {

using namespace std::string_literals;

using databytes::bytesOf;
using databytes::patternBlock;

// The setup record against a simulated meter on the in-memory port, on virtual time.
class SetupTransfer : public ::testing::Test {
protected:
    // The scale is a global that outlives a test. Zero means it has not been fetched, so each test
    // begins like the first read of a run.
    void SetUp() override { thresholdScale = 0.0f; }
    void TearDown() override {
        // The link is global as well, so it is closed here, while the meter and the port factory
        // behind its port still exist. The fixture's members are destroyed only after TearDown.
        theMeterLink().reset();
        serial::setPortFactory({});
        thresholdScale = 0.0f;
    }
    // Puts a new meter behind the global link and may be called again within a test. Each call
    // makes a new port factory, so written() then starts from empty. The ASSERT inside only leaves
    // attach itself; the calling test goes on.
    void attach(metersim::Config config) {
        theMeterLink().reset(); // the port of an earlier meter goes first
        // Whatever the test configured, the meter's rate has to agree with the 9600 passed to
        // openLink below.
        config.baud = 9600;
        meter = std::make_unique<metersim::MemoryMeter>(std::move(config));
        ports = std::make_unique<serial::MemoryPortFactory>(meter.get());
        serial::setPortFactory(ports->factory());
        ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    }
    // Everything sent on the latest port since it was made. Nothing is consumed by looking, so
    // later expectations repeat the earlier commands.
    std::string written() { return ports->last()->written(); }

    pc::ManualClock clock{0, 1};
    pc::ScopedClock scoped{clock};
    // Declared before ports, which holds a raw pointer to it; members are destroyed in reverse
    // order, so the factory goes first.
    std::unique_ptr<metersim::MemoryMeter> meter;
    std::unique_ptr<serial::MemoryPortFactory> ports;
};

TEST_F(SetupTransfer, TheFirstReadOfARunFetchesTheScaleAndLaterReadsDoNot) {
    metersim::Config config;
    config.scale = 1.0f; // 3F 80 00 00
    std::memcpy(config.setups[7].data(), patternBlock().bytes, CONFIG_BLOCK_SIZE);
    attach(config);

    ConfigRecord record;
    ASSERT_EQ(getConfiguration(theMeterLink(), record, 7), 0);
    EXPECT_EQ(written(), "QW 0\rQD 7\r");
    EXPECT_EQ(thresholdScale, 1.0f);
    EXPECT_EQ(bytesOf(record.rawBlock), bytesOf(patternBlock()));
    // Words in the raw block have the high byte first: bytes 01 and 02 would give 0x0102, that is
    // 258, in the host block.
    EXPECT_EQ(record.hostBlock.word(cfg::FUNCTION),
              (record.rawBlock.bytes[2] << 8) | record.rawBlock.bytes[3]);

    ConfigRecord second;
    ASSERT_EQ(getConfiguration(theMeterLink(), second, 0), 0);
    EXPECT_EQ(written(), "QW 0\rQD 7\rQD 0\r");
}

// Zero doubles as the mark for "not fetched", so a meter that really reports 0 is asked with QW 0
// before each of the two reads.
TEST_F(SetupTransfer, AScaleOfZeroIsFetchedAgainWithTheNextRead) {
    metersim::Config config;
    config.scale = 0.0f;
    attach(config);
    ConfigRecord record;
    ASSERT_EQ(getConfiguration(theMeterLink(), record, 1), 0);
    ASSERT_EQ(getConfiguration(theMeterLink(), record, 2), 0);
    EXPECT_EQ(written(), "QW 0\rQD 1\rQW 0\rQD 2\r");
    EXPECT_EQ(thresholdScale, 0.0f);
}

TEST_F(SetupTransfer, AFailedScaleFetchSendsNoSetupCommand) {
    metersim::Config config;
    config.silent = true;
    attach(config);
    ConfigRecord record;
    std::int16_t r = getConfiguration(theMeterLink(), record, 3);
    // A failed read passes on a small negative code, from -100 to -1, clear of the message codes,
    // which run from -1000 to -981.
    EXPECT_LT(r, 0);
    EXPECT_GE(r, -100);
    EXPECT_EQ(written(), "QW 0\r");
    EXPECT_EQ(thresholdScale, 0.0f);
}

// Notes every state the program gives the pointer.
class PointerLog : public kit::Device {
public:
    // Keeps a reference, so the vector must outlive the device; the test declares its log before
    // the event manager for that reason.
    explicit PointerLog(std::vector<int>& log)
        : Device(kit::DEVICE_MOUSE, kit::MOUSE_NORMAL), log_(log) {}
    bool translate(const kit::InputEvent&, kit::KitEvent&) override { return false; }
    void setState(kit::Display*, int newState) override { log_.push_back(newState); }

private:
    std::vector<int>& log_;
};

TEST_F(SetupTransfer, TheHourglassShowsDuringEveryExchangeWhateverItsResult) {
    std::vector<int> log;
    kit::EventManager events(nullptr);
    events.addDevice(new PointerLog(log));
    const int W = kit::MOUSE_WAIT, N = kit::MOUSE_NORMAL;

    metersim::Config config;
    config.cutAfter = 100; // "QW 0" is answered short: a failure
    attach(config);
    ConfigRecord record;
    EXPECT_LT(getConfiguration(theMeterLink(), record, 0), 0);
    // A failure must still put the normal pointer back, or the hourglass would stay on the screen.
    EXPECT_EQ(log, (std::vector<int>{W, N}));

    log.clear();
    attach(metersim::Config{});
    ASSERT_EQ(getConfiguration(theMeterLink(), record, 0), 0); // "QW 0", then "QD 0"
    ASSERT_EQ(sendConfiguration(theMeterLink(), record, 2), 0);
    // The failed fetch left the scale at zero, so this read takes two exchanges and the send a
    // third: three pairs of wait and normal.
    EXPECT_EQ(log, (std::vector<int>{W, N, W, N, W, N}));
}

TEST_F(SetupTransfer, SendingStoresTheReceivedBlockUnchanged) {
    attach(metersim::Config{});
    ConfigRecord record;
    record.rawBlock = patternBlock();
    record.hostBlock = ConfigBlock{}; // plays no part
    ASSERT_EQ(sendConfiguration(theMeterLink(), record, 3), 0);
    EXPECT_EQ(written(), "PM 3\r" + bytesOf(patternBlock()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(meter->simulator().setup(3).data()),
                          CONFIG_BLOCK_SIZE),
              bytesOf(patternBlock()));
}

TEST_F(SetupTransfer, EveryFailedSendIsCommFailed) {
    metersim::Config config;
    config.nak = true;
    attach(config);
    ConfigRecord record;
    // Unlike a read, a send reduces each failure to one message code: a refusal by the meter here,
    // a closed link below.
    EXPECT_EQ(sendConfiguration(theMeterLink(), record, 1), MSG_COMM_FAILED);
    theMeterLink().reset(); // no link at all
    EXPECT_EQ(sendConfiguration(theMeterLink(), record, 1), MSG_COMM_FAILED);
}

} // namespace
