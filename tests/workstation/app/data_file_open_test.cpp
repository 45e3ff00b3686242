// Opening and creating MAIN_WIN's data file, each failure told in a message window.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "data_bytes.h"
#include "dos/file.h"
#include "dos/seams.h"
#include "formats/data_file.h"
#include "kit/controls.h"
#include "temp_drives.h"
#include "views/codes.h"
#include "views/message_window.h"
#include "workbench.h"

namespace {

using databytes::goodIdentity;

// openDataFile and createDataFile show their own message in a window.
class DataFileOpen : public apptest::Workbench {
protected:
    // The path is what gets opened and the bare name is what the messages quote, so both are set
    // before a call. strcpy checks no length: the strings must fit the two fields.
    void use(const char* dosPath, const char* name) {
        std::strcpy(mainWindow().dataFilePath, dosPath);
        std::strcpy(main->dataFileName, name);
    }
    // Needs a front window. If that window has no message field the result is an empty string, so
    // a comparison fails with a readable difference.
    std::string frontMessage() {
        auto* w = frontWindow();
        auto* f = static_cast<kit::UI_WINDOW_OBJECT*>(
            w->handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, FIELD_MESSAGE_TEXT));
        return f ? static_cast<const char*>(f->handleRequest(kit::REQ_GET_TEXT)) : "";
    }
};

TEST_F(DataFileOpen, OpensAValidFileAtItsSectionHeader) {
    // The extra bytes put the end of the file past the identity, so a position at the section
    // header cannot be mistaken for one at the end.
    drive->write("pic.47s", goodIdentity + "rest");
    use("C:\\PIC.47S", "PIC.47S");
    std::size_t before = windowCount();
    int h = main->openDataFile();
    ASSERT_GE(h, 0);
    // Seeking 0 bytes from the current position moves nothing and returns where the open left the
    // handle.
    EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), SECTION_HEADER_OFFSET);
    EXPECT_EQ(windowCount(), before) << "no message";
    dos::close(h);
}

TEST_F(DataFileOpen, OpenFailuresShowOneMessage) {
    // These 25 bytes are enough for a 23-byte identity block, so it is the content that fails
    // here; short.47s stops at 22 bytes and fails by its length.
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
        // Opening and closing a file shows which number the next open gets. A handle that
        // openDataFile kept would hold that number and push the later open to another.
        int firstFree = dos::open("C:\\OTHER.TXT", dos::RDONLY | dos::BINARY);
        dos::close(firstFree);
        // Messages of earlier rounds stay open, so the count is taken afresh in each round.
        std::size_t before = windowCount();
        EXPECT_EQ(main->openDataFile(), c.result) << c.name;
        EXPECT_EQ(windowCount(), before + 1) << c.name;
        EXPECT_EQ(frontMessage(), c.text);
        // No handle left open: the next open gets the same number again.
        int again = dos::open("C:\\OTHER.TXT", dos::RDONLY | dos::BINARY);
        EXPECT_EQ(again, firstFree) << c.name;
        dos::close(again);
    }
    // A read-only file cannot be opened, by root either (it opens for writing too).
    use("C:\\RO.47S", "RO.47S");
    // The file holds a good identity, so its access mode is what causes the refusal.
    EXPECT_EQ(main->openDataFile(), -997);
    EXPECT_EQ(frontMessage(), "Can't access file RO.47S, make sure the path is correct.");
}

TEST_F(DataFileOpen, CreatesEmptiesAndWritesTheIdentity) {
    // 500 bytes are more than the identity, so old content left behind would show in the exact
    // comparison below.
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
    // Ten bytes cannot hold the identity, so the disk fills during the first thing written.
    std::size_t room = 10;
    limitDiskRoom(room);
    EXPECT_EQ(main->createDataFile(), -995);
    dos::seams().write = {};
    EXPECT_EQ(frontMessage(), "Not enough disk space to save file FULL.47S.");
    // Both spellings are checked because a host file system may tell upper from lower case.
    EXPECT_FALSE(std::filesystem::exists(drive->path() / "FULL.47S"));
    EXPECT_FALSE(std::filesystem::exists(drive->path() / "full.47s"));

    // Another write failure keeps the file and says so.
    use("C:\\EIO.47S", "EIO.47S");
    // This hook fails the write for a reason other than a full disk. The result is -995 again, so
    // it takes the message to tell the two apart.
    dos::seams().write = [](int, const void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(main->createDataFile(), -995);
    dos::seams().write = {};
    EXPECT_EQ(frontMessage(),
              "Write error encountered while trying to write to file EIO.47S.  Make sure there is "
              "enough space on the disk.");
}

} // namespace
