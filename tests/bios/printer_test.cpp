// The BIOS printer service over a host path, and its test double.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "bios/fake_printer.h"
#include "bios/printer.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    EXPECT_FALSE(fs::exists(dir / "lpt1"));
    EXPECT_NE(bios::printerStatus(2), bios::PRINTER_READY) << "only printers 0 and 1 exist";
}

TEST_F(HostPrinter, AFileIsAReadyPrinterThatKeepsEveryByte) {
    std::ofstream(dir / "lpt1") << "earlier job|";
    std::ofstream(dir / "lpt2");
    ASSERT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    for (unsigned char c : std::string("\x1b*b2W\x00\x0d\n", 8)) {
        EXPECT_EQ(bios::printCharacter(0, c), bios::PRINTER_READY);
    }
    EXPECT_EQ(bios::printCharacter(0, 0x0C), bios::PRINTER_READY);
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
    ASSERT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    EXPECT_NE(bios::printCharacter(0, 'A') & bios::PRINTER_IO_ERROR, 0);
}

TEST(FakePrinter, ScriptsTheStatusPerCharacter) {
    bios::FakePrinter fake;
    fake.statusAt[3] = bios::PRINTER_PAPER_OUT;
    bios::ScopedPrinter scoped(0, fake);
    EXPECT_EQ(bios::printerStatus(0), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(0, 'a'), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(0, 'b'), bios::PRINTER_READY);
    EXPECT_EQ(bios::printCharacter(0, 'c'), bios::PRINTER_PAPER_OUT);
    EXPECT_EQ(fake.printed, "abc");
}

} // namespace
