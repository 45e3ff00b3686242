// The meter link over the in-memory port on virtual time: scripted replies for the
// edge cases, the simulated meter for whole exchanges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meter/meter_link.h"
#include "metersim/memory_meter.h"
#include "pc/clock.h"
#include "serial/memory_port.h"

namespace {

// Scripted peer: answers each complete command line (or data block) with the next
// scripted reply, delayed; records what arrived.
class ScriptedMeter : public serial::MemoryPeer {
public:
    // The delay counts from the write that triggers the reply, and errors holds the line status
    // bits that arrive together with its bytes.
    struct Reply {
        std::string bytes;
        std::int64_t delayMs = 5;
        unsigned errors = 0;
    };
    // Replies are used in order, one per answered write. Once next reaches the end the peer stays
    // silent, which is how a test scripts a missing acknowledge.
    std::vector<Reply> replies;
    std::size_t next = 0;
    std::string received;
    void hostWrote(const std::uint8_t* data, std::size_t n, std::int64_t nowMs,
                   std::vector<serial::Arrival>& out) override {
        // Recorded before the decision to answer, so commands that get no reply still show up in
        // received.
        received.append(reinterpret_cast<const char*>(data), n);
        // Answer once per write call that ends a line or block (a CR, or the block).
        if (next < replies.size() && (data[n - 1] == '\r' || n > 1)) {
            // The write must hold at least one byte, because the test above looks at data[n - 1].
            // Moving next on here is what gives the second try of a command its own reply.
            const Reply& r = replies[next++];
            serial::Arrival a;
            a.atMs = nowMs + r.delayMs;
            a.bytes.assign(r.bytes.begin(), r.bytes.end());
            a.errors = r.errors;
            out.push_back(std::move(a));
        }
    }
};

// The link object and the port factory are shared by the whole process, so both SetUp and TearDown
// reset them. The factory installed by SetUp has no peer; a test that wants answers calls use()
// before open().
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        theMeterLink().reset();
        serial::setPortFactory(factory.factory());
        // The callback captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        theMeterLink().setTrace([this](const LinkTraceEntry& e) { trace.push_back(e); });
    }
    void TearDown() override {
        theMeterLink().setTrace({});
        theMeterLink().reset();
        serial::setPortFactory({});
    }
    // The peer stays owned by the caller and must live as long as the port talks to it. A new
    // factory also starts opens() from zero, which IdentifyTriesTwiceThenCloses relies on in each
    // of its cases.
    void use(serial::MemoryPeer* peer) {
        factory = serial::MemoryPortFactory(peer);
        serial::setPortFactory(factory.factory());
    }
    // The defaults are COM1 at 9600 baud with parity 0, a 1000-byte transmit buffer and a
    // 4200-byte receive buffer. ASSERT_EQ leaves only this helper, so the calling test goes on
    // after a failed open.
    void open(std::int32_t baud = 9600, std::int16_t port = 0) {
        ASSERT_EQ(theMeterLink().openLink(port, baud, 0, 1000, 4200), 0);
    }
    serial::MemoryPort* port() { return factory.last(); }
    std::int64_t now() { return clock.peekMs(); }

    // The clock must be declared before scoped, which refers to it: members are built in this
    // order and destroyed in reverse.
    pc::ManualClock clock{10000};
    pc::ScopedClock scoped{clock};
    serial::MemoryPortFactory factory;
    ScriptedMeter meter;
    std::vector<LinkTraceEntry> trace; // every serial transfer of the link
};

// Both formulas give 8000 ms plus 12000 / baud ms for each byte, with the fraction cut off. For 30
// characters at 9600 baud that is 8000 + 37.5, so 8037.
TEST(LinkTimeouts, FormulasTruncateToWholeMilliseconds) {
    struct Row {
        std::int32_t baud, text30, text100, bin176, bin986, bin7215;
    };
    const Row rows[] = {{1200, 8300, 9000, 9760, 17860, 80150},
                        {2400, 8150, 8500, 8880, 12930, 44075},
                        {4800, 8075, 8250, 8440, 10465, 26037},
                        {9600, 8037, 8125, 8220, 9232, 17018},
                        {19200, 8018, 8062, 8110, 8616, 12509}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.baud);
        EXPECT_EQ(textTimeoutMs(30, r.baud), r.text30);
        EXPECT_EQ(textTimeoutMs(100, r.baud), r.text100);
        EXPECT_EQ(binaryTimeoutMs(176, r.baud), r.bin176);
        EXPECT_EQ(binaryTimeoutMs(986, r.baud), r.bin986);
        EXPECT_EQ(binaryTimeoutMs(7215, r.baud), r.bin7215);
    }
}

// Two calls differ from the rest: closing a closed link succeeds, and dataWaiting gives
// LINK_FAILED, since its normal results are 0 and 1.
TEST_F(LinkTest, EveryOperationWithoutAnOpenLink) {
    char buf[30];
    EXPECT_EQ(theMeterLink().sendCommand("ID", 0, buf, 30), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().sendCommandAckOnly("ID"), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().sendBlock("PM 1", buf, 30), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().readTextReply(buf, 30, 13), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().readBinaryReply(buf, 30), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().checkLineStatus(), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().closeLink(), 0);
    EXPECT_EQ(theMeterLink().dataWaiting(), LINK_FAILED);
    // None of the calls above opens a port on its own.
    EXPECT_EQ(factory.opens(), 0);
}

// The acknowledge is a line of its own ahead of the reply: "0" accepts the command, anything else
// tried here gives LINK_NAK. A line error outranks both, so even an accepted command fails when
// parity went wrong.
TEST_F(LinkTest, AcknowledgeOutcomes) {
    struct Case {
        const char* name;
        std::vector<ScriptedMeter::Reply> replies;
        std::int16_t result;
        std::string reply;
        // Only the silent peer has an exact time: the whole acknowledge time-out of 1750 ms. The
        // block test sees the same figure at 1200 baud, so it does not follow the text formula.
        std::int64_t elapsedMs; // -1: not checked
    };
    const Case cases[] = {
        {"accepted", {{"0\rM475,V1.0,123\r"}}, 0, "M475,V1.0,123", -1},
        {"no acknowledge", {}, LINK_NAK, "", 1750},
        {"rejected", {{"1\r"}}, LINK_NAK, "", -1},
        // Only the first character counts; the rest of that line comes ahead of the reply.
        {"0 and more", {{"0ABC\rM475\r"}}, 0, "ABC", -1},
        {"parity during a 0 acknowledge",
         {{"0\rM475\r", 5, serial::LINE_PARITY}},
         LINK_PARITY_ERROR,
         "",
         -1},
        {"break outranks a rejection", {{"1\r", 5, serial::LINE_BREAK}}, LINK_BREAK, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer sets next and received back, so each case starts at its first reply and
        // sees only its own command.
        meter = ScriptedMeter();
        meter.replies = c.replies;
        use(&meter);
        open();
        char buf[30] = "";
        std::int64_t start = now();
        EXPECT_EQ(theMeterLink().sendCommand("ID", 0, buf, 30), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(buf), c.reply);
        }
        if (c.elapsedMs >= 0) {
            EXPECT_EQ(now() - start, c.elapsedMs);
        }
        // The command goes out once, with its CR, in every case. sendCommand does not repeat a
        // rejected or unanswered command; identifyMeter does that.
        EXPECT_EQ(meter.received, "ID\r");
        ASSERT_EQ(theMeterLink().closeLink(), 0);
    }
}

// A line error stays set in the open port. Later commands fail on it even when their own bytes are
// fine, until identifyMeter opens the port again.
TEST_F(LinkTest, LatchedParityErrorFailsEveryCommandUntilReopened) {
    metersim::MemoryMeter sim;
    use(&sim);
    char id[30];
    ASSERT_EQ(theMeterLink().identifyMeter(0, 9600, 0, id, 30, 1000, 4200), 0);
    // Due one millisecond from now, so the error strikes during the next command and not before
    // it.
    port()->injectErrors(serial::LINE_PARITY, now() + 1);
    std::vector<std::uint8_t> block(176);
    EXPECT_EQ(theMeterLink().sendCommand("QD 0", 1, block.data(), 176), LINK_PARITY_ERROR);
    EXPECT_EQ(theMeterLink().sendCommand("ID", 0, id, 30), LINK_PARITY_ERROR);
    EXPECT_EQ(theMeterLink().sendBlock("PM 1", block.data(), 176), LINK_PARITY_ERROR);
    EXPECT_EQ(theMeterLink().checkLineStatus(), LINK_PARITY_ERROR);
    // This succeeds only because the port is opened afresh; the error would otherwise fail the
    // identification as well.
    ASSERT_EQ(theMeterLink().identifyMeter(0, 9600, 0, id, 30, 1000, 4200), 0);
    EXPECT_EQ(theMeterLink().sendCommand("QD 0", 1, block.data(), 176), 0);
}

// The order is overrun, parity, framing, break, overflow. Each row sets a status together with one
// or more that rank below it, so the rows chain into the full order.
TEST_F(LinkTest, LineStatusOrder) {
    struct Case {
        unsigned errors;
        std::int16_t code;
    };
    const Case cases[] = {
        {serial::LINE_OVERRUN | serial::LINE_PARITY | serial::LINE_OVERFLOW, LINK_OVERRUN},
        {serial::LINE_PARITY | serial::LINE_FRAMING, LINK_PARITY_ERROR},
        {serial::LINE_FRAMING | serial::LINE_BREAK, LINK_FRAMING_ERROR},
        {serial::LINE_BREAK | serial::LINE_OVERFLOW, LINK_BREAK},
        {serial::LINE_OVERFLOW, LINK_RX_OVERFLOW},
    };
    for (const Case& c : cases) {
        // Opening again for each row clears the status left by the row before, which the check for
        // 0 confirms.
        open();
        EXPECT_EQ(theMeterLink().checkLineStatus(), 0);
        port()->injectErrors(c.errors, now());
        EXPECT_EQ(theMeterLink().checkLineStatus(), c.code);
        ASSERT_EQ(theMeterLink().closeLink(), 0);
    }
}

// A text reply needs no CR to count as received: a time-out or a full buffer ends it with result
// 0, and the text so far is closed with a NUL.
TEST_F(LinkTest, TextReplyCutShortStillSucceeds) {
    struct Case {
        const char* name;
        std::string reply;
        std::string got;
        std::int64_t elapsedMs; // after the acknowledge
    };
    // The time-out follows the buffer size and not the text received: 30 bytes at 9600 baud give
    // 8037 ms. In the second row 29 characters and the NUL fill the 30 bytes, so nothing is waited
    // for.
    const Case cases[] = {
        {"no CR: waits out the text time-out for 30 bytes", "0\rM475,V1.0", "M475,V1.0", 8037},
        {"over 29 characters", "0\r" + std::string(40, 'x') + "\r", std::string(29, 'x'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meter = ScriptedMeter();
        // With no delay the acknowledge costs no time, so the elapsed time is that of the text
        // read alone.
        meter.replies = {{c.reply, 0}};
        use(&meter);
        open(9600);
        char buf[30];
        std::int64_t start = now();
        EXPECT_EQ(theMeterLink().sendCommand("ID", 0, buf, 30), 0);
        EXPECT_EQ(std::string(buf), c.got);
        EXPECT_EQ(now() - start, c.elapsedMs);
        ASSERT_EQ(theMeterLink().closeLink(), 0);
    }
}

// Unlike a text reply, a binary reply must be complete: 7000 of 7215 bytes are an error.
TEST_F(LinkTest, ShortPictureFailsAfterTheBinaryTimeOut) {
    metersim::Config cfg;
    cfg.baud = 19200;
    cfg.cutAfter = 7000;
    metersim::MemoryMeter sim(cfg);
    use(&sim);
    open(19200);
    std::vector<std::uint8_t> stream(7215);
    EXPECT_EQ(theMeterLink().sendCommand("QP 2", 1, stream.data(), 7215), LINK_SHORT_TRANSFER);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().op, "serialReadBlockTimed");
    // 8000 + 7215 * 12000 / 19200 is 12509.375, cut to 12509.
    EXPECT_EQ(trace.back().timeoutMs, 12509);
    // The time-out runs from the start of the read and is not extended by bytes that arrive, as
    // the 7000 bytes alone take under 4 seconds.
    EXPECT_EQ(now() - trace.back().atMs, 12509);
    // The count of bytes that did arrive can still be read after the failure.
    EXPECT_EQ(serialTransferCount(theMeterLink().port()), 7000);
}

// The picture is larger than the 4200-byte receive buffer, so the read has to empty the buffer
// while bytes still come in. The slowest and the fastest rate of the time-out table are run.
TEST_F(LinkTest, PictureThroughTheSmallerReceiveBufferAtEveryRate) {
    for (std::int32_t baud : {1200, 19200}) {
        SCOPED_TRACE(baud);
        metersim::Config cfg;
        cfg.baud = baud;
        metersim::MemoryMeter sim(cfg);
        use(&sim);
        open(baud);
        std::vector<std::uint8_t> stream(7215);
        std::int64_t start = now();
        EXPECT_EQ(theMeterLink().sendCommand("QP 2", 1, stream.data(), 7215), 0);
        EXPECT_EQ(stream, metersim::Config::testPicture());
        // 7217 is the picture plus the two bytes of the "0" acknowledge, at 10 bits per byte. At
        // 1200 baud that is about 60142 ms, well under the time-out of 80150 ms.
        EXPECT_EQ(theMeterLink().checkLineStatus(), 0); // never overflowed the 4200-byte ring
        // It took the wire time of 7217 bytes, not a time-out.
        EXPECT_NEAR(static_cast<double>(now() - start), 7217 * 10000.0 / baud, 50);
        EXPECT_EQ(trace.back().timeoutMs, binaryTimeoutMs(7215, baud));
        ASSERT_EQ(theMeterLink().closeLink(), 0);
    }
}

// 4300 bytes are 100 more than the buffer holds. What fitted can still be seen by dataWaiting, but
// the overflow stays set and fails the next command.
TEST_F(LinkTest, UnreadDataOverflowsTheReceiveBuffer) {
    open();
    port()->arrive(now(), std::string(4300, 'r'));
    EXPECT_EQ(theMeterLink().dataWaiting(), 1);
    EXPECT_EQ(theMeterLink().checkLineStatus(), LINK_RX_OVERFLOW);
    char buf[30];
    EXPECT_EQ(theMeterLink().sendCommand("ID", 0, buf, 30), LINK_RX_OVERFLOW);
}

// identifyMeter opens the port, sends "ID" up to twice and closes the port again if both tries
// fail. The code returned is that of the second try, so an earlier rejection gives way to a
// framing error.
TEST_F(LinkTest, IdentifyTriesTwiceThenCloses) {
    struct Case {
        const char* name;
        std::vector<ScriptedMeter::Reply> replies;
        std::int16_t result;
        bool open;
    };
    const Case cases[] = {
        {"second try succeeds", {{"1\r"}, {"0\rM475,V1,9\r"}}, 0, true},
        {"both fail: second code",
         {{"1\r"}, {"0\r", 5, serial::LINE_FRAMING}},
         LINK_FRAMING_ERROR,
         false},
        {"no answer", {}, LINK_NAK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meter = ScriptedMeter();
        meter.replies = c.replies;
        use(&meter);
        char id[30] = "";
        EXPECT_EQ(theMeterLink().identifyMeter(1, 2400, 2, id, 30, 1000, 4200), c.result);
        // Both tries go out in all three cases, also when the first one got no answer.
        EXPECT_EQ(meter.received, "ID\rID\r");
        EXPECT_EQ(factory.opens(), 1); // the port is not reopened for the second try
        EXPECT_EQ(theMeterLink().port() != nullptr, c.open);
        if (c.open) {
            EXPECT_STREQ(id, "M475,V1,9");
            EXPECT_EQ(theMeterLink().record().portNumber, 1);
            EXPECT_EQ(theMeterLink().record().baud, 2400);
            EXPECT_EQ(theMeterLink().record().parity, 2);
            EXPECT_EQ(theMeterLink().record().transmitBufferSize, 1000);
            EXPECT_EQ(theMeterLink().record().receiveBufferSize, 4200);
        } else {
            // A failed identification also takes the port out of the port table, so COM2 can be
            // opened again.
            EXPECT_EQ(serialPortObject(1), nullptr);
        }
        // The successful case leaves its link open; without the reset the next case would start
        // with it.
        theMeterLink().reset();
    }
    // With no port to open there is nothing to try twice: the result is LINK_NOT_OPEN and the link
    // holds no port.
    factory.failOpen(0, true);
    char id[30];
    EXPECT_EQ(theMeterLink().identifyMeter(0, 9600, 0, id, 30, 1000, 4200), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().port(), nullptr);
}

// The link has one port at a time. openLink closes the old one first, and if that fails it gives
// up without touching the new one.
TEST_F(LinkTest, OpeningCom2ClosesCom1First) {
    open(9600, 0);
    ASSERT_NE(serialPortObject(0), nullptr);
    open(19200, 1);
    EXPECT_EQ(serialPortObject(0), nullptr);
    EXPECT_EQ(theMeterLink().port(), serialPortObject(1));
    EXPECT_EQ(theMeterLink().record().portNumber, 1);

    port()->failClose(true); // a port that refuses to close keeps the record
    // A copy, so that the record after the failed calls can be compared with the one before them.
    MeterLink before = theMeterLink().record();
    EXPECT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().closeLink(), LINK_NOT_OPEN);
    EXPECT_EQ(theMeterLink().port(), before.serialPort);
    // COM1 was not opened, because the refused close of COM2 came first.
    EXPECT_EQ(serialPortObject(0), nullptr);
    port()->failClose(false);
    EXPECT_EQ(theMeterLink().closeLink(), 0);
    EXPECT_EQ(theMeterLink().port(), nullptr);
    // A close that works clears the record, unlike the refused one above.
    EXPECT_EQ(theMeterLink().record().baud, 0);
}

TEST_F(LinkTest, DataWaitingDoesNotConsume) {
    open();
    EXPECT_EQ(theMeterLink().dataWaiting(), 0);
    // The bytes are due 100 ms from now, so they must stay unseen until the clock has moved that
    // far.
    port()->arrive(now() + 100, "+1.2345 V DC 10:20:30\r\n");
    EXPECT_EQ(theMeterLink().dataWaiting(), 0);
    clock.advance(100);
    EXPECT_EQ(theMeterLink().dataWaiting(), 1);
    EXPECT_EQ(theMeterLink().dataWaiting(), 1);
    char line[100];
    EXPECT_EQ(theMeterLink().readTextReply(line, 100, LINK_TERM_CRLF), 0);
    EXPECT_STREQ(line, "+1.2345 V DC 10:20:30");
    // The reader took the LF as well as the CR. A leftover LF would count as waiting data and
    // start the next line.
    EXPECT_EQ(theMeterLink().dataWaiting(), 0);
    // A port that cannot be asked gives LINK_FAILED, which a caller can tell from 0 for no data.
    port()->failPeek(true);
    EXPECT_EQ(theMeterLink().dataWaiting(), LINK_FAILED);
}

// sendBlock makes two exchanges: the command line with its acknowledge, then the raw data with a
// second acknowledge. The trace shows their order and the time-out of each step.
TEST_F(LinkTest, StoreBlockSendsCommandCrAndDataSeparately) {
    metersim::Config cfg;
    cfg.baud = 1200;
    metersim::MemoryMeter sim(cfg);
    use(&sim);
    open(1200);
    std::vector<std::uint8_t> block(176);
    // The values fall from 255 to 80 without a repeat, so a lost or shifted byte cannot go
    // unnoticed.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(255 - i);
    EXPECT_EQ(theMeterLink().sendBlock("PM 3", block.data(), 176), 0);
    std::vector<std::string> ops;
    for (const auto& c : trace)
        if (c.op.rfind("serialWrite", 0) == 0 || c.op == "serialPutChar" ||
            c.op == "serialReadLineTimed")
            ops.push_back(c.op + " " + std::to_string(c.timeoutMs) + " " +
                          std::to_string(c.bytes.size()));
    // Each entry is operation, time-out and bytes logged, with -1 where there is no time-out. The
    // data gets 8000 + 176 * 10 = 9760 ms at 1200 baud; its acknowledge may take 8000 ms, against
    // 1750 ms for the command's.
    const std::vector<std::string> expected = {
        "serialWriteString -1 4", "serialPutChar -1 1", "serialReadLineTimed 1750 0",
        "serialWriteBlockTimed 9760 176", "serialReadLineTimed 8000 0"};
    EXPECT_EQ(ops, expected);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), sim.simulator().setup(3).begin()));

    std::vector<std::uint8_t> back(176);
    EXPECT_EQ(theMeterLink().sendCommand("QD 3", 1, back.data(), 176), 0);
    EXPECT_EQ(back, block);
    EXPECT_EQ(port()->written().substr(0, 5), "PM 3\r");
}

// A fault while the line is being made ready gives LINK_NOT_READY; one while sending gives
// LINK_WRITE_FAILED. All three ways of sending agree on this.
TEST_F(LinkTest, FailuresOfThePortBecomeLinkCodes) {
    char buf[30];
    struct Case {
        const char* name;
        void (*arm)(serial::MemoryPort*);
        std::int16_t command, block, ackOnly;
    };
    const Case cases[] = {
        {"clear fails", [](serial::MemoryPort* p) { p->failClear(true); }, LINK_NOT_READY,
         LINK_NOT_READY, LINK_NOT_READY},
        {"drain fails", [](serial::MemoryPort* p) { p->failDrain(true); }, LINK_NOT_READY,
         LINK_NOT_READY, LINK_NOT_READY},
        {"write fails", [](serial::MemoryPort* p) { p->failWrite(true); }, LINK_WRITE_FAILED,
         LINK_WRITE_FAILED, LINK_WRITE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new port carries none of the faults armed for the case before; a clear that still
        // failed would hide the write error.
        open();
        c.arm(port());
        EXPECT_EQ(theMeterLink().sendCommand("ID", 0, buf, 30), c.command);
        EXPECT_EQ(theMeterLink().sendBlock("PM 1", buf, 30), c.block);
        EXPECT_EQ(theMeterLink().sendCommandAckOnly("ID"), c.ackOnly);
        // flushLink reports the other way round from the calls above: 1 when clearing and draining
        // worked, 0 when one of them failed.
        EXPECT_EQ(theMeterLink().flushLink(), c.command == LINK_NOT_READY ? 0 : 1);
        ASSERT_EQ(theMeterLink().closeLink(), 0);
    }
}

TEST_F(LinkTest, ModesAndAckOnly) {
    // One reply for each of the three commands. The mode 2 command must use up the first, or the
    // last two results would be swapped.
    meter.replies = {{"0\r"}, {"0\r"}, {"1\r"}};
    use(&meter);
    open();
    char buf[30];
    EXPECT_EQ(theMeterLink().sendCommand("ID", 2, buf, 30),
              LINK_FAILED); // sent and acknowledged first
    EXPECT_EQ(theMeterLink().sendCommandAckOnly("QD 1"), 0);
    EXPECT_EQ(theMeterLink().sendCommandAckOnly("QD 1"), LINK_NAK);
    EXPECT_EQ(meter.received, "ID\rQD 1\rQD 1\r");
}

// In 3500 ms with a line every 1000 ms the meter sends three lines, and the loop ends once
// dataWaiting returns 0.
TEST_F(LinkTest, TrendLinesFromTheSimulatedMeter) {
    metersim::Config cfg;
    cfg.trendIntervalMs = 1000;
    metersim::MemoryMeter sim(cfg);
    use(&sim);
    open();
    clock.advance(3500);
    std::vector<std::string> lines;
    while (theMeterLink().dataWaiting() == 1) {
        char line[100];
        ASSERT_EQ(theMeterLink().readTextReply(line, 100, LINK_TERM_CRLF), 0);
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u);
    // The first line carries no time of day; the second one does.
    EXPECT_EQ(lines[0], "+1.2345 V DC");
    EXPECT_EQ(lines[1].size(), std::string("+1.2445 V DC 10:00:12").size());
    // The last nine characters are a space and hh:mm:ss, of which only the space and the hour are
    // checked, so the exact second does not matter.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 9, 3), " 10");
}

TEST_F(LinkTest, EachMeterCommandSendsItsLineAndTakesItsReply) {
    std::string wave(986, '\0');
    // The scale is the four-byte float at offset 854. Its last two bytes stay zero, giving 3F C0
    // 00 00, which reads as 1.5 only in this byte order.
    wave[854] = '\x3F'; // 1.5f, big-endian
    wave[855] = '\xC0';
    const std::string setup(176, '\x5A');
    meter.replies = {{"0\r" + setup}, {"0\r" + wave}};
    use(&meter);
    open();

    std::uint8_t block[176] = {};
    EXPECT_EQ(theMeterLink().readSetup(5, block), 0);
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(block), 176) == setup);
    float scale = 0.0f;
    EXPECT_EQ(theMeterLink().readThresholdScale(scale), 0);
    EXPECT_EQ(scale, 1.5f);
    // The setup number becomes part of the command, while the scale is always taken from the reply
    // to "QW 0".
    EXPECT_EQ(meter.received, "QD 5\rQW 0\r");
}

TEST_F(LinkTest, APictureAndAReadingLineFromTheSimulatedMeter) {
    metersim::Config cfg;
    cfg.baud = 19200;
    cfg.trendIntervalMs = 1000;
    metersim::MemoryMeter sim(cfg);
    use(&sim);
    open(19200);
    std::vector<std::uint8_t> stream(METER_PICTURE_SIZE);
    EXPECT_EQ(theMeterLink().fetchPicture(stream.data()), 0);
    EXPECT_EQ(port()->written().substr(0, 5), "QP 2\r");
    EXPECT_EQ(stream[0], 0x1B); // the printer set-up begins with ESC
    // One and a half intervals, so at least one reading line is complete before it is read.
    clock.advance(1500);
    char line[100];
    ASSERT_EQ(theMeterLink().readReadingLine(line, sizeof line), 0);
    EXPECT_EQ(line[0], '+');
}

TEST_F(LinkTest, ASentSetupReadsBackFromItsMemory) {
    metersim::Config cfg;
    cfg.baud = 9600;
    metersim::MemoryMeter sim(cfg);
    use(&sim);
    open();
    std::uint8_t block[176];
    for (std::size_t i = 0; i < sizeof block; ++i) {
        // The product wraps at 256, yet all 176 values differ. The last one, 175 * 3 = 525,
        // becomes 13, a CR, which must travel as data and not end the block.
        block[i] = static_cast<std::uint8_t>(i * 3);
    }
    EXPECT_EQ(theMeterLink().sendSetup(6, block), 0);
    EXPECT_EQ(port()->written().substr(0, 5), "PM 6\r");
    std::uint8_t back[176] = {};
    EXPECT_EQ(theMeterLink().readSetup(6, back), 0);
    EXPECT_TRUE(std::equal(std::begin(block), std::end(block), std::begin(back)));
}

// The caller's scale is written only after a good read, so a rejected command keeps the earlier
// value in use.
TEST_F(LinkTest, AFailedScaleReadLeavesTheScale) {
    meter.replies = {{"1\r"}};
    use(&meter);
    open();
    float scale = 2.5f;
    EXPECT_EQ(theMeterLink().readThresholdScale(scale), LINK_NAK);
    EXPECT_EQ(scale, 2.5f);
}

} // namespace
