// The terminal back-end over a pseudo-terminal pair: configuration, exclusive open,
// byte transparency (0xFF survives the error marking) and failure to open.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "serial/port.h"
#include "serial/seams.h"
#include "serial/serial.h"
#include "serial/termios_speed.h"

namespace {

// B0 stands for no rate in the lookup's answers. 38400 and 115200 are rates that termios itself
// can express, so B0 for them shows that the lookup is held to SERIAL_BAUD_RATES rather than to
// what the system offers.
TEST(TermiosSpeed, EverySupportedRateHasItsSpeedAndNoOtherHasOne) {
    for (std::int32_t rate : SERIAL_BAUD_RATES)
        EXPECT_NE(serial::termiosSpeed(rate), B0) << rate;
    for (std::int32_t rate : {0, 300, 600, 38400, 115200})
        EXPECT_EQ(serial::termiosSpeed(rate), B0) << rate;
}

// A pseudo-terminal pair in which the test plays the meter: the port opens the slave by path(),
// while the test reads and writes master(). The object owns the master descriptor. An empty path
// means that the pair could not be set up.
class Pty {
public:
    Pty() {
        // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave cannot be opened until grantpt and unlockpt have both succeeded, so the path
        // is stored last.
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = ptsname(master_);
    }
    ~Pty() { closeMaster(); }
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    // Closing the master is what the slave side sees as a hang-up. Setting -1 afterwards lets a
    // test hang up early without the destructor closing the same number again.
    void closeMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    // Reads n bytes from the master, waiting for each (the port's thread sends them).
    std::string read(std::size_t n) {
        std::string s;
        while (s.size() < n) {
            pollfd p{master_, POLLIN, 0};
            // Five seconds are allowed for each chunk, not for the whole. A time-out gives back a
            // short string, so the caller's comparison fails instead of the test hanging.
            if (::poll(&p, 1, 5000) != 1)
                break;
            char buf[256];
            // The request is capped at what is still missing, so bytes beyond n stay in the
            // terminal for the next read.
            ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - s.size()));
            if (r <= 0)
                break;
            s.append(buf, static_cast<std::size_t>(r));
        }
        return s;
    }

private:
    int master_ = -1;
    std::string path_;
};

class DevicePortTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
    // device path.
    void SetUp() override { ASSERT_FALSE(pty.path().empty()); }
    // Runs while pty still exists, because members are destroyed after TearDown. The two variables
    // belong to the whole process and would otherwise carry over into the next test.
    void TearDown() override {
        serial::closeAllPorts();
        unsetenv("QL470_COM1");
        unsetenv("QL470_COM2");
    }
    Pty pty;
};

TEST_F(DevicePortTest, DevicePathsComeFromTheSettings) {
    unsetenv("QL470_COM1");
    unsetenv("QL470_COM2");
    EXPECT_EQ(serial::devicePath(0), "/dev/ttyS0");
    EXPECT_EQ(serial::devicePath(1), "/dev/ttyS1");
    // Set after devicePath(1) has already answered once: the new value must show, so the setting
    // may not be remembered from the first call.
    setenv("QL470_COM2", "/dev/ttyUSB0", 1);
    EXPECT_EQ(serial::devicePath(1), "/dev/ttyUSB0");
}

// The line settings the port asks the terminal for, per parity code; a
// pseudo-terminal keeps the parity check and the odd flag but drops the enable.
TEST_F(DevicePortTest, ParityCodesSetTheLineFlags) {
    setenv("QL470_COM1", pty.path().c_str(), 1);
    // Code 0 is no parity, 1 is odd and 2 is even. Even parity is the enable flag without PARODD,
    // which is why case 2 expects true and false.
    struct Case {
        int parity;
        bool enable, odd;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    for (const Case& c : cases) {
        termios asked{};
        // The seam shows the settings as requested, which the terminal cannot give back in full.
        // It captures a variable of this loop pass, so it is cleared right after the open.
        serial::seams().termios = [&](const termios& t) { asked = t; };
        ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 4800, c.parity, 1, 8, 1, 1), 0) << c.parity;
        serial::seams().termios = {};
        EXPECT_EQ((asked.c_cflag & PARENB) != 0, c.enable) << c.parity;
        EXPECT_EQ((asked.c_cflag & PARODD) != 0, c.odd) << c.parity;
        EXPECT_EQ((asked.c_iflag & INPCK) != 0, c.enable) << "errors checked, " << c.parity;
        // One comparison covers three settings: with CSTOPB and CRTSCTS in the mask, equality with
        // CS8 alone means 8 data bits, one stop bit and no hardware handshake.
        EXPECT_EQ(asked.c_cflag & (CSIZE | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
        EXPECT_EQ(cfgetispeed(&asked), static_cast<speed_t>(B4800));
        termios set{};
        ASSERT_EQ(tcgetattr(pty.master(), &set), 0);
        EXPECT_EQ((set.c_cflag & PARODD) != 0, c.odd) << c.parity;
        EXPECT_EQ((set.c_iflag & INPCK) != 0, c.enable) << c.parity;
        EXPECT_EQ(serialClose(serialPortObject(0)), 0);
    }
}

TEST_F(DevicePortTest, RawTransparentLineBothWays) {
    setenv("QL470_COM1", pty.path().c_str(), 1);
    ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 19200, 2, 1, 8, 1, 1), 0);
    SerialPort* port = serialPortObject(0);
    ASSERT_NE(port, nullptr);

    termios t{};
    ASSERT_EQ(tcgetattr(pty.master(), &t), 0); // the master reports the slave's settings
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // Line mode would hold bytes back until a line end, echo would send the meter its own text,
    // and ISIG would turn a byte such as 0x03 into a signal.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Software flow control would swallow 0x11 and 0x13, and ICRNL would turn a carriage return
    // into a line feed.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);

    EXPECT_EQ(serialWriteStringTimed(port, "QP 2", '\r', 1000), 0);
    // Four characters and the terminator that serialWriteStringTimed adds make five bytes.
    EXPECT_EQ(pty.read(5), "QP 2\r");

    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    // With error marking, a terminal driver reports a bad byte as FF 00 and the byte, and doubles
    // a genuine FF. These bytes hold FF 00 00 and FF 00 41 as plain data, which must not be taken
    // for errors. The explicit length 10 is needed because the literal contains zero bytes.
    binary += std::string("\xff\xff\xff\x00\x00\xff\x00\x41\r\n", 10);
    ASSERT_EQ(::write(pty.master(), binary.data(), binary.size()),
              static_cast<ssize_t>(binary.size()));
    std::string got(binary.size(), '\0');
    EXPECT_EQ(serialReadBlockTimed(port, got.data(), static_cast<int>(got.size()), 5000), 0);
    EXPECT_EQ(got, binary);
    // Zero in these counts shows that none of the look-alike sequences was taken for a line error
    // or a break.
    EXPECT_EQ(serialParityError(port), 0);
    EXPECT_EQ(serialFramingError(port), 0);
    EXPECT_EQ(serialBreakDetected(port), 0);
    EXPECT_EQ(serialStatusItem(0, SERIAL_ITEM_OVERFLOW), 0);
}

TEST_F(DevicePortTest, ALineEndWakesTheFdAndDrainEmptiesIt) {
    setenv("QL470_COM1", pty.path().c_str(), 1);
    ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
    SerialPort* port = serialPortObject(0);
    // The descriptor is polled for the rest of the test. It has to follow the presence of a line
    // end in the input, not the presence of bytes.
    pollfd p{serialWakeFd(port), POLLIN, 0};
    ASSERT_EQ(::write(pty.master(), "1.5", 3), 3);
    EXPECT_EQ(::poll(&p, 1, 100), 0) << "no line end yet";
    ASSERT_EQ(::write(pty.master(), " V\r\n", 4), 4);
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    // Peeking takes nothing: the line read below still begins with this '1'.
    EXPECT_EQ(serialPeek(port), '1');
    char line[100];
    EXPECT_EQ(serialReadLineTimed(port, line, sizeof line, SERIAL_TERM_CRLF, 5000), 0);
    EXPECT_STREQ(line, "1.5 V");
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the read took what raised it";
    // A carriage return alone is enough to raise the descriptor. Draining must then clear both the
    // bytes and the signal, or a caller polling it would wake for input that is gone.
    ASSERT_EQ(::write(pty.master(), "junk\r", 5), 5);
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(serialDrainInput(port), 0);
    EXPECT_EQ(serialPeek(port), SERIAL_TIMEOUT);
    EXPECT_EQ(::poll(&p, 1, 0), 0);
}

// A read waits for what it needs (its line end, its count), not for each byte, and
// still gets what arrived when its time-out passes.
TEST_F(DevicePortTest, ReadsEndWithTheirLineOrCountOrTakeWhatCameAtTheTimeOut) {
    setenv("QL470_COM1", pty.path().c_str(), 1);
    ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 19200, 0, 1, 8, 1, 1), 0);
    SerialPort* port = serialPortObject(0);
    // 23 bytes at 2 ms apart take roughly 50 ms, far below the one-second limit checked later. No
    // ASSERT may stand between here and the join: returning with the thread still joinable would
    // end the whole test program.
    std::thread meter([&] {
        for (char c : std::string("+1.2345 V DC 10:00:00\r\n")) {
            ::write(pty.master(), &c, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    char line[100];
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(serialReadLineTimed(port, line, sizeof line, SERIAL_TERM_CRLF, 5000), 0);
    auto took = std::chrono::steady_clock::now() - t0;
    meter.join();
    EXPECT_STREQ(line, "+1.2345 V DC 10:00:00");
    EXPECT_LT(took, std::chrono::milliseconds(1000)) << "woken by the line end, not the time-out";

    ASSERT_EQ(::write(pty.master(), "0123456789", 10), 10);
    char block[20];
    // Ten of the twenty bytes are there, so the call runs into its 300 ms limit. The result alone
    // does not tell how much arrived; serialTransferCount does.
    EXPECT_EQ(serialReadBlockTimed(port, block, 20, 300), SERIAL_TIMEOUT);
    EXPECT_EQ(serialTransferCount(port), 10) << "fewer than it waited for, but not lost";
    EXPECT_EQ(std::string(block, 10), "0123456789");
    ASSERT_EQ(::write(pty.master(), "abc\r", 4), 4);
    // The terminator here is a single character instead of SERIAL_TERM_CRLF. In both forms it is
    // left out of the returned line.
    EXPECT_EQ(serialReadLineTimed(port, line, sizeof line, '\r', 300), 0);
    EXPECT_STREQ(line, "abc");
}

TEST_F(DevicePortTest, FullRingLeavesBytesWithTheDriverInsteadOfLosingThem) {
    setenv("QL470_COM1", pty.path().c_str(), 1);
    // The third argument is 16 where the other tests pass 4200, so the 1000 bytes written below
    // cannot fit in the ring at once and have to be fetched in many rounds.
    ASSERT_EQ(serialOpen(0, 3, 16, 1000, 19200, 0, 1, 8, 1, 1), 0);
    SerialPort* port = serialPortObject(0);
    std::string sent;
    // Because 7 and 256 share no factor, the values repeat only after 256 bytes. A lost or doubled
    // stretch therefore shifts the pattern and shows in the comparison.
    for (int i = 0; i < 1000; ++i)
        sent.push_back(static_cast<char>(i * 7));
    ASSERT_EQ(::write(pty.master(), sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::string got(sent.size(), '\0');
    EXPECT_EQ(serialReadBlockTimed(port, got.data(), static_cast<int>(got.size()), 5000), 0);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(serialStatusItem(0, SERIAL_ITEM_OVERFLOW), 0);
}

TEST_F(DevicePortTest, ExclusiveOpenAndReopen) {
    setenv("QL470_COM1", pty.path().c_str(), 1);
    setenv("QL470_COM2", pty.path().c_str(), 1);
    ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
    // Both settings name one device, so the second open must be refused although port 1 itself is
    // free. The refusal may leave no port object behind.
    EXPECT_NE(serialOpen(1, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0); // the same device
    EXPECT_EQ(serialPortObject(1), nullptr);
    EXPECT_EQ(serialClose(serialPortObject(0)), 0);
    // Closing port 0 gives up the exclusive hold, and the other port number can then take the
    // device.
    EXPECT_EQ(serialOpen(1, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
}

TEST_F(DevicePortTest, MissingOrNonTerminalDevicesFailAtOnce) {
    // The first path does not exist, while /dev/null can be opened but is no terminal.
    for (const char* path : {"/nonexistent/ttyS9", "/dev/null", "/etc/hostname"}) {
        SCOPED_TRACE(path);
        setenv("QL470_COM1", path, 1);
        EXPECT_NE(serialOpen(0, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
        EXPECT_EQ(serialPortObject(0), nullptr);
    }
}

TEST_F(DevicePortTest, HangUpLeavesThePortUsable) {
    setenv("QL470_COM1", pty.path().c_str(), 1);
    ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
    SerialPort* port = serialPortObject(0);
    ASSERT_EQ(::write(pty.master(), "ab", 2), 2);
    char buf[2];
    // Reading both bytes first shows that the line worked and leaves nothing waiting, so the
    // time-out after the hang-up cannot be confused with unread data.
    ASSERT_EQ(serialReadBlockTimed(port, buf, 2, 5000), 0);
    pty.closeMaster();
    // With a time-out of 0 a dead line still reads as a time-out here. The next test shows that
    // serialPeek is the call that reports the loss.
    EXPECT_EQ(serialReadBlockTimed(port, buf, 1, 0), SERIAL_TIMEOUT);
    EXPECT_EQ(serialDrainInput(port), 0);
    EXPECT_EQ(serialClose(port), 0);
}

TEST_F(DevicePortTest, AHungUpDeviceFailsALookForMoreOnceItsBytesAreReadAndOpensAgainWhenBack) {
    // The path stands for the device, as a USB adapter's or the simulator's link does.
    char dir[] = "/tmp/ql470-hangup.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/com1";
    ASSERT_EQ(::symlink(pty.path().c_str(), link.c_str()), 0);
    setenv("QL470_COM1", link.c_str(), 1);
    ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
    SerialPort* port = serialPortObject(0);
    ASSERT_EQ(::write(pty.master(), "ab\r\n", 4), 4);
    char line[8];
    ASSERT_EQ(serialReadLineTimed(port, line, sizeof line, SERIAL_TERM_CRLF, 5000), 0);
    EXPECT_EQ(serialPeek(port), SERIAL_TIMEOUT) << "nothing waits, the device is there";
    pty.closeMaster();
    int seen = SERIAL_TIMEOUT;
    // The hang-up is noticed by another thread, so the answer changes at an unknown moment. 500
    // rounds of 10 ms allow about five seconds for it.
    for (int i = 0; i < 500 && seen == SERIAL_TIMEOUT; ++i) {
        seen = serialPeek(port);
        if (seen == SERIAL_TIMEOUT)
            ::usleep(10000); // the port's thread sees the hang-up
    }
    EXPECT_EQ(seen, SERIAL_IO_ERROR);

    Pty back;
    ASSERT_FALSE(back.path().empty());
    // The link is pointed at a new pair while the old port is still open. The setting keeps the
    // same text throughout, so the reopen must follow the link afresh.
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink(back.path().c_str(), link.c_str()), 0);
    EXPECT_EQ(serialClose(port), 0);
    ASSERT_EQ(serialOpen(0, 3, 4200, 1000, 9600, 0, 1, 8, 1, 1), 0);
    // The old pointer belonged to the port just closed, so the object is fetched again.
    port = serialPortObject(0);
    ASSERT_EQ(::write(back.master(), "cd\r\n", 4), 4);
    ASSERT_EQ(serialReadLineTimed(port, line, sizeof line, SERIAL_TERM_CRLF, 5000), 0);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(serialPeek(port), SERIAL_TIMEOUT);
    // Closed here rather than left to TearDown, because back is a local and goes away before
    // TearDown runs.
    serialClose(port);
    ::unlink(link.c_str());
    ::rmdir(dir);
}

} // namespace
