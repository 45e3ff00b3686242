// The floppy disk service over mapped directories.
#include "bios/disk.h"
#include "bios/seams.h"
#include "dos/path.h"
#include "dos/seams.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Disk : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ql470-disk-XXXXXX";
        base = ::mkdtemp(tmpl);
        fs::create_directories(base / "a");
        fs::create_directories(base / "b");
        ::setenv("QL470_DRIVE_A", (base / "a").c_str(), 1);
        ::unsetenv("QL470_DRIVE_B");
        dos::resetForTests();
    }
    void TearDown() override {
        bios::seams().access = {};
        ::chmod((base / "b").c_str(), 0755);
        ::unsetenv("QL470_DRIVE_A");
        ::unsetenv("QL470_DRIVE_B");
        fs::remove_all(base);
        dos::resetForTests();
    }
    void mapB(const fs::path& dir) {
        ::setenv("QL470_DRIVE_B", dir.c_str(), 1);
        dos::resetForTests();
    }
    static int call(int service, int unit, std::array<unsigned char, 512>& buffer) {
        bios::DiskRequest r;
        r.service = service;
        r.unit = unit;
        r.track = 1;
        r.buffer = buffer.data();
        return bios::diskStatus(bios::biosDisk(r));
    }
    fs::path base;
};

TEST_F(Disk, ReadAndWriteByWhatTheDirectoryAllows) {
    std::array<unsigned char, 512> buffer{};
    // A: mapped and writable: both succeed, one sector moved.
    bios::DiskRequest r;
    r.unit = 0;
    r.track = 1;
    r.buffer = buffer.data();
    // Looks at the raw result, because call() would hide the sector count in the low byte.
    EXPECT_EQ(bios::biosDisk(r), 0x0001);
    EXPECT_EQ(call(bios::DISK_WRITE, 0, buffer), bios::DISK_OK);

    // B: unmapped, then mapped onto a missing directory: no medium.
    EXPECT_EQ(call(bios::DISK_READ, 1, buffer), bios::DISK_NOT_READY);
    mapB(base / "gone");
    EXPECT_EQ(call(bios::DISK_READ, 1, buffer), bios::DISK_NOT_READY);
    EXPECT_EQ(call(bios::DISK_WRITE, 1, buffer), bios::DISK_NOT_READY);

    // B: a directory without write permission: read-only medium.
    mapB(base / "b");
    ASSERT_EQ(::chmod((base / "b").c_str(), 0555), 0);
    EXPECT_EQ(call(bios::DISK_READ, 1, buffer), bios::DISK_OK);
    EXPECT_EQ(call(bios::DISK_WRITE, 1, buffer), bios::DISK_WRITE_PROTECTED);

    // Units other than the two floppies and unknown services.
    EXPECT_EQ(call(bios::DISK_READ, 2, buffer), bios::DISK_BAD_COMMAND);
    // Unit 0 worked above, so the refusal can come from the service number alone.
    EXPECT_EQ(call(9, 0, buffer), bios::DISK_BAD_COMMAND);
}

TEST_F(Disk, NothingOnTheDriveOrInTheWrittenBufferChanges) {
    std::array<unsigned char, 512> buffer{};
    // A pattern other than zero shows both faults: a write that alters the buffer, and a read that
    // leaves part of it unfilled.
    buffer.fill(0x5A);
    ASSERT_EQ(call(bios::DISK_WRITE, 0, buffer), bios::DISK_OK);
    for (unsigned char b : buffer)
        ASSERT_EQ(b, 0x5A);
    EXPECT_TRUE(fs::is_empty(base / "a"));
    ASSERT_EQ(call(bios::DISK_READ, 0, buffer), bios::DISK_OK);
    for (unsigned char b : buffer)
        ASSERT_EQ(b, 0); // a sector of zeros, not left-over bytes
    EXPECT_TRUE(fs::is_empty(base / "a"));
}

TEST_F(Disk, UnreadableDirectoryIsNotReady) {
    // The host refuses to let A:'s directory be read (a privileged user is
    // refused nothing, so the host's check is what refuses here).
    bios::seams().access = [this](const char* path, int mode) {
        if (fs::path(path) == base / "a" && (mode & (R_OK | X_OK)) != 0) {
            errno = EACCES;
            return -1;
        }
        return ::access(path, mode);
    };
    std::array<unsigned char, 512> buffer{};
    EXPECT_EQ(call(bios::DISK_READ, 0, buffer), bios::DISK_NOT_READY);
    EXPECT_EQ(call(bios::DISK_WRITE, 0, buffer), bios::DISK_NOT_READY);
    bios::seams().access = {};
    EXPECT_EQ(call(bios::DISK_READ, 0, buffer), bios::DISK_OK);
}

TEST_F(Disk, DirectoryTheHostWillNotLetBeWrittenIsWriteProtected) {
    // Its permission bits allow writing, the host does not (another owner, an ACL).
    bios::seams().access = [this](const char* path, int mode) {
        if (fs::path(path) == base / "a" && (mode & W_OK) != 0) {
            errno = EACCES;
            return -1;
        }
        return ::access(path, mode);
    };
    std::array<unsigned char, 512> buffer{};
    EXPECT_EQ(call(bios::DISK_READ, 0, buffer), bios::DISK_OK);
    EXPECT_EQ(call(bios::DISK_WRITE, 0, buffer), bios::DISK_WRITE_PROTECTED);
}

TEST_F(Disk, TestHookAnswersInstead) {
    int calls = 0;
    bios::seams().disk = [&](const bios::DiskRequest& r) -> std::uint16_t {
        ++calls;
        return r.service == bios::DISK_WRITE ? 0x0300 : 0x0001;
    };
    std::array<unsigned char, 512> buffer{};
    EXPECT_EQ(call(bios::DISK_READ, 1, buffer), bios::DISK_OK); // B: unmapped, the hook answers
    EXPECT_EQ(call(bios::DISK_WRITE, 0, buffer), bios::DISK_WRITE_PROTECTED);
    // The hook refers to the local calls, so it goes before the test returns. With it gone the
    // real service answers again, and B: is back to not ready.
    bios::seams().disk = {};
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(call(bios::DISK_READ, 1, buffer), bios::DISK_NOT_READY);
}

} // namespace
