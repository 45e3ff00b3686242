// The identity block and section header on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "data_bytes.h"
#include "dos/file.h"
#include "dos/seams.h"
#include "formats/data_file.h"
#include "temp_drives.h"

namespace {

using databytes::goodIdentity;

using namespace std::string_literals;

// A file holding bytes, opened in binary mode.
class DiskFile : public ::testing::Test {
protected:
    TempDrives drives;
    // Stored in lower case and opened by an upper-case DOS path; the handle stands at the first
    // byte.
    int open(const std::string& bytes) {
        TempDrives::put(drives.c() / "f.bin", bytes);
        return dos::open("C:\\F.BIN", dos::RDWR | dos::BINARY);
    }
    // A closed handle has no host descriptor behind it, which shows as a negative number.
    static bool isOpen(int handle) { return dos::hostDescriptor(handle) >= 0; }
};

TEST_F(DiskFile, IdentityTestsInOrder) {
    // The fields start at offsets 0, 11, 13, 15, 17 and 21, and the substr calls cut there to
    // replace one field at a time. The case with two wrong fields shows that the type is tested
    // before the kind. In the 15-byte file revision 0 passes as valid, so the size, 0 instead of
    // 23, is the first to fail.
    struct Case {
        const char* what;
        std::string bytes;
        std::int16_t result;
    } cases[] = {
        {"valid", goodIdentity, 0},
        {"empty file keeps INVAL_TYPE", "", FILE_BAD_TYPE},
        {"type without its NUL", "MORVA_TYPEX" + goodIdentity.substr(11), FILE_BAD_TYPE},
        {"kind 1", goodIdentity.substr(0, 11) + "\x01\x00"s + goodIdentity.substr(13),
         FILE_BAD_KIND},
        {"wrong type and kind: the first test", "MORVA_TYPEX\x01\x00"s + goodIdentity.substr(13),
         FILE_BAD_TYPE},
        {"version 2", goodIdentity.substr(0, 13) + "\x02\x00"s + goodIdentity.substr(15),
         FILE_BAD_VERSION},
        {"revision 1", goodIdentity.substr(0, 15) + "\x01\x00"s + goodIdentity.substr(17),
         FILE_BAD_VERSION},
        {"header size 24",
         goodIdentity.substr(0, 17) + "\x18\x00\x00\x00"s + goodIdentity.substr(21), FILE_BAD_SIZE},
        {"two sections", goodIdentity.substr(0, 21) + "\x02\x00"s, FILE_BAD_COUNT},
        {"15 bytes: revision and size keep 0", goodIdentity.substr(0, 15), FILE_BAD_SIZE},
    };
    for (const Case& c : cases) {
        int h = open(c.bytes);
        ASSERT_GE(h, 0);
        FileIdentity id;
        // Needed before reading, because fields that a short file does not reach keep the values
        // set here.
        initIdentity(id);
        EXPECT_EQ(readIdentity(id, h), c.result) << c.what;
        EXPECT_TRUE(isOpen(h)) << c.what << ": a failed test leaves the handle open";
        dos::close(h);
    }
}

TEST_F(DiskFile, WritesTheConstantIdentityWhateverTheRecordHolds) {
    int h = dos::open("C:\\NEW.BIN", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    ASSERT_GE(h, 0);
    FileIdentity id;
    initIdentity(id);
    ASSERT_EQ(writeIdentity(id, h), 0);
    // The record is filled in by the write as well, so it matches the disk afterwards.
    EXPECT_EQ(id.headerSize, 23u);
    EXPECT_EQ(id.sectionCount, 1u);
    // The handle is left just behind the 23 bytes, where the section header follows without a
    // seek.
    EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), SECTION_HEADER_OFFSET);
    dos::close(h);
    EXPECT_EQ(TempDrives::get(drives.c() / "NEW.BIN"), goodIdentity);
}

TEST_F(DiskFile, SectionHeaderWidthsAndExtraPart) {
    struct Case {
        std::int16_t extraLength;
        std::size_t bytes;
    } cases[] = {{0, 12}, {-1, 12}, {12, 24}};
    // Only a positive extraLength adds bytes: 12 + 12 = 24. The value -1 is stored and read back
    // as it is, but brings no extra part.
    for (const Case& c : cases) {
        // TRUNC empties the file on each pass, so the bytes compared after the loop are those of
        // the last case. Its length 7215 is 0x1C2F, stored as 2F 1C 00 00.
        int h = dos::open("C:\\SH.BIN", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
        ASSERT_GE(h, 0);
        unsigned char extra[12];
        for (int i = 0; i < 12; ++i) {
            extra[i] = static_cast<unsigned char>(0xA0 + i);
        }
        SectionHeader out;
        out.kind = SECTION_PICTURE;
        out.version = 1;
        out.length = 7215;
        out.extraLength = c.extraLength;
        out.extra = c.extraLength > 0 ? new unsigned char[12] : nullptr;
        if (out.extra) {
            std::memcpy(out.extra, extra, 12);
        }
        ASSERT_EQ(writeSectionHeader(out, h), 0);
        EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), static_cast<long>(c.bytes)) << c.extraLength;
        // Rewinds the same handle, so reading must stop exactly where writing did.
        dos::lseek(h, 0, SEEK_SET);
        SectionHeader in;
        ASSERT_EQ(readSectionHeader(in, h), 0);
        EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), static_cast<long>(c.bytes)) << c.extraLength;
        EXPECT_EQ(in.kind, SECTION_PICTURE);
        EXPECT_EQ(in.version, 1u);
        EXPECT_EQ(in.length, 7215u);
        EXPECT_EQ(in.extraLength, c.extraLength);
        if (c.extraLength > 0) {
            ASSERT_NE(in.extra, nullptr);
            EXPECT_EQ(std::memcmp(in.extra, extra, 12), 0);
        } else {
            EXPECT_EQ(in.extra, nullptr);
        }
        dos::close(h);
    }
    // Little-endian on disk: the picture header's bytes.
    EXPECT_EQ(TempDrives::get(drives.c() / "SH.BIN").substr(0, 12),
              "\x01\x00\x01\x00\x00\x00\x2F\x1C\x00\x00\x0C\x00"s);
}

// 30000 is 0x7530, stored as 30 75. The 12 fixed bytes are complete in both files, so the failure
// can only come from the extra part.
TEST_F(DiskFile, AnExtraPartBeyondTheFileIsAReadFailure) {
    // extraLength 30000 in a file of 50 bytes, and 12 in a file cut after 4 of them.
    for (const std::string& bytes :
         {"\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x30\x75"s + std::string(38, 'x'),
          "\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x0C\x00"s + "abcd"}) {
        int h = open(bytes);
        SectionHeader in;
        EXPECT_EQ(readSectionHeader(in, h), FILE_READ_FAILED);
        EXPECT_FALSE(isOpen(h)) << "the routine that found the failure closed it";
        // No partly filled buffer may be left in the record after the failure.
        EXPECT_EQ(in.extra, nullptr);
    }
}

TEST_F(DiskFile, AHeaderCutShortKeepsTheConstructorsValues) {
    int h = open("\x01\x00\x01"s); // kind 1, then half of version
    SectionHeader in;
    // A header that ends early is not a read failure, in contrast to an extra part that does. The
    // caller finds out only by testing the fields.
    ASSERT_EQ(readSectionHeader(in, h), 0);
    EXPECT_EQ(in.kind, 1u);
    // The one byte present is 01, the low half of a valid version, and must not be enough to pass
    // for version 1.
    EXPECT_NE(in.version, 1u) << "the loader's version test rejects it";
    dos::close(h);
}

TEST_F(DiskFile, FailedWritesCloseTheHandle) {
    // Five bytes are fewer than the 23 of the identity block or the 12 of a section header, so
    // neither can be written whole.
    std::size_t room = 5;
    limitDiskRoom(room);
    int h = dos::open("C:\\FULL.BIN", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    FileIdentity id;
    initIdentity(id);
    EXPECT_EQ(writeIdentity(id, h), FILE_WRITE_FAILED);
    EXPECT_FALSE(isOpen(h));
    // A new handle is needed because the failed write has already closed the first one.
    h = dos::open("C:\\FULL2.BIN", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    SectionHeader sh;
    EXPECT_EQ(writeSectionHeader(sh, h), FILE_WRITE_FAILED);
    EXPECT_FALSE(isOpen(h));
    // This fixture has no TearDown that clears the write hook, so the test does it before the next
    // one runs.
    dos::seams().write = {};
}

} // namespace
