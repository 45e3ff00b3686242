/*
 * Builds a small tree of host files behind C: and checks what the DOS directory search reports for
 * it: names, attributes, sizes, pattern matches and the end of a scan. The fixture fills the tree
 * before each test, scan() runs one whole findfirst/findnext loop and names() reduces its result
 * to a set that can be compared. The later tests map further letters to see how a drive without
 * its medium and the drive queries answer. Mappings are environment variables, so these tests call
 * dos::resetForTests() after mapping and unset the variables at their end.
 */
#include "dos/drive.h"
#include "dos/find.h"
#include "dos/seams.h"

#include "temp_drives.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    int attrib;
    std::uint32_t size;
};

// The loop stops at the first nonzero return, so a failed findfirst and a finished scan look
// alike: the unmapped "e:*.*" simply gives an empty vector. Directories are included unless the
// caller passes another attrib.
std::vector<Entry> scan(const char* pattern, int attrib = dos::FA_DIREC) {
    std::vector<Entry> out;
    dos::ffblk b{};
    for (int r = dos::findfirst(pattern, &b, attrib); r == 0; r = dos::findnext(&b))
        out.push_back({b.ff_name, b.ff_attrib, b.ff_fsize});
    return out;
}

// Host directory order is arbitrary, so tests compare sorted sets and not the sequence of a scan.
std::set<std::string> names(const std::vector<Entry>& entries) {
    std::set<std::string> s;
    for (const auto& e : entries)
        s.insert(e.name);
    return s;
}

class FindTest : public ::testing::Test {
protected:
    // Lower and mixed case names sit beside names that break the 8.3 form, so one "*.*" scan shows
    // both the upper-casing and the filtering. A file added to the root here also changes the
    // count of 5 in ManyOpenScansNeverMixUp.
    void SetUp() override {
        TempDrives::put(drives.c() / "a.47t", "12345");
        TempDrives::put(drives.c() / "Mixed.47S", "x");
        TempDrives::put(drives.c() / "noext", "");
        TempDrives::put(drives.c() / "LongFileName.txt", "");
        TempDrives::put(drives.c() / "a.b.c", "");
        TempDrives::put(drives.c() / "has space.txt", "");
        TempDrives::put(drives.c() / ".hidden", "");
        TempDrives::put(drives.c() / "ro.47c", "r");
        // The mode drops the owner's write bit, which is what shows up as FA_RDONLY. It has to
        // follow put(), which opens the file for writing.
        fs::permissions(drives.c() / "ro.47c", fs::perms::owner_read | fs::perms::group_read);
        fs::create_directories(drives.c() / "Data" / "Deep");
        fs::create_directories(drives.c() / "longdirectoryname");
        TempDrives::put(drives.c() / "Data" / "t1.47T", "");
        ::mkfifo((drives.c() / "pipe").c_str(), 0666);
    }
    // Both settings are process-wide and would otherwise leak into the next test.
    void TearDown() override {
        dos::setCriticalErrorHandler(nullptr);
        dos::seams().hostTables = {};
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the tree and the
    // mappings exist during both.
    TempDrives drives;
};

TEST_F(FindTest, ListsEightThreeNamesInUpperCaseWithTheirAttributes) {
    // The pattern has no drive or directory, so it searches C:\, where TempDrives starts.
    auto all = scan("*.*");
    EXPECT_EQ(names(all), (std::set<std::string>{"A.47T", "MIXED.47S", "NOEXT", "RO.47C", "DATA"}))
        << "long names, two dots, blanks, dot-files and FIFOs are not listed; no . and .. at a root";
    for (const auto& e : all) {
        int want = e.name == "DATA"     ? dos::FA_DIREC
                   : e.name == "RO.47C" ? dos::FA_ARCH | dos::FA_RDONLY
                                        : dos::FA_ARCH;
        EXPECT_EQ(e.attrib, want) << e.name;
        EXPECT_EQ(e.size, e.name == "A.47T" ? 5u : e.name == "MIXED.47S" || e.name == "RO.47C" ? 1u : 0u)
            << e.name;
    }
    EXPECT_EQ(names(scan("*.*", 0)).count("DATA"), 0u) << "directories only with FA_DIREC";
}

TEST_F(FindTest, MatchesAsDosDoes) {
    // Patterns match without regard to case, and "/" works like a backslash. "?.*" takes only a
    // one-character base name, hence A.47T alone. A subdirectory lists "." and "..", which the
    // root does not.
    struct Case {
        const char* pattern;
        std::set<std::string> want;
    } cases[] = {
        {"*.47?", {"A.47T", "MIXED.47S", "RO.47C"}},
        {"*.47t", {"A.47T"}},
        {"?.*", {"A.47T"}},
        {"*", {"NOEXT", "DATA"}}, // "*" is "*." to DOS: no extension
        {"mix*.*", {"MIXED.47S"}},
        {"c:\\data\\*.*", {".", "..", "T1.47T", "DEEP"}},
        {"DATA/*.47T", {"T1.47T"}},
        {"c:\\nowhere\\*.*", {}},
        {"e:*.*", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(scan(c.pattern)), c.want) << c.pattern;
    EXPECT_TRUE(dos::dosNameMatches("*.*", "..")) << "dots are listed under *.*";
    EXPECT_FALSE(dos::fitsEightThree("abc."));
    EXPECT_TRUE(dos::fitsEightThree("12345678.abc"));
    // Total length does not decide: this name has 12 characters like the one above, but its base
    // has 9 where 8 is the limit.
    EXPECT_FALSE(dos::fitsEightThree("123456789.ab"));
}

TEST_F(FindTest, NamesThatDifferInCaseAreListedOnce) {
    TempDrives::put(drives.c() / "Data" / "T1.47t", "");
    EXPECT_EQ(names(scan("c:\\data\\*.47t")), (std::set<std::string>{"T1.47T"}));
}

TEST_F(FindTest, ManyOpenScansNeverMixUp) {
    // Each block stays in the middle of its scan, so 40 scans are open at once, more than there
    // are slots.
    std::vector<dos::ffblk> blocks(40);
    for (auto& b : blocks)
        ASSERT_EQ(dos::findfirst("*.*", &b, dos::FA_DIREC), 0);
    // The oldest scans gave their slots to the newest: they end, they never read another scan.
    int r = dos::findnext(&blocks[0]);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(errno, ENOENT);
    // Starts at 1 because findfirst already delivered the first of the five root entries.
    int n = 1;
    while (dos::findnext(&blocks.back()) == 0)
        ++n;
    EXPECT_EQ(n, 5);
    // A zeroed block that never went through findfirst must end at once too.
    dos::ffblk junk{};
    EXPECT_EQ(dos::findnext(&junk), -1);
}

// The handlers are plain functions without captures, so they report through these globals. Drives
// count from 0 here, so A: is 0 and -1 means no call yet.
int handlerCalls = 0;
int handlerDrive = -1;
// Never gives up by itself, so the loop in the caller has to end the retries.
int alwaysRetry(int drive, int) {
    ++handlerCalls;
    handlerDrive = drive;
    return dos::CRITICAL_RETRY;
}
int failAtOnce(int drive, int) {
    ++handlerCalls;
    handlerDrive = drive;
    return dos::CRITICAL_FAIL;
}

// The folder is removed after the reset, so A: stays a mapped letter whose root is gone. That
// differs from an unmapped letter, which setdisk would not select.
TEST_F(FindTest, ADriveThatIsNotReadyFailsThroughTheCriticalErrorHandler) {
    fs::create_directories(drives.base() / "floppy");
    drives.map('A', drives.base() / "floppy");
    dos::resetForTests();
    fs::remove(drives.base() / "floppy"); // the disk is taken out
    handlerCalls = 0;
    dos::ffblk b{};
    EXPECT_EQ(dos::findfirst("a:\\*.*", &b, dos::FA_DIREC), -1) << "no handler: fails, no prompt";
    dos::setCriticalErrorHandler(failAtOnce);
    EXPECT_EQ(dos::findfirst("a:*.*", &b, dos::FA_DIREC), -1);
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(handlerDrive, 0);
    dos::setCriticalErrorHandler(alwaysRetry);
    // Clears the count left by failAtOnce, so the 4 below belongs to this one driveReady call.
    handlerCalls = 0;
    EXPECT_FALSE(dos::driveReady(0));
    EXPECT_EQ(handlerCalls, 4) << "retries are bounded";
    EXPECT_EQ(dos::setdisk(0), 26);
    EXPECT_EQ(dos::getdisk(), 0) << "selecting a drive does not touch its medium";
    char cwd[128];
    EXPECT_EQ(dos::getcwd(cwd, sizeof cwd), nullptr) << "its directory cannot be read";
    fs::create_directories(drives.base() / "floppy"); // and back in
    EXPECT_TRUE(dos::driveReady(0));
    EXPECT_STREQ(dos::getcwd(cwd, sizeof cwd), "A:\\");
    ::unsetenv("QL470_DRIVE_A");
}

// The ioctl calls number drives from 1, with 0 for the current one, while setdisk and driveReady
// count from 0. U: is therefore 'U' - 'A' + 1 = 21 here.
TEST_F(FindTest, IoctlTellsRemovableFixedRemoteAndNoDrive) {
    fs::create_directories(drives.base() / "floppy");
    fs::create_directories(drives.base() / "net");
    fs::create_directories(drives.base() / "stick");
    drives.map('A', drives.base() / "floppy");
    drives.map('N', drives.base() / "net");
    drives.map('U', drives.base() / "stick");
    dos::resetForTests();
    // A host whose mount table puts N: on NFS and whose block device under U: is removable.
    fs::path tables = drives.base() / "tables";
    struct stat st {};
    ASSERT_EQ(::stat((drives.base() / "stick").c_str(), &st), 0);
    // Linux names block devices as major:minor under sys/dev/block, so the fake table must use the
    // real device number of the folder. The folders under base() share that device, so C: is
    // queried as a fixed disk only after the tables change.
    std::string dev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    TempDrives::put(tables / "mountinfo",
                    "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
                    "40 22 0:40 / " + (drives.base() / "net").string() +
                        " rw,relatime - nfs4 srv:/export rw\n");
    TempDrives::put(tables / "sys/dev/block" / dev / "removable", "1\n");
    dos::seams().hostTables = {(tables / "mountinfo").c_str(), (tables / "sys").c_str()};
    struct Case {
        char letter;
        // 0 is removable, 1 is fixed and -1 is an error, which covers unmapped letters and the
        // remote N:.
        int removable; // 4408h
        int attributes; // 4409h
    } cases[] = {
        {'A', 0, 0}, {'U', 0, 0}, {'N', -1, dos::IOCTL_REMOTE}, {'B', -1, -1}, {'Q', -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos::ioctlRemovable(c.letter - 'A' + 1), c.removable) << c.letter;
        EXPECT_EQ(dos::ioctlAttributes(c.letter - 'A' + 1), c.attributes) << c.letter;
    }
    // Without the removable mark the same device is a fixed disk.
    dos::seams().hostTables = {(tables / "mountinfo").c_str(), (tables / "none").c_str()};
    EXPECT_EQ(dos::ioctlRemovable('C' - 'A' + 1), 1);
    EXPECT_EQ(dos::ioctlRemovable('U' - 'A' + 1), 1);
    EXPECT_EQ(dos::ioctlRemovable(0), 1) << "0 is the current drive, C:";
    ::unsetenv("QL470_DRIVE_A");
    ::unsetenv("QL470_DRIVE_N");
    ::unsetenv("QL470_DRIVE_U");
}

} // namespace
