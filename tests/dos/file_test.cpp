#include "dos/file.h"
#include "dos/printer.h"

#include "temp_drives.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileTest : public ::testing::Test {
protected:
    void TearDown() override {
        dos::setWriteHookForTests(nullptr);
        ::unsetenv("QL470_LPT1");
        ::unsetenv("QL470_LPT2");
    }
    TempDrives drives;
};

TEST_F(FileTest, TextModeWritesCrLfAndReadsItBack) {
    int h = dos::open("c:\\Log.txt", dos::WRONLY | dos::CREAT | dos::TRUNC | dos::TEXT);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write(h, "a\nb\n", 4), 4);
    ASSERT_EQ(dos::close(h), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "Log.txt"), "a\r\nb\r\n");

    // A CR LF split across the layer's read-ahead, and a lone CR, both survive.
    std::string raw(4095, 'x');
    raw += "\r\nlone\rcr\r\n";
    TempDrives::put(drives.c() / "in.txt", raw);
    h = dos::open("c:\\IN.TXT", dos::RDONLY); // text is the default
    ASSERT_GE(h, 0);
    std::string got;
    char buf[1000];
    int n;
    while ((n = dos::read(h, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, std::string(4095, 'x') + "\nlone\rcr\n");
    EXPECT_EQ(dos::eof(h), 1);
    dos::close(h);

    h = dos::open("c:\\in.txt", dos::RDONLY | dos::BINARY);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::filelength(h), static_cast<long>(raw.size()));
    EXPECT_EQ(dos::lseek(h, 4095, SEEK_SET), 4095);
    EXPECT_EQ(dos::read(h, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "\r\n");
    dos::close(h);
}

TEST_F(FileTest, TextModeSeekCountsFromWhatWasDelivered) {
    TempDrives::put(drives.c() / "t.txt", "ab\r\ncd\r\n");
    int h = dos::open("c:\\t.txt", dos::RDWR | dos::TEXT);
    ASSERT_GE(h, 0);
    char buf[4];
    ASSERT_EQ(dos::read(h, buf, 3), 3); // "ab\n" from 4 raw bytes
    EXPECT_EQ(dos::lseek(h, 0, SEEK_CUR), 4);
    EXPECT_EQ(dos::write(h, "X", 1), 1);
    dos::close(h);
    EXPECT_EQ(TempDrives::get(drives.c() / "t.txt"), "ab\r\nXd\r\n");
}

TEST_F(FileTest, ErrorNumbersReachTheCallerAndSurviveClose) {
    EXPECT_EQ(dos::open("c:\\missing.dat", dos::RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos::open("c:\\", dos::RDONLY), -1); // directories are no files
    EXPECT_EQ(errno, EACCES);
    int h = dos::open("c:\\new.dat", dos::WRONLY | dos::CREAT | dos::EXCL | dos::BINARY);
    ASSERT_GE(h, 0);
    errno = ENOSPC;
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dos::close(h), -1);
    EXPECT_EQ(errno, EBADF);

    if (::geteuid() != 0) { // root ignores permission bits
        h = dos::open("c:\\ro.dat", dos::WRONLY | dos::CREAT | dos::BINARY, dos::PERM_READ);
        ASSERT_GE(h, 0);
        dos::close(h);
        EXPECT_EQ(dos::open("c:\\ro.dat", dos::RDWR | dos::BINARY), -1);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(dos::unlink("c:\\ro.dat"), -1);
        EXPECT_EQ(errno, EACCES);
    }
}

TEST_F(FileTest, FullDiskGivesShortCountThenEnospc) {
    // The host stores part of the data, then fails with ENOSPC, as Linux does.
    std::size_t room = 10;
    limitDiskRoom(room);
    int h = dos::open("c:\\full.dat", dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write(h, "0123456789abcdef", 16), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(TempDrives::get(drives.c() / "full.dat"), "0123456789");

    // A quota or file-size limit counts as a full disk too.
    dos::setWriteHookForTests([](int, const void*, std::size_t) -> ssize_t {
        errno = EDQUOT;
        return -1;
    });
    h = dos::open("c:\\q.dat", dos::WRONLY | dos::CREAT | dos::TEXT);
    EXPECT_EQ(dos::write(h, "a\n", 2), -1);
    EXPECT_EQ(errno, ENOSPC);
    dos::close(h);
}

TEST_F(FileTest, RenameAndRemoveStayOnTheDriveAndNeverReplace) {
    TempDrives::put(drives.c() / "Trend.tmp", "t");
    TempDrives::put(drives.c() / "old.47t", "o");
    EXPECT_EQ(dos::rename("c:\\trend.tmp", "c:\\old.47t"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dos::rename("c:\\trend.tmp", "d:\\x.47t"), -1);
    EXPECT_EQ(errno, EXDEV);
    EXPECT_EQ(dos::remove("c:\\OLD.47T"), 0);
    EXPECT_EQ(dos::remove("c:\\old.47t"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos::rename("c:\\trend.tmp", "c:\\Saved.47t"), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "Saved.47t"), "t");
    EXPECT_EQ(dos::rename("c:\\saved.47t", "c:\\bad|name"), -1);
}

TEST_F(FileTest, PrinterNamesOpenTheirHostPathsAndNeverCreateThem) {
    auto printer = drives.base() / "lp0";
    ::setenv("QL470_LPT1", printer.c_str(), 1);
    ::setenv("QL470_LPT2", (drives.base() / "absent").c_str(), 1);
    EXPECT_EQ(dos::printerNumber("lpt1"), 1);
    EXPECT_EQ(dos::printerNumber("LPT2:"), 2);
    EXPECT_EQ(dos::printerNumber("lpt1.txt"), 0);

    EXPECT_EQ(dos::open("LPT1", dos::WRONLY | dos::TEXT), -1); // no printer there yet
    EXPECT_FALSE(std::filesystem::exists(printer));
    TempDrives::put(printer, "");
    int h = dos::open("LPT1", dos::WRONLY | dos::CREAT | dos::TRUNC | dos::TEXT);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write(h, "line\n\f", 6), 6);
    dos::close(h);
    EXPECT_EQ(TempDrives::get(printer), "line\r\n\f");
    EXPECT_EQ(dos::open("lpt2", dos::WRONLY), -1);
    EXPECT_FALSE(std::filesystem::exists(drives.base() / "absent"));
    EXPECT_EQ(dos::printerPath(1), printer.string());
    ::unsetenv("QL470_LPT1");
    EXPECT_EQ(dos::printerPath(1), "/dev/lp0");
    EXPECT_EQ(dos::printerPath(2), (drives.base() / "absent").string());
}

} // namespace
