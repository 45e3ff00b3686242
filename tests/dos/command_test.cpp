// COPY, the one command the command processor carries out, and everything it refuses.
#include "dos/command.h"
#include "dos/seams.h"
#include "pc/clock.h"
#include "temp_drives.h"

#include <gtest/gtest.h>

#include <iterator>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The length 13 is given because the bytes hold a NUL, at which a plain C string would end. CR LF,
// 0x1A and 0xFF show up any text translation on the way, and the 70000 letters bring the total to
// 70013, past what 16 bits count.
const std::string kBytes = std::string("MZ\r\n\x00\xff\x1a text\n", 13) + std::string(70000, 'x');

class CommandCopy : public ::testing::Test {
protected:
    void SetUp() override { TempDrives::put(drives.d() / "QL470DOS.EXE", kBytes); }
    TempDrives drives;
};

TEST_F(CommandCopy, IntoDirectoriesUnderTheSourceName) {
    fs::create_directories(drives.c() / "tools" / "x");
    ASSERT_EQ(dos::chdir("c:\\tools"), 0);
    // The source is typed in either case, yet a copy into a directory lands under the name the
    // disk holds, QL470DOS.EXE. After the chdir above, "c:x" means c:\tools\x and a bare "c:"
    // means c:\tools. Doubled blanks, a tab and a trailing blank only separate words.
    struct Case {
        const char* command;
        fs::path lands;
    } cases[] = {
        {"copy d:ql470dos.exe c:\\tools\\x", drives.c() / "tools/x/QL470DOS.EXE"},
        {"COPY d:\\QL470DOS.EXE c:x", drives.c() / "tools/x/QL470DOS.EXE"}, // drive-relative
        {"copy d:ql470dos.exe c:", drives.c() / "tools/QL470DOS.EXE"}, // C:'s current directory
        {"copy d:ql470dos.exe c:\\", drives.c() / "QL470DOS.EXE"},
        {"copy  d:ql470dos.exe\tc:\\tools\\x\\new.exe ",
         drives.c() / "tools/x/new.exe"}, // a file name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The first two cases land on the same path, so without this the second would pass on what
        // the first left there.
        fs::remove(c.lands);
        EXPECT_EQ(dos::system(c.command), 0);
        EXPECT_EQ(TempDrives::get(c.lands), kBytes);
    }
}

// A copy holds the program without events: the screen is shown before it starts.
int blockingCalls = 0;
void countBlocking() {
    ++blockingCalls;
}

TEST_F(CommandCopy, TellsTheBlockingHookBeforeItCopies) {
    blockingCalls = 0;
    pc::setBlockingHook(countBlocking);
    EXPECT_EQ(dos::system("copy d:ql470dos.exe c:\\"), 0);
    // The hook outlives the test unless it is taken out, and would go on counting later copies.
    pc::setBlockingHook(nullptr);
    EXPECT_EQ(blockingCalls, 1);
}

TEST_F(CommandCopy, KeepsThePermissionToRun) {
    fs::permissions(drives.d() / "QL470DOS.EXE", fs::perms::owner_all | fs::perms::group_read);
    TempDrives::put(drives.d() / "readme.txt", "text");
    ASSERT_EQ(dos::system("copy d:ql470dos.exe c:\\"), 0);
    ASSERT_EQ(dos::system("copy d:readme.txt c:\\"), 0);
    struct stat st {};
    ASSERT_EQ(::stat((drives.c() / "QL470DOS.EXE").c_str(), &st), 0);
    // Both directions count: the program stays runnable for its owner, and the text file gains no
    // execute bit, whether for owner, group or others.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    ASSERT_EQ(::stat((drives.c() / "readme.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_F(CommandCopy, FailuresLeaveNoFile) {
    EXPECT_NE(dos::system("copy d:missing.exe c:\\"), 0);
    EXPECT_NE(dos::system("copy d:ql470dos.exe c:\\nodir\\x"), 0); // missing parent
    EXPECT_NE(dos::system("copy d:ql470dos.exe c:\\a|b"), 0);      // not a DOS name
    EXPECT_NE(dos::system("copy d:ql470dos.exe d:"), 0);           // onto itself
    EXPECT_EQ(TempDrives::get(drives.d() / "QL470DOS.EXE"), kBytes);
    EXPECT_NE(dos::system("copy d:ql470dos.exe x:"), 0); // unmapped drive
    EXPECT_TRUE(fs::is_empty(drives.c()));

    std::size_t room = 1000; // the disk fills part-way: the partial copy goes
    limitDiskRoom(room);
    EXPECT_NE(dos::system("copy d:ql470dos.exe c:\\"), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(fs::is_empty(drives.c()));

    // Over an older copy: that one stays as it was, and nothing is left beside it.
    TempDrives::put(drives.c() / "QL470DOS.EXE", "older");
    // The limit set above still watches this variable, so setting it again gives the second try
    // its own 1000 bytes; 70013 are needed.
    room = 1000;
    EXPECT_NE(dos::system("copy d:ql470dos.exe c:\\"), 0);
    EXPECT_EQ(errno, ENOSPC);
    // This fixture has no TearDown, so the full disk must be lifted here or it would reach later
    // tests.
    dos::seams().write = {};
    EXPECT_EQ(TempDrives::get(drives.c() / "QL470DOS.EXE"), "older");
    EXPECT_EQ(std::distance(fs::directory_iterator(drives.c()), fs::directory_iterator()), 1);
}

TEST_F(CommandCopy, RefusesEveryOtherCommandAndRunsNothing) {
    const char* marker = "/tmp/ql470-command-marker";
    // A marker left by an earlier run would look like a command that ran.
    fs::remove(marker);
    const char* commands[] = {
        "",
        "dir",
        "del d:ql470dos.exe",
        "copy d:ql470dos.exe",
        "copy d:ql470dos.exe c:\\ c:\\",
        "copy d:*.* c:\\",
        "copy d:ql470dos.ex? c:\\",
        "copy d:ql470dos.exe c:\\;touch /tmp/ql470-command-marker",
        "copy d:ql470dos.exe c:\\ & touch /tmp/ql470-command-marker",
        "touch /tmp/ql470-command-marker",
        "copy d:ql470dos.exe c:\\$(touch${IFS}/tmp/ql470-command-marker)",
        "copy d:ql470dos.exe c:\\`touch${IFS}/tmp/ql470-command-marker`",
    };
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        EXPECT_NE(dos::system(c), 0);
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(fs::is_empty(drives.c()));
    EXPECT_NE(dos::system(nullptr), 0); // there is a command processor
}

TEST_F(CommandCopy, ShellSyntaxInAnExistingNameIsJustAName) {
    // With no blank in it the name stays one argument. As the directory exists, the copy goes into
    // it; a shell would instead have made "m" in the working directory, which is why that is
    // looked at too.
    const std::string odd = "$(touch${IFS}m)&`x`'";
    fs::create_directories(drives.c() / odd);
    ASSERT_EQ(dos::system(("copy d:ql470dos.exe c:\\" + odd).c_str()), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / odd / "QL470DOS.EXE"), kBytes);
    EXPECT_FALSE(fs::exists(drives.c() / "m"));
    EXPECT_FALSE(fs::exists("m"));
}

} // namespace
