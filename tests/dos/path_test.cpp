#include "dos/path.h"
#include "dos/seams.h"

#include "temp_drives.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

class PathTest : public ::testing::Test {
protected:
    // The host names are in mixed case, so a lookup that merely copied the typed case would miss
    // them on a case-sensitive file system.
    void SetUp() override {
        TempDrives::put(drives.c() / "Home/Ann/Bench/trend.tmp", "x");
        TempDrives::put(drives.d() / "Data/a.47t", "y");
    }
    // Gives the host path, or "errno N" where N is the return value of resolve and not the global
    // errno. The "errno 2" in the tables is ENOENT on Linux.
    std::string host(const char* dos, dos::Lookup lk = dos::Lookup::Existing) {
        std::string h;
        errno = 0;
        int rc = dos::resolve(dos, h, lk);
        return rc == 0 ? h : "errno " + std::to_string(rc);
    }
    TempDrives drives;
};

TEST_F(PathTest, MapsDrivesSeparatorsAndCase) {
    std::string trend = (drives.c() / "Home/Ann/Bench/trend.tmp").string();
    // A missing name, a file used as a directory, an unmapped letter and a digit as a drive all
    // give the same code 2.
    struct Case {
        const char* dos;
        std::string want;
    } cases[] = {
        {"c:\\home\\ann\\bench\\trend.tmp", trend},
        {"C:/HOME/Ann\\bench//TREND.TMP", trend},
        {"\\home\\ann\\.\\bench\\..\\bench\\trend.tmp", trend},
        {"home\\ann\\bench\\trend.tmp", trend}, // relative to C:\ (the start directory)
        {"d:\\data\\A.47T", (drives.d() / "Data/a.47t").string()},
        {"d:", drives.d().string()},
        {"c:\\home\\bob", "errno 2"},
        {"c:\\home\\ann\\bench\\trend.tmp\\x", "errno 2"},
        {"e:\\x", "errno 2"}, // unmapped drive
        {"1:\\x", "errno 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host(c.dos), c.want) << c.dos;
}

TEST_F(PathTest, DotDotNeverClimbsAboveTheDriveRoot) {
    EXPECT_EQ(host("c:\\..\\..\\..\\home"), (drives.c() / "Home").string());
    // Clamping happens at each step, not on the final sum: two ".." stay at the root, data goes
    // down one level, the next ".." returns to the root and the last one stays there.
    EXPECT_EQ(host("d:..\\..\\data\\..\\.."), drives.d().string());
    // From Home\Ann two of the five ".." reach the root and the other three have no effect.
    ASSERT_EQ(dos::chdir("c:\\home\\ann"), 0);
    EXPECT_EQ(host("..\\..\\..\\..\\..\\home"), (drives.c() / "Home").string());
    // The host tree beside the drive stays out of reach.
    EXPECT_EQ(host("c:\\..\\d\\data", dos::Lookup::Create), "errno 2");
}

TEST_F(PathTest, NewNamesKeepTheirCaseAndRefuseDosForbiddenCharacters) {
    EXPECT_EQ(host("c:\\home\\ann\\New.TXT", dos::Lookup::Create),
              (drives.c() / "Home/Ann/New.TXT").string());
    // An existing name wins over the case typed.
    EXPECT_EQ(host("c:\\HOME", dos::Lookup::Create), (drives.c() / "Home").string());
    for (const char* bad : {"a|b", "a;b", "a>b", "a<b", "a*b", "a?b", "a\"b", "a+b", "a,b", "a=b",
                            "a[b", "a]b", "a:b", "tab\tx"}) {
        std::string p = std::string("c:\\") + bad;
        EXPECT_EQ(host(p.c_str(), dos::Lookup::Create), "errno 2") << bad;
        // mkdir must refuse the same names, so that no directory appears which resolve could not
        // have created.
        EXPECT_NE(dos::mkdir(p.c_str()), 0) << bad;
    }
    EXPECT_EQ(host("c:\\nodir\\x.txt", dos::Lookup::Create), "errno 2"); // only the last may be new
    // Long host names resolve when typed.
    TempDrives::put(drives.c() / "A Rather Long File Name.text", "z");
    EXPECT_EQ(host("c:\\a rather long file name.TEXT"),
              (drives.c() / "A Rather Long File Name.text").string());
}

// The three files can exist side by side only on a case-sensitive host file system.
TEST_F(PathTest, ExactNameBeatsCaseInsensitiveMatch) {
    TempDrives::put(drives.c() / "readme.txt", "lower");
    TempDrives::put(drives.c() / "README.TXT", "upper");
    TempDrives::put(drives.c() / "ReadMe.Txt", "mixed");
    EXPECT_EQ(host("c:\\ReadMe.Txt"), (drives.c() / "ReadMe.Txt").string());
    // Without an exact match the choice is stable: the smallest host name.
    EXPECT_EQ(host("c:\\rEADME.TXT"), (drives.c() / "README.TXT").string());
}

TEST_F(PathTest, DrivesKeepTheirOwnCurrentDirectory) {
    char buf[256];
    // getdisk and setdisk count from 0, so C: is 2 and D: is 3.
    EXPECT_EQ(dos::getdisk(), 2);
    ASSERT_NE(dos::getcwd(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "C:\\");
    ASSERT_EQ(dos::chdir("d:\\data"), 0); // another drive: the current drive stays
    EXPECT_EQ(dos::getdisk(), 2);
    ASSERT_EQ(dos::chdir("home\\ann"), 0);
    // The answer carries the case of the host directories, not the lower case passed to chdir.
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "C:\\Home\\Ann");
    // Without a backslash after the colon the path starts from C:'s own current directory,
    // Home\Ann.
    EXPECT_EQ(host("c:bench\\trend.tmp"), (drives.c() / "Home/Ann/Bench/trend.tmp").string());
    EXPECT_EQ(dos::setdisk(3), 26);
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "D:\\Data");
    EXPECT_EQ(host("a.47t"), (drives.d() / "Data/a.47t").string());
    // getcurdir counts from 1, so 3 is C: here although it means D: for setdisk. Its result has no
    // drive and no leading backslash.
    ASSERT_EQ(dos::getcurdir(3, buf, sizeof buf), 0); // C:
    EXPECT_STREQ(buf, "Home\\Ann");
    dos::setdisk(0); // A: is not mapped: nothing changes
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_EQ(dos::getcurdir(1, buf, sizeof buf), -1);
    EXPECT_EQ(dos::chdir("d:\\data\\a.47t"), -1); // a file is no directory
    EXPECT_EQ(errno, ENOENT);
    // "D:\Data" needs 8 bytes with its terminator.
    EXPECT_EQ(dos::getcwd(buf, 5), nullptr); // "D:\Data" does not fit
    EXPECT_EQ(errno, ERANGE);
}

TEST_F(PathTest, StartsOnTheDriveHoldingTheWorkingDirectory) {
    // D: maps into C:'s tree; the closer root wins.
    drives.map('D', drives.c() / "Home");
    // The working directory and the mappings must be set before the reset, which derives the start
    // drive and the current directories from them.
    std::filesystem::current_path(drives.c() / "Home/Ann/Bench");
    dos::resetForTests();
    char buf[256];
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "D:\\Ann\\Bench");
    // The same host folder also lies under C:, so C: starts there too, with the longer path.
    ASSERT_EQ(dos::getcurdir(3, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Home\\Ann\\Bench");
    // Outside every mapped root: the first free letter stands for it, so what the
    // program keeps in its start directory stays there.
    std::filesystem::create_directories(drives.base() / "elsewhere");
    std::filesystem::current_path(drives.base() / "elsewhere");
    dos::resetForTests();
    // 4 is E:, as C: and D: are taken.
    EXPECT_EQ(dos::getdisk(), 4);
    EXPECT_STREQ(dos::getcwd(buf, sizeof buf), "E:\\");
    EXPECT_EQ(host("comm.cfg", dos::Lookup::Create), (drives.base() / "elsewhere/comm.cfg").string());
    EXPECT_EQ(host(".."), (drives.base() / "elsewhere").string()) << "clamped there too";
    EXPECT_EQ(host("c:\\home"), (drives.c() / "Home").string());
}

TEST_F(PathTest, MkdirCreatesOneLevel) {
    EXPECT_EQ(dos::mkdir("c:\\home\\ann\\Tools"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(drives.c() / "Home/Ann/Tools"));
    // The name differs only in case from Tools, so it counts as existing, and the error is EACCES.
    EXPECT_EQ(dos::mkdir("c:\\home\\ann\\tools"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dos::mkdir("c:\\x\\y"), -1);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
