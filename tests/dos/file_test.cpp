/*
 * Runs the DOS file calls against temporary host directories mapped as drives, and checks both
 * what the caller gets back and what the host files then hold. Bytes go in through dos::write or
 * TempDrives::put and are compared raw through TempDrives::get, so text translation shows. Host
 * failures are brought about by seams, functions put in place of the real write and access, which
 * belong to the whole program and must be cleared after each test. Printers are reached through
 * environment variables, which need the same care. Most failures are checked by return value and
 * errno together, so errno has to be read before another call can change it.
 */
#include "dos/file.h"
#include "dos/printer.h"
#include "dos/seams.h"

#include "temp_drives.h"

#include "pc/clock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileTest : public ::testing::Test {
protected:
    // This runs even when an ASSERT leaves a test half-way, so neither a seam that refers to a
    // test's locals nor a printer variable reaches the next test.
    void TearDown() override {
        dos::seams().write = nullptr;
        dos::seams().access = nullptr;
        ::unsetenv("QL470_LPT1");
        ::unsetenv("QL470_LPT2");
    }
    TempDrives drives;
};

TEST_F(FileTest, TextModeWritesCrLfAndReadsItBack) {
    int h = dos::open("c:\\Log.txt", dos::WRONLY | dos::CREAT | dos::TRUNC | dos::TEXT);
    ASSERT_GE(h, 0);
    // The count is the caller's 4 characters, not the 6 bytes stored; a caller comparing it with
    // what it asked for must not see a failure.
    EXPECT_EQ(dos::write(h, "a\nb\n", 4), 4);
    ASSERT_EQ(dos::close(h), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "Log.txt"), "a\r\nb\r\n");

    // A CR LF split across the layer's read-ahead, and a lone CR, both survive.
    std::string raw(4095, 'x');
    // The CR sits at offset 4095 and its LF at 4096, on either side of a 4096-byte boundary. The
    // 4106 raw bytes come back as 4104: two CR LF pairs shrink to LF, and the CR inside "lone\rcr"
    // stays.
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
    // Binary mode counts raw bytes: the length is 4106, and offset 4095 is the CR that text mode
    // dropped.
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
    // The position is 4, after the CR LF: neither the 3 characters delivered nor the end of
    // whatever was read ahead. The write that follows therefore lands on "c"; at 3 it would have
    // hit the LF, and at 8 it would have lengthened the file.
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
    // A caller may close the file before it looks at why a write failed, so a close that succeeds
    // must leave errno as it found it. Closing the same handle again does set it, to EBADF.
    errno = ENOSPC;
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dos::close(h), -1);
    EXPECT_EQ(errno, EBADF);

    // A read-only file is neither opened for writing nor deleted, by root
    // either: one made so, and one the host will not let us write.
    h = dos::open("c:\\ro.dat", dos::WRONLY | dos::CREAT | dos::BINARY, dos::PERM_READ);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write(h, "kept", 4), 4) << "the handle that created it writes";
    dos::close(h);
    TempDrives::put(drives.c() / "theirs.dat", "kept");
    // The seam compares whole host paths, so it needs the one with any links in the temporary
    // directory resolved.
    const std::string theirs = std::filesystem::canonical(drives.c() / "theirs.dat").string();
    // Refuses only a test for writing, and only on this one file; the rest goes to the real
    // access(). Root would be granted the write there, so the refusal has to be staged.
    dos::seams().access = [&theirs](const char* path, int mode) {
        if (path == theirs && (mode & W_OK) != 0) {
            errno = EACCES;
            return -1;
        }
        return ::access(path, mode);
    };
    for (const char* name : {"c:\\ro.dat", "c:\\theirs.dat"}) {
        // The TRUNC case matters most: the refusal has to come before the host empties the file,
        // which the "kept" checks after the loop would show.
        for (int flags : {dos::RDWR, dos::WRONLY | dos::TRUNC, dos::WRONLY | dos::CREAT}) {
            EXPECT_EQ(dos::open(name, flags | dos::BINARY), -1) << name << " " << flags;
            EXPECT_EQ(errno, EACCES);
        }
        EXPECT_EQ(dos::unlink(name), -1) << name;
        EXPECT_EQ(errno, EACCES);
        h = dos::open(name, dos::RDONLY | dos::BINARY);
        EXPECT_GE(h, 0) << name << " still opens for reading";
        dos::close(h);
    }
    EXPECT_EQ(TempDrives::get(drives.c() / "ro.dat"), "kept");
    EXPECT_EQ(TempDrives::get(drives.c() / "theirs.dat"), "kept");
}

TEST_F(FileTest, FullDiskGivesShortCountThenEnospc) {
    // The host stores part of the data, then fails with ENOSPC, as Linux does.
    std::size_t room = 10;
    limitDiskRoom(room);
    int h = dos::open("c:\\full.dat", dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
    ASSERT_GE(h, 0);
    // Ten of the sixteen bytes fit. The call answers -1 rather than 10, while the ten that were
    // stored stay in the file.
    EXPECT_EQ(dos::write(h, "0123456789abcdef", 16), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(TempDrives::get(drives.c() / "full.dat"), "0123456789");

    // A quota or file-size limit counts as a full disk too.
    dos::seams().write = [](int, const void*, std::size_t) -> ssize_t {
        // EDQUOT must reach the caller as ENOSPC, so that code above this layer has a single
        // number to test for a full disk.
        errno = EDQUOT;
        return -1;
    };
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
    // C: and D: may well share a host file system, where the host's rename would work; the drive
    // letters alone decide. Both refusals must leave trend.tmp in place, since the last good
    // rename below uses it.
    EXPECT_EQ(dos::rename("c:\\trend.tmp", "d:\\x.47t"), -1);
    EXPECT_EQ(errno, EXDEV);
    EXPECT_EQ(dos::remove("c:\\OLD.47T"), 0);
    EXPECT_EQ(dos::remove("c:\\old.47t"), -1);
    EXPECT_EQ(errno, ENOENT);
    // The new name keeps the case it was typed in, while lookups of existing names ignore case.
    EXPECT_EQ(dos::rename("c:\\trend.tmp", "c:\\Saved.47t"), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "Saved.47t"), "t");
    EXPECT_EQ(dos::rename("c:\\saved.47t", "c:\\bad|name"), -1);
}

TEST_F(FileTest, OnlyPlainFilesOpen) {
    // A plain open of a FIFO for reading waits until a writer comes, so a layer that opened first
    // and looked at the type afterwards would hang this test.
    ASSERT_EQ(::mkfifo((drives.c() / "comm.cfg").c_str(), 0600), 0);
    drives.map('E', "/dev");
    dos::resetForTests();
    for (const char* path : {"c:\\comm.cfg", "e:\\null", "e:\\tty"}) {
        for (int flags : {dos::RDONLY | dos::TEXT, dos::RDWR | dos::BINARY,
                          dos::WRONLY | dos::CREAT | dos::TRUNC | dos::TEXT}) {
            // Cleared on each pass, so that an EACCES left by the pass before cannot satisfy the
            // check.
            errno = 0;
            EXPECT_EQ(dos::open(path, flags), -1) << path << " " << flags; // and did not block
            EXPECT_EQ(errno, EACCES) << path;
        }
    }
    EXPECT_EQ(dos::replace("c:\\comm.cfg", "c:\\new.cfg"), -1);
    ::unsetenv("QL470_DRIVE_E");
}

// Links inside the drive work; links out of it are not followed, whatever is done.
TEST_F(FileTest, SymbolicLinksStayOnTheirDrive) {
    namespace fs = std::filesystem;
    const fs::path outside = drives.base() / "outside";
    fs::create_directories(outside);
    TempDrives::put(outside / "secret.txt", "s");
    TempDrives::put(drives.c() / "Data/real.txt", "r");
    fs::create_directory_symlink(outside, drives.c() / "out");                 // a directory off it
    fs::create_symlink(outside / "secret.txt", drives.c() / "secret.txt");     // a file off it
    fs::create_symlink(outside / "planted.txt", drives.c() / "planted.txt");   // leads nowhere, off it
    fs::create_directory_symlink("Data", drives.c() / "in");                   // inside, relative
    fs::create_symlink(drives.c() / "Data/real.txt", drives.c() / "real.lnk"); // inside, absolute
    fs::create_symlink("Data/made.txt", drives.c() / "made.lnk");              // inside, nowhere yet

    // Closes what it opened and tells only whether it opened. After a refusal nothing else is
    // called, so errno still belongs to the open when the next line reads it.
    auto opens = [](const char* path, int flags) {
        int h = dos::open(path, flags);
        if (h >= 0)
            dos::close(h);
        return h >= 0;
    };
    const int create = dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY;
    EXPECT_FALSE(opens("c:\\secret.txt", dos::RDONLY));
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(opens("c:\\out\\secret.txt", dos::RDONLY));
    EXPECT_FALSE(opens("c:\\out\\new.txt", create));
    // The link's target does not exist, so a host open with O_CREAT would follow it and make the
    // file outside. Checking only targets that exist would miss this.
    EXPECT_FALSE(opens("c:\\planted.txt", create));
    EXPECT_FALSE(opens("c:\\secret.txt", create));
    EXPECT_EQ(dos::mkdir("c:\\out\\sub"), -1);
    EXPECT_EQ(dos::chdir("c:\\out"), -1);
    EXPECT_EQ(dos::rename("c:\\data\\real.txt", "c:\\out\\moved.txt"), -1);
    EXPECT_EQ(dos::replace("c:\\data\\real.txt", "c:\\secret.txt"), -1);
    std::string h;
    // Unlike the calls above, resolve returns the error number itself, not -1 with errno.
    EXPECT_EQ(dos::resolve("c:\\out", h), EACCES);
    EXPECT_EQ(TempDrives::get(outside / "secret.txt"), "s");
    // One entry, the secret.txt put there at the start: the create, mkdir, rename and replace
    // attempts added none.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1)
        << "nothing was made outside the drive";

    EXPECT_TRUE(opens("c:\\in\\real.txt", dos::RDONLY));
    EXPECT_TRUE(opens("c:\\real.lnk", dos::RDONLY));
    // Creating through a link is allowed when its target stays on the drive: the file appears as
    // Data/made.txt, and the rename below needs both it and the Sub directory made next.
    EXPECT_TRUE(opens("c:\\made.lnk", create));
    EXPECT_TRUE(fs::is_regular_file(drives.c() / "Data/made.txt"));
    EXPECT_EQ(dos::mkdir("c:\\in\\Sub"), 0);
    EXPECT_TRUE(fs::is_directory(drives.c() / "Data/Sub"));
    EXPECT_EQ(dos::chdir("c:\\in"), 0);
    EXPECT_EQ(dos::rename("c:\\in\\made.txt", "c:\\in\\sub\\made.txt"), 0);
    EXPECT_TRUE(fs::exists(drives.c() / "Data/Sub/made.txt"));
}

TEST_F(FileTest, ReplaceSwapsInACompleteFileOrLeavesBothAlone) {
    TempDrives::put(drives.c() / "comm.cfg", "old");
    TempDrives::put(drives.c() / "comm.$$$", "new");
    // The settings file is found as comm.cfg and keeps that spelling, although the call says
    // COMM.CFG.
    ASSERT_EQ(dos::replace("c:\\comm.$$$", "c:\\COMM.CFG"), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "comm.cfg"), "new");
    EXPECT_FALSE(std::filesystem::exists(drives.c() / "comm.$$$"));
    TempDrives::put(drives.c() / "a.$$$", "a");
    EXPECT_EQ(dos::replace("c:\\a.$$$", "c:\\fresh.cfg"), 0) << "a missing file is created";
    EXPECT_EQ(TempDrives::get(drives.c() / "fresh.cfg"), "a");

    // A link inside the drive keeps leading to the settings.
    std::filesystem::create_directory(drives.c() / "Shared");
    TempDrives::put(drives.c() / "Shared/comm.cfg", "shared");
    std::filesystem::create_symlink("Shared/comm.cfg", drives.c() / "link.cfg");
    TempDrives::put(drives.c() / "b.$$$", "b");
    // Renaming over the link itself would turn it into a plain file and leave Shared/comm.cfg with
    // the old contents, so the replacement has to go to the link's target.
    EXPECT_EQ(dos::replace("c:\\b.$$$", "c:\\link.cfg"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(drives.c() / "link.cfg"));
    EXPECT_EQ(TempDrives::get(drives.c() / "Shared/comm.cfg"), "b");

    TempDrives::put(drives.c() / "c.$$$", "c");
    EXPECT_EQ(dos::replace("c:\\c.$$$", "d:\\comm.cfg"), -1);
    EXPECT_EQ(errno, EXDEV);
    std::filesystem::create_directory(drives.c() / "Dir");
    EXPECT_EQ(dos::replace("c:\\c.$$$", "c:\\dir"), -1);
    EXPECT_EQ(errno, EACCES);
    // A read-only file is not replaced, by root either.
    std::filesystem::permissions(drives.c() / "comm.cfg", std::filesystem::perms::owner_read);
    // The host's rename asks for permission on the directory, not on the file it overwrites, so
    // the read-only mode has to be looked at separately. c.$$$ survives this third refusal as it
    // did the two before.
    EXPECT_EQ(dos::replace("c:\\c.$$$", "c:\\comm.cfg"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(TempDrives::get(drives.c() / "comm.cfg"), "new");
    EXPECT_EQ(TempDrives::get(drives.c() / "c.$$$"), "c");
}

TEST_F(FileTest, PrinterNamesOpenTheirHostPathsAndNeverCreateThem) {
    auto printer = drives.base() / "lp0";
    ::setenv("QL470_LPT1", printer.c_str(), 1);
    ::setenv("QL470_LPT2", (drives.base() / "absent").c_str(), 1);
    // Case does not matter and one colon may follow, but "lpt1.txt" gives 0: it is a file name,
    // not a printer.
    EXPECT_EQ(dos::printerNumber("lpt1"), 1);
    EXPECT_EQ(dos::printerNumber("LPT2:"), 2);
    EXPECT_EQ(dos::printerNumber("lpt1.txt"), 0);

    EXPECT_EQ(dos::open("LPT1", dos::WRONLY | dos::TEXT), -1); // no printer there yet
    EXPECT_FALSE(std::filesystem::exists(printer));
    TempDrives::put(printer, "");
    int h = dos::open("LPT1", dos::WRONLY | dos::CREAT | dos::TRUNC | dos::TEXT);
    ASSERT_GE(h, 0);
    // Six characters are reported for seven bytes sent: the LF gains a CR, the form feed passes as
    // it is.
    EXPECT_EQ(dos::write(h, "line\n\f", 6), 6);
    dos::close(h);
    EXPECT_EQ(TempDrives::get(printer), "line\r\n\f");
    EXPECT_EQ(dos::open("lpt2", dos::WRONLY), -1);
    EXPECT_FALSE(std::filesystem::exists(drives.base() / "absent"));
    EXPECT_EQ(dos::printerPath(1), printer.string());
    ::unsetenv("QL470_LPT1");
    // With the variable gone the default path comes back at once, and LPT2 keeps its own setting:
    // the environment is looked at on each call, not remembered.
    EXPECT_EQ(dos::printerPath(1), "/dev/lp0");
    EXPECT_EQ(dos::printerPath(2), (drives.base() / "absent").string());
}

TEST_F(FileTest, APipePrinterThatTakesNothingTimesOutAndOneThatGoesFailsTheWrite) {
    auto fifo = drives.base() / "lpt1";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv("QL470_LPT1", fifo.c_str(), 1);
    // The waits are measured on this clock, so the test can go through whole printer timeouts
    // without spending the time.
    pc::ManualClock clock(0);
    pc::ScopedClock scoped(clock);
    // By default a write to a pipe without a reader kills the process with SIGPIPE; ignored, it
    // fails with EPIPE, which the end of this test looks for.
    auto previous = std::signal(SIGPIPE, SIG_IGN); // as the programs have it

    EXPECT_EQ(dos::open("LPT1", dos::WRONLY | dos::TEXT), -1) << "nobody reads the pipe";
    EXPECT_EQ(errno, ETIMEDOUT);
    // Not sooner than the full wait, and at most 100 ms beyond it.
    EXPECT_GE(clock.peekMs(), dos::PRINTER_WAIT_MS);
    EXPECT_LE(clock.peekMs(), dos::PRINTER_WAIT_MS + 100);

    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Linux gives a pipe 65536 bytes by default, which would swallow the 20000-byte listing whole
    // and let the write succeed. The reader is opened without blocking because no writer is there
    // yet.
    ASSERT_GE(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    int h = dos::open("LPT1", dos::WRONLY | dos::BINARY);
    ASSERT_GE(h, 0);
    const std::string listing(20000, 'x'); // more than the pipe holds, and nobody reads
    // The clock already stands past the first timeout, so the second is measured from here.
    std::int64_t start = clock.peekMs();
    EXPECT_EQ(dos::write(h, listing.data(), static_cast<unsigned>(listing.size())), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_LE(clock.peekMs() - start, dos::PRINTER_WAIT_MS + 100);
    ::close(reader);
    EXPECT_EQ(dos::write(h, "y", 1), -1) << "the reader has gone";
    EXPECT_EQ(errno, EPIPE);
    dos::close(h);
    std::signal(SIGPIPE, previous);
}

} // namespace
