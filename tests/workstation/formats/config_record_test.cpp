// Setups: the block, setup files and the decoded texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "data_bytes.h"
#include "dos/file.h"
#include "dos/seams.h"
#include "formats/config_display.h"
#include "formats/config_record.h"
#include "formats/data_file.h"
#include "formats/message_table.h"
#include "temp_drives.h"

namespace {

using namespace std::string_literals;

using databytes::bytesOf;
using databytes::patternBlock;

// Checks the run tables first, because the expected bytes further down are worked out from them.
TEST(SetupBlock, ConversionSwapsTheWordsAndLeavesTheBytes) {
    // The runs cover the block exactly once, 73 words.
    int owner[CONFIG_BLOCK_SIZE] = {};
    int words = 0;
    for (const ConfigRun& r : configWordRuns) {
        // Both ends of a run are inclusive, hence the + 1. An odd length would leave half a word
        // over.
        ASSERT_EQ((r.last - r.first + 1) % 2, 0);
        words += (r.last - r.first + 1) / 2;
        for (int i = r.first; i <= r.last; ++i) {
            ++owner[i];
        }
    }
    // Word runs add 1 and byte runs add 10, so a byte covered once ends at 1 or 10. A gap stays 0,
    // and an overlap shows as 2, 11 or 20, none of which passes the check below.
    for (const ConfigRun& r : configByteRuns) {
        for (int i = r.first; i <= r.last; ++i) {
            owner[i] += 10;
        }
    }
    EXPECT_EQ(words, 73);
    for (std::size_t i = 0; i < CONFIG_BLOCK_SIZE; ++i) {
        EXPECT_TRUE(owner[i] == 1 || owner[i] == 10) << "offset " << i;
    }

    ConfigRecord record;
    record.rawBlock = patternBlock();
    // The raw block holds words high byte first, so 00 05 at offsets 2 and 3 must come out as 5 in
    // the PC's order.
    record.rawBlock.bytes[2] = 0x00;
    record.rawBlock.bytes[3] = 0x05;
    record.convertConfigBlock();
    EXPECT_EQ(record.hostBlock.word(cfg::FUNCTION), 5);
    for (std::size_t i = 0; i < CONFIG_BLOCK_SIZE; ++i) {
        // i ^ 1 is the other byte of the pair: host byte 2 comes from raw byte 3 and host byte 3
        // from raw byte 2. This relies on words starting at even offsets.
        std::uint8_t expected =
            owner[i] == 10 ? record.rawBlock.bytes[i] : record.rawBlock.bytes[i ^ 1];
        EXPECT_EQ(record.hostBlock.bytes[i], expected) << "offset " << i;
    }
    // These two stretches are given by offset instead of taken from the run tables, so a table
    // that wrongly listed them as words would fail here, although the loop above would agree with
    // it.
    EXPECT_EQ(std::memcmp(&record.hostBlock.bytes[0x98], &record.rawBlock.bytes[0x98], 20), 0);
    EXPECT_EQ(std::memcmp(&record.hostBlock.bytes[0x8A], &record.rawBlock.bytes[0x8A], 4), 0);
}

// Setup files: the section header (12 bytes) and the block behind the identity block.
class SetupFile : public ::testing::Test {
protected:
    // The write hook is global to the process, so one left in place would also act on the tests
    // that follow.
    void TearDown() override { dos::seams().write = {}; }
    static std::string header(std::uint16_t kind, std::uint16_t version, std::uint16_t revision,
                              std::uint32_t length, std::int16_t extraLength) {
        std::string h;
        // Appends the low n bytes of v, lowest first, whatever the host's byte order: 176 in four
        // bytes is B0 00 00 00. The widths 2, 2, 2, 4 and 2 add up to the 12 bytes of the header.
        auto put = [&h](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) {
                h += static_cast<char>((v >> (8 * i)) & 0xFF);
            }
        };
        put(kind, 2);
        put(version, 2);
        put(revision, 2);
        put(length, 4);
        put(static_cast<std::uint16_t>(extraLength), 2);
        return h;
    }
    // The file is stored under a lower-case name and opened by an upper-case DOS path, so opening
    // it also depends on the drive mapping ignoring case. There is no identity block in front,
    // because loadConfigFile starts reading where the handle stands.
    int open(const std::string& bytes) {
        TempDrives::put(drives.c() / "s.47c", bytes);
        return dos::open("C:\\S.47C", dos::RDWR | dos::BINARY);
    }
    static bool isOpen(int handle) { return dos::hostDescriptor(handle) >= 0; }
    TempDrives drives;
};

// The kind is tested before version and revision, and those before the length. A header that is
// read but rejected leaves closing to the caller, unlike a failed read or write, where the handle
// is closed already.
TEST_F(SetupFile, HeaderTestsInOrderLeaveTheHandleOpen) {
    struct Case {
        const char* what;
        std::string head;
        std::int16_t result;
    } cases[] = {
        {"kind 1", header(1, 1, 0, 176, 0), MSG_NOT_CONFIG_FILE},
        {"kind 1 and version 2: the kind first", header(1, 2, 0, 176, 0), MSG_NOT_CONFIG_FILE},
        {"version 2", header(2, 2, 0, 176, 0), FILE_BAD_VERSION},
        {"revision 1", header(2, 1, 1, 176, 0), FILE_BAD_VERSION},
        {"length 175", header(2, 1, 0, 175, 0), SECTION_BAD_LENGTH},
    };
    for (const Case& c : cases) {
        int h = open(c.head + bytesOf(patternBlock()));
        ASSERT_GE(h, 0);
        ConfigRecord record;
        EXPECT_EQ(record.loadConfigFile(h), c.result) << c.what;
        EXPECT_TRUE(isOpen(h)) << c.what;
        dos::close(h);
    }
    // A file that ends inside the header keeps the constructor's kind 3.
    int h = open(header(2, 1, 0, 176, 0).substr(0, 1));
    // The single byte is 02, the low half of a valid kind. Merged into the constructor's 3 it
    // would make 2 and pass the kind test, so an incomplete field must not count.
    ConfigRecord record;
    EXPECT_EQ(record.loadConfigFile(h), MSG_NOT_CONFIG_FILE);
    dos::close(h);
}

// The four bytes XYZW belong to the extra part announced by extraLength; if they were not skipped,
// they would land at the start of the block.
TEST_F(SetupFile, LoadReadsTheBlockBehindAnExtraPartAndConvertsIt) {
    int h = open(header(2, 1, 0, 176, 4) + "XYZW" + bytesOf(patternBlock()));
    ConfigRecord record;
    ASSERT_EQ(record.loadConfigFile(h), 0);
    EXPECT_TRUE(isOpen(h));
    dos::close(h);
    EXPECT_EQ(bytesOf(record.rawBlock), bytesOf(patternBlock()));
    // The pattern gives raw bytes 0 and 1 the values 3 and 10, so host byte 0 must be 10 after the
    // swap.
    EXPECT_EQ(record.hostBlock.bytes[0], record.rawBlock.bytes[1]);
    EXPECT_EQ(record.sectionHeader->extraLength, 4);
}

TEST_F(SetupFile, AShortFileLoadsWithTheRestOfTheBlockZero) {
    // A record that held another setup before: nothing of it may remain.
    ConfigRecord record;
    record.rawBlock = patternBlock();
    int h = open(header(2, 1, 0, 176, 0) + "\x00\x07\x00\x01"s);
    // The header promises 176 bytes but only four follow. Reaching the end of the file early is
    // not an error here.
    ASSERT_EQ(record.loadConfigFile(h), 0);
    dos::close(h);
    // The four bytes are two words, high byte first: 00 07 at offset 0 is 7, and 00 01 at offset 2
    // is 1.
    EXPECT_EQ(record.hostBlock.word(cfg::FUNCTION), 1);
    EXPECT_EQ(record.hostBlock.word(0), 7);
    for (std::size_t i = 4; i < CONFIG_BLOCK_SIZE; ++i) {
        EXPECT_EQ(record.rawBlock.bytes[i], 0) << "offset " << i;
    }
}

TEST_F(SetupFile, AFailedReadClosesTheHandle) {
    ConfigRecord record;
    // Reading from handle -1 fails outright, which is reported as an error, whereas a file that is
    // merely short is accepted.
    EXPECT_EQ(record.loadConfigFile(-1), MSG_READ_ERROR);
}

TEST_F(SetupFile, SaveWritesTheSetupHeaderAndTheRawBlockWithoutAnExtraPart) {
    // The record is loaded from a file with an extra part, so its own header holds extraLength 4.
    // The saved header must still say 0, which shows that it is not a copy of the loaded one.
    int in = open(header(2, 1, 0, 176, 4) + "XYZW" + bytesOf(patternBlock()));
    ConfigRecord record;
    ASSERT_EQ(record.loadConfigFile(in), 0);
    dos::close(in);

    int out = dos::open("C:\\OUT.47C", dos::RDWR | dos::BINARY | dos::CREAT | dos::TRUNC);
    ASSERT_GE(out, 0);
    ASSERT_EQ(record.saveConfigFile(out), 0);
    EXPECT_TRUE(isOpen(out));
    dos::close(out);
    EXPECT_EQ(TempDrives::get(drives.c() / "OUT.47C"),
              "\x02\x00\x01\x00\x00\x00\xB0\x00\x00\x00\x00\x00"s + bytesOf(patternBlock()));
}

TEST_F(SetupFile, AFailedOrShortWriteIsAWriteErrorWithTheHandleClosed) {
    struct Case {
        const char* what;
        dos::WriteHook hook;
        int errorNumber;
    } cases[] = {
        {"disk full in the block",
         [](int fd, const void* d, std::size_t n) -> ssize_t {
             // The hook tells the block from the header by its size alone, so the header still
             // reaches the disk and the failure falls in the middle of the save.
             if (n == CONFIG_BLOCK_SIZE) {
                 errno = ENOSPC;
                 return -1;
             }
             return ::write(fd, d, n);
         },
         ENOSPC},
        {"block stored short, then no room",
         [](int fd, const void* d, std::size_t n) -> ssize_t {
             // Only 100 bytes of the block are taken. A follow-up write for the rest is smaller
             // than the block and is refused below, while the 12-byte header is let through by its
             // length.
             if (n == CONFIG_BLOCK_SIZE) {
                 return ::write(fd, d, 100);
             }
             if (n < CONFIG_BLOCK_SIZE && n != 12) {
                 errno = ENOSPC;
                 return -1;
             }
             return ::write(fd, d, n);
         },
         ENOSPC},
        {"header write fails",
         [](int, const void*, std::size_t) -> ssize_t {
             errno = EIO;
             return -1;
         },
         EIO},
    };
    for (const Case& c : cases) {
        ConfigRecord record;
        record.rawBlock = patternBlock();
        int out = dos::open("C:\\OUT.47C", dos::RDWR | dos::BINARY | dos::CREAT | dos::TRUNC);
        ASSERT_GE(out, 0);
        dos::seams().write = c.hook;
        EXPECT_EQ(record.saveConfigFile(out), MSG_WRITE_ERROR) << c.what;
        // The handle has been closed by the time save returns, so the errno of the failed write
        // has to survive that close.
        EXPECT_EQ(errno, c.errorNumber) << c.what;
        dos::seams().write = {};
        EXPECT_FALSE(isOpen(out)) << c.what;
    }
}

// The decoded texts of a block in the PC's byte order.
class SetupTexts : public ::testing::Test {
protected:
    void SetUp() override { block.bytes[cfg::VALID] = 1; }
    // Stores the value in the host's byte order, as in a converted block. memcpy avoids any demand
    // on the alignment of the offset.
    void set(std::size_t offset, std::uint16_t value) {
        std::memcpy(&block.bytes[offset], &value, sizeof value);
    }
    // Formats the whole block afresh on each call, so the result reflects the latest set(). The
    // marker text keeps a field that was left out apart from one whose text is empty.
    std::string text(int numberId, float scale = 1.0f) {
        ConfigFieldText out[CONFIG_FIELD_TEXTS_MAX];
        std::size_t n = configFieldTexts(block, scale, out, CONFIG_FIELD_TEXTS_MAX);
        for (std::size_t i = 0; i < n; ++i) {
            if (out[i].numberId == numberId) {
                return out[i].text;
            }
        }
        return "<not written>";
    }
    ConfigBlock block;
};

TEST_F(SetupTexts, ValuesByTheirTablesAndRules) {
    set(cfg::FUNCTION, 17);
    // The literal is split because the A would otherwise be read as a further hex digit of \xB5.
    EXPECT_EQ(text(80), "Function: \xB5"
                        "A DC");
    set(cfg::FUNCTION, 8);
    set(cfg::PRIMARY_READING, 3);
    set(cfg::SECONDARY_READING, 2);
    // Primary reading 3 shows the text of the function, and function 8 reads Ohms.
    EXPECT_EQ(text(47), "Primary Reading: Ohms");
    EXPECT_EQ(text(48), "Secondary Reading: dB");
    set(cfg::REL, 5);
    // A value other than 1 still counts as on, and likewise overload 7 below reads as OL.
    EXPECT_EQ(text(36), "Rel: On");
    EXPECT_EQ(text(60), "Function Reading: In Range");
    set(cfg::FUNCTION_GROUP + cfg::GROUP_OVERLOAD, 7);
    EXPECT_EQ(text(60), "Function Reading: OL");
    set(cfg::DC_AC_RMS, 1);
    EXPECT_EQ(text(50), "DC && AC rms: On");
    set(cfg::TIME_SETTING, 1);
    EXPECT_EQ(text(70), "Time Setting: 4.2 \xB5s");
    set(cfg::HZ_GROUP + cfg::GROUP_RANGE, 96);
    EXPECT_EQ(text(64), "Hz Reading Range: 1000 \xB5s");
    set(cfg::DIODE, 4);
    // This field says Unknown without the number, unlike the fields in the next test.
    EXPECT_EQ(text(73), "Diode: Unknown");

    // Every field is written once, thresholds included (range 0 has them).
    ConfigFieldText out[CONFIG_FIELD_TEXTS_MAX];
    EXPECT_EQ(configFieldTexts(block, 1.0f, out, CONFIG_FIELD_TEXTS_MAX), 40u);
}

TEST_F(SetupTexts, ValuesOutsideTheirTablesSayTheyAreUnknown) {
    set(cfg::FUNCTION, 29);
    EXPECT_EQ(text(80), "Function: Unknown (29)");
    set(cfg::PRIMARY_READING, 3); // the Function's text, itself unknown
    // The number in brackets is the function's 29, not the 3 stored for the primary reading.
    EXPECT_EQ(text(47), "Primary Reading: Unknown (29)");
    set(cfg::SECONDARY_READING, 65535);
    // The value is printed as unsigned 16 bits, so it appears as 65535 and not as -1.
    EXPECT_EQ(text(48), "Secondary Reading: Unknown (65535)");
    set(cfg::FUNCTION_GROUP + cfg::GROUP_RANGE, 100);
    EXPECT_EQ(text(61), "Function Range: Unknown (100)");
    EXPECT_EQ(text(75), "<not written>");
    set(cfg::FUNCTION_GROUP + cfg::GROUP_RANGE, 86); // named, but no scale row
    EXPECT_EQ(text(61), "Function Range: 300M Ohms Calc");
    EXPECT_EQ(text(76), "<not written>");
    set(cfg::TIME_SETTING, 22);
    EXPECT_EQ(text(70), "Time Setting: Unknown (22)");
}

TEST_F(SetupTexts, LogicTransitions) {
    struct Case {
        std::uint16_t a, b, c;
        const char* text;
    } cases[] = {
        {0, 0, 0, "High"}, {1, 0, 0, "Low"},       {1, 1, 0, "High && Low"},
        {0, 1, 0, "High"}, {0, 0, 1, "No Detect"}, {1, 1, 9, "No Detect"},
    };
    // A non-zero third word wins over the other two, be it 1 or 9. Otherwise the first word
    // decides between High and Low, and the second matters only when the first is set, where it
    // gives both.
    for (const Case& c : cases) {
        set(cfg::LOGIC_TRANSITIONS_1, c.a);
        set(cfg::LOGIC_TRANSITIONS_2, c.b);
        set(cfg::LOGIC_TRANSITIONS_3, c.c);
        EXPECT_EQ(text(72), std::string("Logic Transitions: ") + c.text)
            << c.a << "," << c.b << "," << c.c;
    }
}

TEST_F(SetupTexts, Thresholds) {
    // Range 0, dual trigger.
    block.bytes[cfg::THRESHOLD_DUAL_POSITIVE] = 130;
    block.bytes[cfg::THRESHOLD_NEGATIVE] = 126;
    // The byte is an offset from 128, times the scale, divided by the range's divisor. Here (130 -
    // 128) * 0.5 is 1 V, shown as 1000.00mV, and 126 gives the same amount below zero.
    EXPECT_EQ(text(75, 0.5f), "Positive Threshold: 1000.00mV");
    EXPECT_EQ(text(76, 0.5f), "Negative Threshold: -1000.00mV");
    // A file opened before any read from the meter: scale 0.0.
    EXPECT_EQ(text(75, 0.0f), "Positive Threshold: 0.00mV");

    // Range 1 (divisor 0.1 in single precision), single trigger, positive slope.
    set(cfg::FUNCTION_GROUP + cfg::GROUP_RANGE, 1);
    set(cfg::TRIGGER_MODE, 1);
    block.bytes[cfg::THRESHOLD_SINGLE_POSITIVE] = 138;
    // (138 - 128) * 0.25 = 2.5, and 2.5 / 0.1 = 25.00. A single trigger has its own positive byte,
    // and only the side of the chosen slope gets a value; the other shows dashes.
    EXPECT_EQ(text(75, 0.25f), "Positive Threshold: 25.00V");
    EXPECT_EQ(text(76, 0.25f), "Negative Threshold: ----- ");
    // Negative slope.
    set(cfg::TRIGGER_SLOPE, 1);
    EXPECT_EQ(text(75, 0.25f), "Positive Threshold: ----- ");
    // The negative byte is still the 126 set for the dual trigger: -2 * 0.25 / 0.1 = -5.00.
    EXPECT_EQ(text(76, 0.25f), "Negative Threshold: -5.00V");

    // 300 Ohms: no thresholds.
    set(cfg::FUNCTION_GROUP + cfg::GROUP_RANGE, 19);
    EXPECT_EQ(text(75), "<not written>");
    EXPECT_EQ(text(76), "<not written>");

    // A wild scale gives a long number, whole.
    set(cfg::FUNCTION_GROUP + cfg::GROUP_RANGE, 4);
    block.bytes[cfg::THRESHOLD_NEGATIVE] = 0;
    // -128 * 3.0e38 is -3.84e40, beyond the range of a float, so printing it in digits takes wider
    // arithmetic and a buffer of well over 60 characters.
    std::string t = text(76, 3.0e38f);
    EXPECT_EQ(t.substr(0, 21), "Negative Threshold: -");
    EXPECT_EQ(t.substr(t.size() - 4), ".00V");
    EXPECT_GT(t.size(), 60u);
}

TEST_F(SetupTexts, Titles) {
    // Clears the whole field first so that no tail of a longer earlier name remains. The name may
    // be at most NAME_SIZE bytes.
    auto name = [this](const std::string& n) {
        std::memset(&block.bytes[cfg::NAME], 0, cfg::NAME_SIZE);
        std::memcpy(&block.bytes[cfg::NAME], n.data(), n.size());
    };
    name("BENCH$1");
    // Number 0 gives a fixed title and ignores the stored name.
    EXPECT_EQ(configTitle(block, 0), "Present Configuration");
    EXPECT_EQ(configTitle(block, 3), "Configuration 3 - BENCH\xE6"
                                     "1");
    name("ABC");
    // A negative number is left out, but the spaces on both sides of it stay, hence the two in a
    // row.
    EXPECT_EQ(configTitle(block, -1), "Configuration  - ABC");
    name("10K'");
    EXPECT_EQ(configTitle(block, 7), "Configuration 7 - 10K\xEA");
    name("ABCDEFGHIJKLMNOPQRST"); // 20 characters and no NUL; the valid word follows
    // With no NUL to stop at, a title that read past the 20 characters would pick up this X.
    block.bytes[cfg::VALID] = 'X';
    EXPECT_EQ(configTitle(block, 1), "Configuration 1 - ABCDEFGHIJKLMNOPQRST");
}

} // namespace
