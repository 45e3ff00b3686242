// The identity block and section header on disk, and opening and creating data files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dos/file.h"
#include "formats/data_file.h"
#include "kit/controls.h"
#include "temp_drives.h"
#include "views/message_window.h"
#include "workbench.h"

namespace {

using namespace std::string_literals;

// The 23 bytes of a valid identity block.
const std::string goodIdentity = "MORVA_TYPE\0"s     // type name and its NUL
                                 "\x00\x00"s         // kind 0
                                 "\x01\x00"s         // version 1
                                 "\x00\x00"s         // revision 0
                                 "\x17\x00\x00\x00"s // header size 23
                                 "\x01\x00"s;        // one section

// A file holding bytes, opened in binary mode.
class DiskFile : public ::testing::Test {
protected:
    TempDrives drives;
    int open(const std::string& bytes) {
        TempDrives::put(drives.c() / "f.bin", bytes);
        return dos::open("C:\\F.BIN", dos::RDWR | dos::BINARY);
    }
    static bool isOpen(int handle) { return dos::hostDescriptor(handle) >= 0; }
};

TEST_F(DiskFile, IdentityTestsInOrder) {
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
    EXPECT_EQ(id.headerSize, 23u);
    EXPECT_EQ(id.sectionCount, 1u);
    EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), SECTION_HEADER_OFFSET);
    dos::close(h);
    EXPECT_EQ(TempDrives::get(drives.c() / "NEW.BIN"), goodIdentity);
}

TEST_F(DiskFile, SectionHeaderWidthsAndExtraPart) {
    struct Case {
        std::int16_t extraLength;
        std::size_t bytes;
    } cases[] = {{0, 12}, {-1, 12}, {12, 24}};
    for (const Case& c : cases) {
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

TEST_F(DiskFile, AnExtraPartBeyondTheFileIsAReadFailure) {
    // extraLength 30000 in a file of 50 bytes, and 12 in a file cut after 4 of them.
    for (const std::string& bytes :
         {"\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x30\x75"s + std::string(38, 'x'),
          "\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x0C\x00"s + "abcd"}) {
        int h = open(bytes);
        SectionHeader in;
        EXPECT_EQ(readSectionHeader(in, h), FILE_READ_FAILED);
        EXPECT_FALSE(isOpen(h)) << "the routine that found the failure closed it";
        EXPECT_EQ(in.extra, nullptr);
    }
}

TEST_F(DiskFile, AHeaderCutShortKeepsTheConstructorsValues) {
    int h = open("\x01\x00\x01"s); // kind 1, then half of version
    SectionHeader in;
    ASSERT_EQ(readSectionHeader(in, h), 0);
    EXPECT_EQ(in.kind, 1u);
    EXPECT_NE(in.version, 1u) << "the loader's version test rejects it";
    dos::close(h);
}

TEST_F(DiskFile, FailedWritesCloseTheHandle) {
    std::size_t room = 5;
    limitDiskRoom(room);
    int h = dos::open("C:\\FULL.BIN", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    FileIdentity id;
    initIdentity(id);
    EXPECT_EQ(writeIdentity(id, h), FILE_WRITE_FAILED);
    EXPECT_FALSE(isOpen(h));
    h = dos::open("C:\\FULL2.BIN", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    SectionHeader sh;
    EXPECT_EQ(writeSectionHeader(sh, h), FILE_WRITE_FAILED);
    EXPECT_FALSE(isOpen(h));
    dos::setWriteHookForTests({});
}

// openDataFile and createDataFile show their own message in a window.
class DataFileOpen : public apptest::Workbench {
protected:
    void use(const char* dosPath, const char* name) {
        std::strcpy(mainWindow().dataFilePath, dosPath);
        std::strcpy(main->dataFileName, name);
    }
    std::string frontMessage() {
        auto* w = frontWindow();
        auto* f = static_cast<kit::UI_WINDOW_OBJECT*>(
            w->handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, FIELD_MESSAGE_TEXT));
        return f ? static_cast<const char*>(f->handleRequest(kit::REQ_GET_TEXT)) : "";
    }
};

TEST_F(DataFileOpen, OpensAValidFileAtItsSectionHeader) {
    drive->write("pic.47s", goodIdentity + "rest");
    use("C:\\PIC.47S", "PIC.47S");
    std::size_t before = windowCount();
    int h = main->openDataFile();
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), SECTION_HEADER_OFFSET);
    EXPECT_EQ(windowCount(), before) << "no message";
    dos::close(h);
}

TEST_F(DataFileOpen, OpenFailuresShowOneMessage) {
    drive->write("other.txt", "some other program's file");
    drive->write("short.47s", goodIdentity.substr(0, 22));
    drive->write("ro.47s", goodIdentity);
    ::chmod((drive->path() / "ro.47s").c_str(), 0444);
    struct Case {
        const char* path;
        const char* name;
        int result;
        std::string text;
    } cases[] = {
        {"C:\\MISSING.47S", "MISSING.47S", -997,
         "Can't access file MISSING.47S, make sure the path is correct."},
        {"C:\\NODIR\\X.47S", "X.47S", -997,
         "Can't access file X.47S, make sure the path is correct."},
        {"C:\\OTHER.TXT", "OTHER.TXT", -996,
         "Read error encountered while trying to read file OTHER.TXT."},
        {"C:\\SHORT.47S", "SHORT.47S", -996,
         "Read error encountered while trying to read file SHORT.47S."},
    };
    for (const Case& c : cases) {
        use(c.path, c.name);
        int firstFree = dos::open("C:\\OTHER.TXT", dos::RDONLY | dos::BINARY);
        dos::close(firstFree);
        std::size_t before = windowCount();
        EXPECT_EQ(main->openDataFile(), c.result) << c.name;
        EXPECT_EQ(windowCount(), before + 1) << c.name;
        EXPECT_EQ(frontMessage(), c.text);
        // No handle left open: the next open gets the same number again.
        int again = dos::open("C:\\OTHER.TXT", dos::RDONLY | dos::BINARY);
        EXPECT_EQ(again, firstFree) << c.name;
        dos::close(again);
    }
    if (::geteuid() != 0) { // root opens read-only files for writing anyway
        use("C:\\RO.47S", "RO.47S");
        EXPECT_EQ(main->openDataFile(), -997);
    }
}

TEST_F(DataFileOpen, CreatesEmptiesAndWritesTheIdentity) {
    drive->write("new.47s", std::string(500, 'z'));
    use("C:\\NEW.47S", "NEW.47S");
    int h = main->createDataFile();
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), SECTION_HEADER_OFFSET);
    dos::close(h);
    EXPECT_EQ(drive->read("new.47s"), goodIdentity);

    use("C:\\NODIR\\NEW.47S", "NEW.47S");
    EXPECT_EQ(main->createDataFile(), -997);
}

TEST_F(DataFileOpen, AFullDiskDeletesTheNewFile) {
    use("C:\\FULL.47S", "FULL.47S");
    std::size_t room = 10;
    limitDiskRoom(room);
    EXPECT_EQ(main->createDataFile(), -995);
    dos::setWriteHookForTests({});
    EXPECT_EQ(frontMessage(), "Not enough disk space to save file FULL.47S.");
    EXPECT_FALSE(std::filesystem::exists(drive->path() / "FULL.47S"));
    EXPECT_FALSE(std::filesystem::exists(drive->path() / "full.47s"));

    // Another write failure keeps the file and says so.
    use("C:\\EIO.47S", "EIO.47S");
    dos::setWriteHookForTests([](int, const void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(main->createDataFile(), -995);
    dos::setWriteHookForTests({});
    EXPECT_EQ(frontMessage(),
              "Write error encountered while trying to write to file EIO.47S.  Make sure there is "
              "enough space on the disk.");
}

} // namespace
