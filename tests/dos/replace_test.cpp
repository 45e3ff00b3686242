// Saving through a replacement: the temporary beside the file, the one copy and
// the move, and what each leaves behind when it fails.
#include "dos/file.h"
#include "dos/find.h"
#include "dos/seams.h"

#include "temp_drives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class ReplaceTest : public ::testing::Test {
protected:
    // The seams belong to the whole program, and the tests leave functions in them that refer to
    // their own locals; all three go back to the real behaviour here.
    void TearDown() override {
        dos::seams().write = {};
        dos::seams().rename = {};
        dos::seams().replacementName = {};
    }

    // The names in a host directory, links included.
    static std::set<std::string> entries(const fs::path& dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.insert(e.path().filename().string());
        return out;
    }

    // Writes bytes into a replacement of path and puts it in place.
    static int save(const char* path, const std::string& bytes) {
        std::string temporary;
        int h = dos::createReplacement(path, temporary);
        if (h < 0)
            return -1;
        if (dos::write(h, bytes.data(), static_cast<unsigned>(bytes.size())) !=
            static_cast<int>(bytes.size())) {
            // The caller reads errno after this, so abandoning must not disturb the number the
            // failed write left, such as ENOSPC.
            dos::abandonReplacement(h, temporary);
            return -1;
        }
        return dos::finishReplacement(h, temporary, path);
    }

    TempDrives drives;
};

TEST_F(ReplaceTest, TheTemporaryIsNewHiddenAndBesideTheFile) {
    fs::create_directory(drives.c() / "Data");
    TempDrives::put(drives.c() / "Data/keep.47s", "old");
    std::string temporary;
    int h = dos::createReplacement("c:\\data\\KEEP.47S", temporary);
    ASSERT_GE(h, 0);
    // The temporary's name is a DOS path that keeps the directory as the caller typed it,
    // "c:\data\", though the host calls it Data. Those are 8 characters, so substr(8) leaves the
    // bare name.
    ASSERT_EQ(temporary.rfind("c:\\data\\", 0), 0u) << temporary;
    std::string name = temporary.substr(8);
    EXPECT_TRUE(fs::is_regular_file(drives.c() / "Data" / name));
    // A name outside the 8.3 form is what keeps it out of DOS listings: the search below finds
    // KEEP.47S and then ends, with the temporary still on the disk.
    EXPECT_FALSE(dos::fitsEightThree(name.c_str())) << name;
    dos::ffblk block{};
    ASSERT_EQ(dos::findfirst("c:\\data\\*.*", &block, 0), 0);
    EXPECT_STREQ(block.ff_name, "KEEP.47S");
    EXPECT_EQ(dos::findnext(&block), -1) << "the file window never lists it";

    std::string second;
    // Asked for while the first is still open, so two saves of one file at a time do not share a
    // temporary.
    int h2 = dos::createReplacement("c:\\data\\keep.47s", second);
    ASSERT_GE(h2, 0);
    EXPECT_NE(second, temporary) << "each replacement has a name of its own";
    dos::abandonReplacement(h2, second);
    dos::abandonReplacement(h, temporary);
    EXPECT_EQ(entries(drives.c() / "Data"), (std::set<std::string>{"keep.47s"}));

    // Drive-relative and bare names put it in that drive's current directory.
    ASSERT_EQ(dos::chdir("c:\\data"), 0);
    for (const char* path : {"c:keep.47s", "keep.47s"}) {
        // The path doubles as the contents, so the two passes write different bytes and the second
        // cannot pass on the file the first one left.
        ASSERT_EQ(save(path, path), 0) << path;
        EXPECT_EQ(TempDrives::get(drives.c() / "Data/keep.47s"), path);
        EXPECT_EQ(entries(drives.c() / "Data"), (std::set<std::string>{"keep.47s"}));
    }
}

TEST_F(ReplaceTest, ANameThatIsTakenIsNeverOpenedNorFollowed) {
    // Whatever sits under the name drawn first (a user's file, in any case, or a
    // link to another file) is passed over for the next name.
    TempDrives::put(drives.c() / "keep.47s", "old");
    TempDrives::put(drives.c() / "victim.txt", "victim");
    struct Case {
        const char* what;
        std::string taken;
        bool link;
    } cases[] = {
        {"a file", ".ql470-a.$$$", false},
        {"a file in other case", ".QL470-A.$$$", false},
        {"a link to a file", ".ql470-a.$$$", true},
        {"a link to nowhere", ".ql470-a.$$$", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The other-case entry is a different file to a Linux host, but the same name to DOS, so
        // it has to count as taken.
        fs::path taken = drives.c() / c.taken;
        if (!c.link)
            TempDrives::put(taken, "user's");
        else if (std::string(c.what).find("nowhere") != std::string::npos)
            fs::create_symlink("made-by-link.txt", taken);
        else
            fs::create_symlink("victim.txt", taken);
        int draws = 0;
        // The first draw gives ".ql470-a.$$$", which is occupied, and each later one "b". Two
        // draws then mean that the occupied name was refused once and the next one accepted.
        dos::seams().replacementName = [&draws] { return draws++ == 0 ? "a" : "b"; };
        ASSERT_EQ(save("c:\\keep.47s", "new"), 0);
        EXPECT_EQ(draws, 2);
        EXPECT_EQ(TempDrives::get(drives.c() / "keep.47s"), "new");
        EXPECT_EQ(TempDrives::get(drives.c() / "victim.txt"), "victim");
        // An open that creates through the dangling link would have made this file.
        EXPECT_FALSE(fs::exists(drives.c() / "made-by-link.txt"));
        if (c.link)
            EXPECT_TRUE(fs::is_symlink(taken));
        else
            EXPECT_EQ(TempDrives::get(taken), "user's");
        // The whole list is compared, so a leftover ".ql470-b.$$$" would show as well.
        EXPECT_EQ(entries(drives.c()),
                  (std::set<std::string>{"keep.47s", "victim.txt", taken.filename().string()}));
        fs::remove(taken);
    }
}

TEST_F(ReplaceTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    TempDrives::put(drives.c() / "keep.47s", "old");
    // Names a save could easily pick for its own temporary. Both spellings exist side by side on
    // the host, so touching either one is noticed.
    TempDrives::put(drives.c() / "keep.$$$", "mine");
    TempDrives::put(drives.c() / "KEEP.$$$", "MINE");
    const std::set<std::string> before = entries(drives.c());

    // Two of the nine bytes fit, so the save fails in the write and goes the abandon way; the
    // cases below fail in finishing or in creating.
    std::size_t room = 2;
    limitDiskRoom(room);
    EXPECT_EQ(save("c:\\keep.47s", "new bytes"), -1);
    EXPECT_EQ(errno, ENOSPC);
    dos::seams().write = {};
    // A read-only file or a directory in the way is refused at the end.
    fs::create_directory(drives.c() / "dir.47s");
    // The temporary can be made beside the directory, so the refusal comes from finishReplacement,
    // which then has to remove the temporary itself.
    EXPECT_EQ(save("c:\\dir.47s", "x"), -1);
    EXPECT_EQ(errno, EACCES);
    if (::geteuid() != 0) { // root ignores permission bits
        fs::permissions(drives.c() / "keep.47s", fs::perms::owner_read);
        EXPECT_EQ(save("c:\\keep.47s", "x"), -1);
        EXPECT_EQ(errno, EACCES);
        // The save that has to work at the end of this test needs the file writable again.
        fs::permissions(drives.c() / "keep.47s", fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(save("c:\\nodir\\keep.47s", "x"), -1);
    EXPECT_EQ(errno, ENOENT);
    // A name that DOS does not allow gives the same ENOENT as a missing directory.
    EXPECT_EQ(save("c:\\bad|name.47s", "x"), -1);
    EXPECT_EQ(errno, ENOENT);

    EXPECT_EQ(TempDrives::get(drives.c() / "keep.47s"), "old");
    std::set<std::string> want = before;
    want.insert("dir.47s");
    EXPECT_EQ(entries(drives.c()), want);

    // The users' own ".$$$" files are never touched by a save that works either.
    ASSERT_EQ(save("c:\\KEEP.47S", "new"), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "keep.47s"), "new");
    EXPECT_EQ(TempDrives::get(drives.c() / "keep.$$$"), "mine");
    EXPECT_EQ(TempDrives::get(drives.c() / "KEEP.$$$"), "MINE");
    EXPECT_EQ(entries(drives.c()), want);
}

TEST_F(ReplaceTest, TheNewFileKeepsTheOldOnesPermissionAndALinkKeepsLeadingToIt) {
    TempDrives::put(drives.c() / "private.47s", "old");
    fs::permissions(drives.c() / "private.47s", fs::perms::owner_read | fs::perms::owner_write);
    // The replacement is a new host file with a mode of its own; unless the old mode 0600 is
    // carried over, a private file could become readable by others through a save.
    ASSERT_EQ(save("c:\\private.47s", "new"), 0);
    EXPECT_EQ(fs::status(drives.c() / "private.47s").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directory(drives.c() / "Shared");
    TempDrives::put(drives.c() / "Shared/real.47s", "old");
    fs::create_symlink("Shared/real.47s", drives.c() / "link.47s");
    ASSERT_EQ(save("c:\\link.47s", "new"), 0);
    EXPECT_TRUE(fs::is_symlink(drives.c() / "link.47s"));
    EXPECT_EQ(TempDrives::get(drives.c() / "Shared/real.47s"), "new");
}

TEST_F(ReplaceTest, ACopyThatFailsLeavesNothingNewAndKeepsWhatWasThere) {
    // The count 6 takes in the NUL. NUL, 0x1A and CR LF must all pass unchanged, and 200006 bytes
    // are twice the room allowed below.
    const std::string bytes = std::string("a\r\nb\0\x1a", 6) + std::string(200000, 'x');
    TempDrives::put(drives.c() / "trend.tmp", bytes);
    TempDrives::put(drives.d() / "old.47t", "old");

    std::size_t room = 100000; // full part-way: over an old file, then onto a new name
    limitDiskRoom(room);
    EXPECT_EQ(dos::copyFile("c:\\trend.tmp", "d:\\old.47t"), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dos::copyFile("c:\\trend.tmp", "d:\\new.47t"), -1);
    EXPECT_EQ(errno, ENOSPC);
    dos::seams().write = {};
    EXPECT_EQ(dos::copyFile("c:\\missing.tmp", "d:\\new.47t"), -1);
    EXPECT_EQ(errno, ENOENT);
    // The other spelling names the same file, so the comparison has to be made on the file found,
    // not on the text of the path.
    EXPECT_EQ(dos::copyFile("c:\\trend.tmp", "c:\\TREND.TMP"), -1);
    EXPECT_EQ(errno, EACCES) << "not onto itself";
    EXPECT_EQ(entries(drives.d()), (std::set<std::string>{"old.47t"}));
    EXPECT_EQ(TempDrives::get(drives.d() / "old.47t"), "old");
    EXPECT_EQ(TempDrives::get(drives.c() / "trend.tmp"), bytes);

    ASSERT_EQ(dos::copyFile("c:\\trend.tmp", "d:\\old.47t"), 0);
    EXPECT_EQ(TempDrives::get(drives.d() / "old.47t"), bytes);
    // Fills the destination with 200006 bytes first, so that the empty copy after it must really
    // replace them; a copy that did nothing for want of data would leave them there.
    ASSERT_EQ(dos::copyFile("c:\\trend.tmp", "d:\\empty.47t"), 0);
    TempDrives::put(drives.c() / "empty.tmp", "");
    ASSERT_EQ(dos::copyFile("c:\\empty.tmp", "d:\\empty.47t"), 0);
    EXPECT_EQ(TempDrives::get(drives.d() / "empty.47t"), "");
    EXPECT_EQ(entries(drives.d()), (std::set<std::string>{"old.47t", "empty.47t"}));
}

// rename(2) fails with EXDEV for the first rename, as from one host file system
// to another, and records what the source was at every rename.
struct AcrossFileSystems {
    fs::path source;
    // One entry for each rename. Its size also tells which rename is the first, so clear() makes
    // the next one fail with EXDEV again.
    std::vector<bool> sourceThere;
    void install() {
        // The seam holds a pointer to this object, which must therefore stay alive and in place as
        // long as renames are made.
        dos::seams().rename = [this](const char* from, const char* to) {
            // Recorded before the size is tested, so the refused first rename has its entry too.
            sourceThere.push_back(fs::exists(source));
            if (sourceThere.size() == 1) {
                errno = EXDEV;
                return -1;
            }
            return ::rename(from, to);
        };
    }
};

TEST_F(ReplaceTest, AMoveRenamesOverTheDestinationInOneStep) {
    TempDrives::put(drives.c() / "trend.tmp", "recording");
    TempDrives::put(drives.d() / "run.47t", "old");
    int renames = 0;
    // Counts the host renames and lets them through. One is enough here: a copy would also have
    // needed a rename, to put its temporary in place.
    dos::seams().rename = [&renames](const char* from, const char* to) {
        ++renames;
        return ::rename(from, to);
    };
    ASSERT_EQ(dos::moveFile("c:\\trend.tmp", "d:\\RUN.47T"), 0) << "drives share a file system";
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(TempDrives::get(drives.d() / "run.47t"), "recording");
    EXPECT_TRUE(fs::is_empty(drives.c()));

    EXPECT_EQ(dos::moveFile("c:\\trend.tmp", "d:\\run.47t"), -1);
    EXPECT_EQ(errno, ENOENT);
    fs::create_directory(drives.d() / "dir.47t");
    TempDrives::put(drives.c() / "trend.tmp", "again");
    // The refusal must leave the source where it was, as it holds the only copy of the recording.
    EXPECT_EQ(dos::moveFile("c:\\trend.tmp", "d:\\dir.47t"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(TempDrives::get(drives.c() / "trend.tmp"), "again");
}

TEST_F(ReplaceTest, AMoveAcrossFileSystemsRemovesTheSourceOnlyOnceTheCopyIsInPlace) {
    const std::string bytes(150000, 'r');
    TempDrives::put(drives.c() / "trend.tmp", bytes);
    TempDrives::put(drives.d() / "run.47t", "old");
    AcrossFileSystems across{drives.c() / "trend.tmp", {}};
    across.install();

    // The stick is full: the old destination and the recording both stay.
    std::size_t room = 1000;
    // The rename fails first, with EXDEV, and the copy that takes over then runs out after 1000 of
    // 150000 bytes. The caller sees the copy's ENOSPC.
    limitDiskRoom(room);
    EXPECT_EQ(dos::moveFile("c:\\trend.tmp", "d:\\run.47t"), -1);
    EXPECT_EQ(errno, ENOSPC);
    dos::seams().write = {};
    EXPECT_EQ(TempDrives::get(drives.d() / "run.47t"), "old");
    EXPECT_EQ(TempDrives::get(drives.c() / "trend.tmp"), bytes);
    EXPECT_EQ(entries(drives.d()), (std::set<std::string>{"run.47t"}));
    EXPECT_EQ(entries(drives.c()), (std::set<std::string>{"trend.tmp"}));

    across.sourceThere.clear();
    ASSERT_EQ(dos::moveFile("c:\\trend.tmp", "d:\\run.47t"), 0);
    // The first entry is the direct rename that was refused, the second the finished copy taking
    // its final name. Were the source deleted before that, the second would be false, and a
    // failure in between would lose the recording.
    EXPECT_EQ(across.sourceThere, (std::vector<bool>{true, true}))
        << "the copy is renamed into place while the source still exists";
    EXPECT_EQ(TempDrives::get(drives.d() / "run.47t"), bytes);
    EXPECT_TRUE(fs::is_empty(drives.c()));
    EXPECT_EQ(entries(drives.d()), (std::set<std::string>{"run.47t"}));

    // DOS's rename moves by copying too, and still never replaces.
    TempDrives::put(drives.c() / "trend.tmp", "second");
    across.sourceThere.clear();
    // Both names are on C:, so DOS sees one drive although the host reports two file systems. The
    // call therefore copies instead of passing EXDEV on, as it does between drive letters.
    EXPECT_EQ(dos::rename("c:\\trend.tmp", "c:\\saved.47t"), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "saved.47t"), "second");
    EXPECT_EQ(entries(drives.c()), (std::set<std::string>{"saved.47t"}));
}

TEST_F(ReplaceTest, AMoveAcrossFileSystemsFromADirectoryThatKeepsItsFilesCopiesNothing) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores permission bits";
    fs::create_directory(drives.c() / "Locked");
    TempDrives::put(drives.c() / "Locked/trend.tmp", "recording");
    TempDrives::put(drives.d() / "run.47t", "old");
    // Without write permission on the directory its files can be read but not removed, so a copy
    // would succeed and the source could not be deleted after it.
    fs::permissions(drives.c() / "Locked", fs::perms::owner_read | fs::perms::owner_exec);
    AcrossFileSystems across{drives.c() / "Locked/trend.tmp", {}};
    across.install();
    // The staged EXDEV hides the EACCES a real rename would give, so the move has to find out by
    // itself, before it copies. Otherwise run.47t would be overwritten by a move that then fails.
    EXPECT_EQ(dos::moveFile("c:\\locked\\trend.tmp", "d:\\run.47t"), -1);
    EXPECT_EQ(errno, EACCES);
    // Write permission comes back so that the directory can be emptied when the test is over.
    fs::permissions(drives.c() / "Locked", fs::perms::owner_all);
    EXPECT_EQ(TempDrives::get(drives.d() / "run.47t"), "old");
    EXPECT_EQ(TempDrives::get(drives.c() / "Locked/trend.tmp"), "recording");
}

} // namespace
