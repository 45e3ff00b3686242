// The BIOS printer service over a host path, and its test double.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "bios/fake_printer.h"
#include "pipe_reader.h"
#include "bios/printer.h"
#include "dos/printer.h"
#include "pc/clock.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that CR, LF and NUL compare byte for byte. A missing file gives an empty
// string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points both printer variables at paths in a fresh directory where nothing exists yet. Each test
// decides what the printer is by what it puts there: nothing, a file or a pipe.
class HostPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ql470-lpt-XXXXXX";
        dir = ::mkdtemp(pattern);
        ::setenv("QL470_LPT1", (dir / "lpt1").c_str(), 1);
        ::setenv("QL470_LPT2", (dir / "lpt2").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QL470_LPT1");
        ::unsetenv("QL470_LPT2");
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(HostPrinter, AMissingPrinterIsNotReadyAndNeverCreated) {
    std::uint8_t s = bios::printerStatus(0);
    EXPECT_NE(s, bios::PRINTER_READY);
    EXPECT_NE(s & bios::PRINTER_IO_ERROR, 0);
    EXPECT_NE(bios::printCharacter(0, 'A') & bios::PRINTER_IO_ERROR, 0);
    // Checked after both the status call and the print call, so a file made by either would show.
    EXPECT_FALSE(fs::exists(dir / "lpt1"));
    EXPECT_NE(bios::printerStatus(2), bios::PRINTER_READY) << "only printers 0 and 1 exist";
}

TEST_F(HostPrinter, AFileIsAReadyPrinterThatKeepsEveryByte) {
    // The temporary stream closes at the end of the statement, so the earlier job is in the file
    // before the printer is first asked.
    std::ofstream(dir / "lpt1") << "earlier job|";
    std::ofstream(dir / "lpt2");
    ASSERT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    // The length 8 is given because the data holds a NUL, where a plain literal would end: ESC * b
    // 2 W, NUL, CR, LF.
    for (unsigned char c : std::string("\x1b*b2W\x00\x0d\n", 8)) {
        EXPECT_EQ(bios::printCharacter(0, c), bios::PRINTER_READY);
    }
    EXPECT_EQ(bios::printCharacter(0, 0x0C), bios::PRINTER_READY);
    // 12 bytes of earlier job, 8 from the loop and the form feed make 21. No endPrintJob() came
    // before, so each byte must reach the file without waiting for the end of the job.
    EXPECT_EQ(slurp(dir / "lpt1"), std::string("earlier job|\x1b*b2W\x00\x0d\n\x0c", 21))
        << "appended, unchanged";
    EXPECT_EQ(bios::printerStatus(1), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(1, 'x'), bios::PRINTER_READY);
    EXPECT_EQ(slurp(dir / "lpt2"), "x");
}

TEST_F(HostPrinter, AFailedWriteIsAnIoError) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    ::setenv("QL470_LPT1", "/dev/full", 1);
    // /dev/full opens like a working device and fails on writing, so the status is ready and the
    // error appears with the first character.
    ASSERT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    EXPECT_NE(bios::printCharacter(0, 'A') & bios::PRINTER_IO_ERROR, 0);
}

// A printer that is a pipe to a print filter.
class PipePrinter : public HostPrinter {
protected:
    void SetUp() override {
        HostPrinter::SetUp();
        fifo = dir / "lpt1";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Without this, writing to a pipe whose reader has left would kill the test process
        // instead of failing with an error.
        previousPipe = std::signal(SIGPIPE, SIG_IGN); // as the programs have it
    }
    void TearDown() override {
        dos::setPrinterAbortCheck({});
        reader.close();
        std::signal(SIGPIPE, previousPipe);
        HostPrinter::TearDown();
    }
    void startReader() { reader.open(fifo); }
    std::string drain(bool& eof) { return reader.drain(eof); }
    fs::path fifo;
    PipeReader reader;
    void (*previousPipe)(int) = SIG_DFL;
    // Waiting for the printer moves this clock, so the tests can measure a timeout without sitting
    // through it. scopedClock refers to clock and therefore has to be declared after it.
    pc::ManualClock clock{0};
    pc::ScopedClock scopedClock{clock};
};

TEST_F(PipePrinter, AFormFeedInTheDataStaysInTheJobThatEndsWhenTheProgramSaysSo) {
    startReader();
    ASSERT_GE(reader.fd(), 0);
    ASSERT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    const std::string job("\x1b*b3W\x0c\x0c\x01raster\x0c", 14);
    for (unsigned char c : job) {
        ASSERT_EQ(bios::printCharacter(0, c), bios::PRINTER_READY);
    }
    // Starts as true so that the false expected below must come from drain(). An open writer with
    // nothing more to read makes read() fail, while a closed one makes it return 0.
    bool eof = true;
    EXPECT_EQ(drain(eof), job);
    EXPECT_FALSE(eof) << "the job is still open after the form feeds in it";
    bios::endPrintJob(0);
    EXPECT_EQ(drain(eof), "");
    EXPECT_TRUE(eof) << "ended: the filter sees the whole job";
}

TEST_F(PipePrinter, NobodyReadingTimesOutWithinTheBound) {
    // Nobody opened the pipe: its open would wait for ever.
    std::uint8_t s = bios::printerStatus(0);
    EXPECT_EQ(s & bios::PRINTER_TIMEOUT, bios::PRINTER_TIMEOUT);
    EXPECT_NE(s, bios::PRINTER_READY);
    EXPECT_GE(clock.peekMs(), dos::PRINTER_WAIT_MS);
    EXPECT_LE(clock.peekMs(), dos::PRINTER_WAIT_MS + 100);

    // A reader that takes nothing: the pipe fills, then the printer times out.
    startReader();
    // Shrinks the pipe to 4096 bytes so that it fills after few characters.
    ASSERT_GE(::fcntl(reader.fd(), F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    const std::int64_t start = clock.peekMs();
    int printed = 0;
    std::uint8_t last = bios::PRINTER_READY;
    // The cap ends the loop even if the printer never times out. last keeps the status that
    // stopped it, and the refused character is not counted in printed.
    while (printed < 100000 && (last = bios::printCharacter(0, 'x')) == bios::PRINTER_READY) {
        ++printed;
    }
    EXPECT_EQ(last, bios::PRINTER_TIMEOUT);
    EXPECT_GE(printed, 4096);
    // Measured from start, because the timeout above has already moved the clock. The bound covers
    // the whole loop, so accepted characters may add next to no waiting.
    EXPECT_LE(clock.peekMs() - start, dos::PRINTER_WAIT_MS + 100);
}

TEST_F(PipePrinter, AReaderThatLeavesIsAnIoErrorAndTheNextJobOpensAgain) {
    startReader();
    ASSERT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    ASSERT_EQ(bios::printCharacter(0, 'a'), bios::PRINTER_READY);
    reader.close();
    EXPECT_EQ(bios::printCharacter(0, 'b') & bios::PRINTER_IO_ERROR, bios::PRINTER_IO_ERROR);
    startReader();
    EXPECT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(0, 'c'), bios::PRINTER_READY);
    bios::endPrintJob(0);
    bool eof = false;
    // The unread 'a' must be gone as well. A pipe drops its contents once both ends are closed, so
    // this holds only if the failed write let go of the writing end; otherwise "ac" would arrive.
    EXPECT_EQ(drain(eof), "c");
}

TEST_F(PipePrinter, TheAbortCheckEndsTheWaitWhenItSaysSo) {
    int asked = 0;
    // Answers false three times and true on the fourth call, hence the 4 below. It refers to the
    // local asked, and TearDown() removes it.
    dos::setPrinterAbortCheck([&asked] { return ++asked > 3; });
    EXPECT_EQ(bios::printerStatus(0) & bios::PRINTER_TIMEOUT, bios::PRINTER_TIMEOUT);
    EXPECT_EQ(asked, 4) << "asked at every step until it said so";
    EXPECT_LE(clock.peekMs(), 200);
}

TEST(FakePrinter, ScriptsTheStatusPerCharacter) {
    bios::FakePrinter fake;
    // Positions count from 1, so the 3 belongs to 'c'. The fake still records that character in
    // printed although it reports paper out for it.
    fake.statusAt[3] = bios::PRINTER_PAPER_OUT;
    bios::ScopedPrinter scoped(0, fake);
    EXPECT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(0, 'a'), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(0, 'b'), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(0, 'c'), bios::PRINTER_PAPER_OUT);
    EXPECT_EQ(fake.printed, "abc");
}

} // namespace
