// The port object's buffer rules, over the in-memory port on virtual time.
#include <poll.h>

#include <gtest/gtest.h>

#include <string>

#include "pc/clock.h"
#include "serial/memory_port.h"
#include "serial/serial.h"

namespace {

// Each test gets its own factory and manual clock. No real time passes: waits in the serial layer
// move the clock, so the tests can demand exact end times.
class MemoryPortTest : public ::testing::Test {
protected:
    void SetUp() override { serial::setPortFactory(factory.factory()); }
    // The ports are closed first, while the factory and the clock still exist, since members are
    // destroyed only after TearDown. The empty factory then stops later opens from calling into a
    // destroyed member.
    void TearDown() override {
        serial::closeAllPorts();
        serial::setPortFactory({});
    }
    // Returns the port the factory made last, which is the far end the test feeds and inspects.
    // The code under test uses the matching SerialPort, fetched by number with serialPortObject. A
    // failed open is reported but does not end the test, because a gtest ASSERT cannot be used in
    // a function that returns a value.
    serial::MemoryPort* open(int rx = 4200, int tx = 1000, int portNumber = 0) {
        EXPECT_EQ(serialOpen(portNumber, 3, rx, tx, 9600, 0, 1, 8, 1, 1), 0);
        return factory.last();
    }
    // The clock must be declared before the ScopedClock that refers to it, so that it is also
    // destroyed after it.
    pc::ManualClock clock{1000};
    pc::ScopedClock scoped{clock};
    serial::MemoryPortFactory factory;
};

TEST_F(MemoryPortTest, ReadLineTerminatorsLimitsAndTimeOut) {
    struct Case {
        const char* name;
        std::string input;
        int size;
        int terminator;
        int result;
        std::string line;
        std::string left; // what the next reads find
    };
    // The size counts the closing zero. With size 2, "0ABC\r" gives "0" and SERIAL_LINE_FULL, and
    // "ABC\r" stays queued for the next read. With size 5, "abcd" and its zero just fit, and the
    // terminator takes no room, so the result is 0. A CR alone does not end a line under
    // SERIAL_TERM_CRLF.
    const Case cases[] = {
        {"cr", "abc\rnext", 30, '\r', 0, "abc", "next"},
        {"crlf", "12.5 V\r\nnext", 30, SERIAL_TERM_CRLF, 0, "12.5 V", "next"},
        {"lone cr kept", "a\rb\r\n", 30, SERIAL_TERM_CRLF, 0, "a\rb", ""},
        {"full buffer", "0ABC\r", 2, '\r', SERIAL_LINE_FULL, "0", "ABC\r"},
        {"exactly full", "abcd\r", 5, '\r', 0, "abcd", ""},
        {"time-out keeps partial", "abc", 30, '\r', SERIAL_TIMEOUT, "abc", ""},
        {"time-out after lone cr", "abc\r", 30, SERIAL_TERM_CRLF, SERIAL_TIMEOUT, "abc\r", ""},
        {"nothing", "", 30, '\r', SERIAL_TIMEOUT, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialPort* port = nullptr;
        serial::MemoryPort* mem = open();
        port = serialPortObject(0);
        // The input is due 5 ms ahead, so the read starts on an empty buffer and has to wait for
        // it.
        mem->arrive(clock.peekMs() + 5, c.input);
        char buf[64];
        std::int64_t start = clock.peekMs();
        EXPECT_EQ(serialReadLineTimed(port, buf, c.size, c.terminator, 500), c.result);
        EXPECT_EQ(std::string(buf), c.line);
        if (c.result == SERIAL_TIMEOUT) {
            EXPECT_EQ(clock.peekMs(), start + 500); // the wait jumped to the deadline
        }
        std::string left;
        int ch;
        // Peeking does not take the byte, so a one-byte block read with no waiting time removes
        // it. The loop ends when peek turns negative on an empty buffer.
        while ((ch = serialPeek(port)) >= 0) {
            left.push_back(static_cast<char>(ch));
            char one[2];
            serialReadBlockTimed(port, one, 1, 0);
        }
        EXPECT_EQ(left, c.left);
        // The next pass opens port 0 again, and an open of a port still in use is refused.
        EXPECT_EQ(serialClose(port), 0);
    }
}

TEST_F(MemoryPortTest, BlockReadTakesBytesAsTheyArriveThroughASmallRing) {
    serial::MemoryPort* mem = open(64);
    SerialPort* port = serialPortObject(0);
    std::string sent;
    // Piece i is due at 10 * (i + 1) ms, so the last comes at 400 ms, well inside the 5000 ms
    // limit. The ring holds just two pieces, so the read must empty it while it waits; otherwise
    // the third piece would overflow it and the overflow item would no longer be 0.
    for (int i = 0; i < 40; ++i) { // 1280 bytes in 32-byte pieces, 10 ms apart
        std::string piece(32, static_cast<char>('A' + i % 26));
        sent += piece;
        mem->arrive(clock.peekMs() + 10 * (i + 1), piece);
    }
    std::string got(1280, '\0');
    EXPECT_EQ(serialReadBlockTimed(port, got.data(), 1280, 5000), 0);
    EXPECT_EQ(serialTransferCount(port), 1280);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(serialStatusItem(0, SERIAL_ITEM_OVERFLOW), 0);

    mem->arrive(clock.peekMs() + 1, "xyz");
    char buf[10];
    std::int64_t start = clock.peekMs();
    // Three of ten bytes come after 1 ms, but the time-out still runs from the start of the call,
    // so the read ends at exactly 300 ms and the count tells how much of the buffer is valid.
    EXPECT_EQ(serialReadBlockTimed(port, buf, 10, 300), SERIAL_TIMEOUT);
    EXPECT_EQ(serialTransferCount(port), 3);
    EXPECT_EQ(clock.peekMs(), start + 300);
}

TEST_F(MemoryPortTest, TheAbortCheckEndsALongWaitWithWhatArrived) {
    serial::MemoryPort* mem = open();
    SerialPort* port = serialPortObject(0);
    mem->arrive(clock.peekMs() + 50, "abc");
    const std::int64_t start = clock.peekMs();
    int asked = 0;
    // The check captures locals by reference, so it has to be taken out again before this test
    // returns.
    serialSetAbortCheck([&] {
        ++asked;
        return clock.peekMs() >= start + 1000; // the program must end from here on
    });
    char buf[7215];
    // Only 3 of the 7215 bytes ever come. Without the check this read would last until start +
    // 60000.
    EXPECT_EQ(serialReadBlockTimed(port, buf, sizeof buf, 60000), SERIAL_TIMEOUT);
    EXPECT_EQ(serialTransferCount(port), 3) << "what arrived is kept";
    EXPECT_GE(clock.peekMs(), start + 1000);
    EXPECT_LE(clock.peekMs(), start + 1200) << "asked at least every 200 ms";
    // A check at least every 200 ms over 1000 ms means five calls or more.
    EXPECT_GE(asked, 5);
    char line[20];
    // The check still answers true, so this read must give up without using its own 60000 ms. The
    // bound is the same as for the read before it.
    EXPECT_EQ(serialReadLineTimed(port, line, sizeof line, SERIAL_TERM_CRLF, 60000),
              SERIAL_TIMEOUT);
    EXPECT_LE(clock.peekMs(), start + 1200) << "a line read stops at once too";

    serialSetAbortCheck({});
    const std::int64_t again = clock.peekMs();
    EXPECT_EQ(serialReadBlockTimed(port, buf, 10, 3000), SERIAL_TIMEOUT);
    EXPECT_EQ(clock.peekMs(), again + 3000) << "without the check, the time-out alone";
}

TEST_F(MemoryPortTest, OverflowAndLineErrorsLatchUntilReopen) {
    serial::MemoryPort* mem = open(16);
    SerialPort* port = serialPortObject(0);
    // One byte more than the 16-byte ring can hold. The bytes are due now but enter on the next
    // call to the port, so the peek must come before the overflow is looked at.
    mem->arrive(clock.peekMs(), std::string(17, 'x'));
    // Only parity and break are injected, so framing and overrun must stay clear below.
    mem->injectErrors(serial::LINE_PARITY | serial::LINE_BREAK, clock.peekMs() + 100);
    EXPECT_EQ(serialPeek(port), 'x');
    EXPECT_EQ(serialStatusItem(0, SERIAL_ITEM_OVERFLOW), 1);
    EXPECT_EQ(serialParityError(port), 0); // not yet: it happens at +100
    clock.advance(100);
    EXPECT_NE(serialParityError(port), 0);
    EXPECT_NE(serialBreakDetected(port), 0);
    EXPECT_EQ(serialFramingError(port), 0);
    EXPECT_EQ(serialOverrunError(port), 0);
    EXPECT_EQ(serialDrainInput(port), 0);
    EXPECT_EQ(serialPeek(port), SERIAL_TIMEOUT);
    EXPECT_NE(serialParityError(port), 0); // draining does not clear indications
    EXPECT_EQ(serialStatusItem(0, SERIAL_ITEM_OVERFLOW), 1);
    // Item 3 is not a known item, and port 1 is not open; the two mistakes give different codes.
    EXPECT_EQ(serialStatusItem(0, 3), SERIAL_BAD_ARGUMENT);
    EXPECT_EQ(serialStatusItem(1, SERIAL_ITEM_OVERFLOW), SERIAL_BAD_PORT);

    // Closing and opening again is what resets the latched indications. The port object is fetched
    // anew afterwards instead of using the old pointer.
    ASSERT_EQ(serialClose(port), 0);
    open(16);
    port = serialPortObject(0);
    EXPECT_EQ(serialParityError(port), 0);
    EXPECT_EQ(serialStatusItem(0, SERIAL_ITEM_OVERFLOW), 0);
}

TEST_F(MemoryPortTest, TransmitQueueFillsAndTimesOut) {
    serial::MemoryPort* mem = open(4200, 8);
    SerialPort* port = serialPortObject(0);
    // With sending stalled, the 8-byte queue only fills. "PM 3" and the CR take 5 bytes and leave
    // 3 free.
    mem->stallTransmit(true);
    EXPECT_EQ(serialWriteString(port, "PM 3", SERIAL_TERM_NONE), 0);
    EXPECT_EQ(serialPutChar(port, '\r'), 0);
    // Four bytes do not fit in the 3 free ones, and the string is refused whole: none of it shows
    // up in what is written later.
    EXPECT_EQ(serialWriteString(port, "abcd", SERIAL_TERM_NONE), SERIAL_BUFFER_FULL);
    std::int64_t start = clock.peekMs();
    char data[10] = "123456789";
    // A timed block write, unlike the plain string write, queues what fits. Here 3 of the 9 bytes
    // go in, the wait runs its full 250 ms, and the count reports 3.
    EXPECT_EQ(serialWriteBlockTimed(port, data, 9, 250), SERIAL_TIMEOUT);
    EXPECT_EQ(serialTransferCount(port), 3);
    EXPECT_EQ(clock.peekMs(), start + 250);
    // Releasing the stall lets the 8 queued bytes out, in the order they were queued.
    mem->stallTransmit(false);
    EXPECT_EQ(mem->written(), "PM 3\r123");
    EXPECT_EQ(serialWriteStringTimed(port, "ID", '\r', 1000), 0);
    EXPECT_EQ(mem->written(), "PM 3\r123ID\r");
    // The string writes do not disturb the count of the last block transfer.
    EXPECT_EQ(serialTransferCount(port), 3);
    EXPECT_EQ(serialClearOutput(port), 0);
}

// The descriptor an event loop waits on rises for a line end (or half a buffer),
// not for every byte, and falls once reads have taken what raised it.
TEST_F(MemoryPortTest, WakeFdRisesForALineEndAndFallsWhenItIsRead) {
    const int ring = 64;
    serial::MemoryPort* mem = open(ring);
    SerialPort* port = serialPortObject(0);
    int fd = serialWakeFd(port);
    ASSERT_GE(fd, 0);
    // Polls with no waiting time and reads nothing from the descriptor, so looking at its state
    // does not change it.
    auto readable = [&] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    mem->arrive(clock.peekMs() + 50, "1.0 V");
    mem->arrive(clock.peekMs() + 60, "\r\n2.0 V\r\n3.0");
    clock.advance(50);
    EXPECT_EQ(serialPeek(port), '1'); // the peer's bytes come in on the next call
    EXPECT_FALSE(readable()) << "part of a line";
    clock.advance(10);
    // The clock alone brings nothing in. This peek takes in the bytes due at 60 ms, which complete
    // the first line.
    EXPECT_EQ(serialPeek(port), '1');
    EXPECT_TRUE(readable());
    // An acknowledge does not lower the descriptor while complete lines are still buffered, so an
    // event loop that acknowledges first does not lose them.
    serialWakeAcknowledge(port);
    EXPECT_TRUE(readable()) << "two lines still wait";
    char line[100];
    EXPECT_EQ(serialReadLineTimed(port, line, sizeof line, SERIAL_TERM_CRLF, 100), 0);
    EXPECT_TRUE(readable()) << "one line still waits";
    EXPECT_EQ(serialReadLineTimed(port, line, sizeof line, SERIAL_TERM_CRLF, 100), 0);
    EXPECT_STREQ(line, "2.0 V");
    EXPECT_FALSE(readable()) << "only the start of the next line is left";

    // Half a buffer of bytes without a line end raises it too; draining lowers it.
    mem->arrive(clock.peekMs(), std::string(ring / 2, 'x'));
    // "3.0" was never read, so with the 32 new bytes 35 are waiting, past half of the 64-byte
    // ring, and '3' is still in front.
    EXPECT_EQ(serialPeek(port), '3');
    EXPECT_TRUE(readable());
    EXPECT_EQ(serialDrainInput(port), 0);
    EXPECT_FALSE(readable());
    EXPECT_EQ(serialWakeFd(nullptr), -1);
}

TEST_F(MemoryPortTest, OpenChecksItsArguments) {
    struct Case {
        int port, mode, rx, tx;
        std::int32_t baud;
        int parity, stop, data;
    };
    // Each row spoils one argument of an otherwise good open: the port number (2 and -1), mode,
    // receive size, baud rate, parity, stop bits and data bits.
    const Case bad[] = {
        {2, 3, 4200, 1000, 9600, 0, 1, 8}, {-1, 3, 4200, 1000, 9600, 0, 1, 8},
        {0, 1, 4200, 1000, 9600, 0, 1, 8}, {0, 3, 0, 1000, 9600, 0, 1, 8},
        {0, 3, 4200, 1000, 9601, 0, 1, 8}, {0, 3, 4200, 1000, 9600, 3, 1, 8},
        {0, 3, 4200, 1000, 9600, 0, 2, 8}, {0, 3, 4200, 1000, 9600, 0, 1, 7},
    };
    for (const Case& c : bad) {
        EXPECT_NE(serialOpen(c.port, c.mode, c.rx, c.tx, c.baud, c.parity, c.stop, c.data, 1, 1),
                  0);
        // A refused open must leave no port object behind.
        EXPECT_EQ(serialPortObject(0), nullptr);
    }
    for (std::int32_t baud : {1200, 2400, 4800, 9600, 19200}) {
        for (int parity : {0, 1, 2}) {
            ASSERT_EQ(serialOpen(1, 3, 4200, 1000, baud, parity, 1, 8, 1, 1), 0);
            EXPECT_EQ(factory.last()->settings().baud, baud);
            EXPECT_EQ(factory.last()->settings().parity, parity);
            // A second open is refused even with the same settings, and the close that follows
            // must still find the first port.
            EXPECT_NE(serialOpen(1, 3, 4200, 1000, baud, parity, 1, 8, 1, 1), 0); // in use
            EXPECT_EQ(serialClose(serialPortObject(1)), 0);
        }
    }
    // The arguments are good this time, so the failure comes from the factory and shows that a
    // failed device open leaves no object either.
    factory.failOpen(0, true);
    EXPECT_NE(serialOpen(0, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
    EXPECT_EQ(serialPortObject(0), nullptr);
    EXPECT_EQ(serialClose(nullptr), SERIAL_BAD_PORT);
}

} // namespace
