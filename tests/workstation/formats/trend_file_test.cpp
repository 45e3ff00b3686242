// The trend file object on its own: appending, a failed write, the header at the
// stop, Save As's move and copy, the pager's reads and the recording's lock.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "data_bytes.h"
#include "dos/file.h"
#include "dos/seams.h"
#include "formats/data_file.h"
#include "formats/message_table.h"
#include "formats/trend_file.h"
#include "temp_drives.h"

namespace {

using namespace std::string_literals;

// Identity and a trend section header with zero times: what a new trend.tmp holds.
std::string freshTrend() {
    // 23 bytes of identity, 12 of section header and 12 of times make 47, the offset at which the
    // first line starts.
    std::string h = databytes::goodIdentity;
    // The s suffix keeps the embedded NULs; as a plain C string this would end at its first byte.
    // The 0x0C near the end is 12, the number of bytes added next.
    h += "\0\0\x01\0\0\0\0\0\0\0\x0C\0"s;
    h += std::string(12, '\0');
    return h;
}

class TrendFileTest : public ::testing::Test {
protected:
    // The write hook is shared by the whole program and may refer to a test's local variables. It
    // is reset here too, so that a test which stops early does not leave it behind.
    void TearDown() override { dos::seams().write = {}; }
    std::string bytes(const char* name) { return TempDrives::get(drives.c() / name); }
    // The lines after the header, each without its line end.
    std::vector<std::string> lines(const char* name) {
        std::string b = bytes(name);
        std::vector<std::string> out;
        // 47 skips the header. When no line end is left, find gives npos, substr takes the rest
        // and the loop ends, so an unfinished last line is returned as well.
        for (std::size_t at = 47; at < b.size();) {
            std::size_t end = b.find('\n', at);
            out.push_back(b.substr(at, end - at));
            at = end == std::string::npos ? b.size() : end + 1;
        }
        return out;
    }
    // A recording in trend.tmp: opened, locked, with n lines "Lk".
    void record(TrendFile& f, int n) {
        TempDrives::put(drives.c() / "trend.tmp", freshTrend());
        // A failed ASSERT leaves this helper but not the test that called it; the test's own
        // checks then fail in turn.
        ASSERT_EQ(f.open("C:\\TREND.TMP", true), 0);
        // The recording starts with no lines, so the count is set outright. The tests that pass -1
        // have the object count the line ends in the file.
        f.setLineCount(0);
        for (int k = 1; k <= n; ++k) {
            char line[100];
            std::snprintf(line, sizeof line, "L%d", k);
            ASSERT_TRUE(f.appendLine("12:00:00", line));
        }
    }
    std::vector<std::string> rows(const TrendFile& f, std::int64_t from, int n,
                                  std::size_t size = 100) {
        // Filled with 'x' so that a row which readLines leaves untouched cannot pass for an
        // emptied one.
        std::vector<char> buf(static_cast<std::size_t>(n) * size, 'x');
        std::int32_t got = f.readLines(from, n, buf.data(), size);
        std::vector<std::string> out;
        for (int i = 0; i < got; ++i) {
            // Row i starts at i * size and is read up to its NUL, so a row without one would run
            // into the next.
            out.emplace_back(buf.data() + static_cast<std::size_t>(i) * size);
        }
        for (int i = got; i < n; ++i) {
            EXPECT_EQ(buf[static_cast<std::size_t>(i) * size], '\0') << "row " << i << " emptied";
        }
        return out;
    }
    TempDrives drives;
};

TEST_F(TrendFileTest, AppendsStampedLinesEachInOneWriteAndCountsThem) {
    TrendFile f;
    record(f, 0);
    int writes = 0;
    // Counts the call and passes it on, so the file is really written. A stamp, text and line end
    // written separately would count as three.
    dos::seams().write = [&writes](int fd, const void* p, std::size_t n) -> ssize_t {
        ++writes;
        return ::write(fd, p, n);
    };
    struct Case {
        const char* line;
        // A time at the end of the reading moves to the front: "+1.2345 V DC 11:59:58" is stored
        // as the stamp, 11:59:58 and then the value, with two blanks between the parts. An empty
        // reading keeps the blank after the stamp, and the trailing \x01 becomes a blank too.
        const char* stored;
    } cases[] = {
        {"+1.2345 V DC", "12:00:00 +1.2345 V DC"},
        {"+1.2345 V DC 11:59:58", "12:00:00  11:59:58  +1.2345 V DC"},
        {"", "12:00:00 "},
        // Line noise: a bare LF, a lone CR and a tab inside a reading are blanks.
        {"A\nB\rC\tD\x01", "12:00:00 A B C D "},
    };
    for (const Case& c : cases) {
        char line[100];
        // Copied so that appendLine gets a writable buffer and the table keeps its text for the
        // messages.
        std::strcpy(line, c.line);
        EXPECT_TRUE(f.appendLine("12:00:00", line)) << c.line;
    }
    EXPECT_EQ(writes, 4) << "one write a line";
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        expected.emplace_back(c.stored);
    }
    EXPECT_EQ(lines("trend.tmp"), expected);
    EXPECT_EQ(f.lineCount(), 4);
    // end() must agree with the real size on disk, because it moves with each append.
    EXPECT_EQ(f.end(), static_cast<std::int64_t>(bytes("trend.tmp").size()));
}

TEST_F(TrendFileTest, AFailedWriteCutsTheFileBackToItsLastWholeLineAndCountsNothing) {
    TrendFile f;
    record(f, 2);
    const std::string before = bytes("trend.tmp");
    // The stamped line has 20 characters and a line end, so 5 bytes let just a part of it through.
    std::size_t room = 5; // the disk fills inside the next line
    limitDiskRoom(room);
    char line[] = "L3 and more";
    EXPECT_FALSE(f.appendLine("12:00:00", line));
    // Read right after the call: cutting the file back must not replace the error of the write.
    EXPECT_EQ(errno, ENOSPC);
    // Lifts the limit, so that the next append can succeed on the same handle.
    dos::seams().write = {};
    EXPECT_EQ(bytes("trend.tmp"), before) << "no part of a line at the end";
    EXPECT_EQ(f.lineCount(), 2);
    char next[] = "L4";
    EXPECT_TRUE(f.appendLine("12:00:01", next)) << "the handle stays usable";
    EXPECT_EQ(lines("trend.tmp"),
              (std::vector<std::string>{"12:00:00 L1", "12:00:00 L2", "12:00:01 L4"}));
    // The newest line starts where the file ended before it was added.
    EXPECT_EQ(f.newest(1), static_cast<std::int64_t>(before.size()));
}

TEST_F(TrendFileTest, TheHeaderAtTheStopIsRewrittenInPlace) {
    TrendFile f;
    record(f, 3);
    SectionHeader header;
    header.kind = SECTION_TREND;
    header.version = 1;
    header.extraLength = TREND_TIMES_BYTES;
    header.extra = new unsigned char[TREND_TIMES_BYTES]();
    TrendTimes times{1700000000, 1700000061, 3};
    std::memcpy(header.extra, &times, sizeof times);
    ASSERT_TRUE(f.writeHeader(header));
    std::string b = bytes("trend.tmp");
    TrendTimes stored{};
    // The times follow 23 bytes of identity and 12 of section header. They are copied out because
    // offset 35 is not aligned for the struct.
    std::memcpy(&stored, b.data() + 35, sizeof stored);
    EXPECT_EQ(stored.sampleCount, 3U);
    EXPECT_EQ(stored.stopTime, 1700000061);
    EXPECT_EQ(lines("trend.tmp").size(), 3U) << "count == lines";
    char line[] = "L4";
    // The header was written near the start of the file; an append that went on from there would
    // overwrite the first lines.
    EXPECT_TRUE(f.appendLine("12:00:00", line)) << "appends still go to the end";
    EXPECT_EQ(lines("trend.tmp").back(), "12:00:00 L4");
}

TEST_F(TrendFileTest, SaveAsMovesOrCopiesAndThenHoldsTheDestination) {
    TrendFile f;
    record(f, 2);
    const std::string recorded = bytes("trend.tmp");
    TempDrives::put(drives.c() / "run.47t", "an older run");

    // true moves the file and false copies it. The destination exists already and must be
    // replaced.
    EXPECT_EQ(f.saveAs("C:\\RUN.47T", true), 0);
    EXPECT_FALSE(std::filesystem::exists(drives.c() / "trend.tmp")) << "moved";
    EXPECT_EQ(bytes("run.47t"), recorded) << "over the old file";
    EXPECT_STREQ(f.path(), "C:\\RUN.47T");
    EXPECT_FALSE(f.locked()) << "a saved file is shown, not recorded";
    // The rows are read through the same object, which shows that it now reads from the new path.
    EXPECT_EQ(rows(f, 47, 2), (std::vector<std::string>{"12:00:00 L1", "12:00:00 L2"}));

    EXPECT_EQ(f.saveAs("D:\\copy.47t", false), 0);
    EXPECT_EQ(bytes("run.47t"), recorded) << "copied: the source stays";
    EXPECT_EQ(TempDrives::get(drives.d() / "copy.47t"), recorded);
    EXPECT_STREQ(f.path(), "D:\\copy.47t");
    EXPECT_EQ(f.lineCount(), 2);

    // The same file spelt in another case. A copy that emptied its destination first would lose
    // the recording here.
    EXPECT_EQ(f.saveAs("d:\\COPY.47T", false), 0) << "onto itself";
    EXPECT_EQ(TempDrives::get(drives.d() / "copy.47t"), recorded);

    // The recording is 47 + 2 * 12 = 71 bytes long, so 10 bytes of room stop the copy partway.
    std::size_t room = 10;
    limitDiskRoom(room);
    TempDrives::put(drives.c() / "keep.47t", "kept");
    EXPECT_EQ(f.saveAs("C:\\KEEP.47T", false), MSG_DISK_FULL);
    dos::seams().write = {};
    EXPECT_EQ(bytes("keep.47t"), "kept") << "a failed copy keeps what was there";
    EXPECT_STREQ(f.path(), "D:\\copy.47t") << "and the file held";
    EXPECT_EQ(f.saveAs("C:\\NODIR\\X.47T", true), -1);
    // After two refused saves the object must still have its file open and readable.
    EXPECT_EQ(rows(f, 47, 1), (std::vector<std::string>{"12:00:00 L1"}));
}

TEST_F(TrendFileTest, AMoveToAnotherHostFileSystemCopiesFirstAndRemovesTheSourceAfter) {
    // C: spans two host file systems when /dev/shm is one of its own.
    struct stat a {
    }, b{};
    // The case needs a second, writable file system; without one a move would be a plain rename
    // and the test would prove nothing.
    if (::stat(drives.c().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 ||
        a.st_dev == b.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system";
    }
    // mkdtemp replaces the X's in place, so this has to be an array and not a pointer to a
    // literal.
    char shm[] = "/dev/shm/ql470-move.XXXXXX";
    ASSERT_NE(::mkdtemp(shm), nullptr);
    std::filesystem::create_directory_symlink(shm, drives.c() / "stick");
    // With C: at the host's root, a DOS path is "C:" followed by the host path. Source and
    // destination then share a drive letter although rename cannot work between their file
    // systems.
    drives.map('C', "/");
    dos::resetForTests();
    const std::string dir = drives.c().string();
    TempDrives::put(drives.c() / "trend.tmp", freshTrend() + "12:00:00 L1\n");
    TrendFile f;
    ASSERT_EQ(f.open(("C:" + dir + "/trend.tmp").c_str(), true), 0);
    f.setLineCount(-1);
    EXPECT_EQ(f.lineCount(), 1);
    TempDrives::put(std::filesystem::path(shm) / "run.47t", "older");
    // Taken before the move, since the source is gone afterwards.
    const std::string recorded = bytes("trend.tmp");
    EXPECT_EQ(f.saveAs((std::string("C:") + shm + "/run.47t").c_str(), true), 0);
    EXPECT_EQ(TempDrives::get(std::filesystem::path(shm) / "run.47t"), recorded);
    EXPECT_FALSE(std::filesystem::exists(drives.c() / "trend.tmp"));
    std::filesystem::remove_all(shm);
}

TEST_F(TrendFileTest, ThePagerReadsOverLinesLongerThanARow) {
    // 40 lines, every fifth one 250 characters long.
    std::string b = freshTrend();
    std::vector<std::int64_t> starts;
    std::vector<std::string> text;
    for (int k = 1; k <= 40; ++k) {
        starts.push_back(static_cast<std::int64_t>(b.size()));
        std::string line = "line " + std::to_string(k) + " ";
        line.resize(k % 5 == 0 ? 250 : line.size(), static_cast<char>('a' + k % 26));
        text.push_back(line);
        b += line + "\n";
    }
    b += "partial"; // a last line without its line end
    TempDrives::put(drives.c() / "long.47t", b);
    TrendFile f;
    ASSERT_EQ(f.open("C:\\LONG.47T", false), 0);
    f.setLineCount(-1);
    // "partial" has no line end, so it is not counted.
    EXPECT_EQ(f.lineCount(), 40) << "line ends counted";
    EXPECT_FALSE(f.locked());

    std::int32_t passed = 0;
    EXPECT_EQ(f.forward(starts[0], 12, passed), starts[12]);
    EXPECT_EQ(passed, 12);
    EXPECT_EQ(f.forward(starts[30], 20, passed), f.end()) << "stops at the end";
    EXPECT_EQ(passed, 10);
    for (int n : {1, 4, 5, 11, 29}) {
        EXPECT_EQ(f.backward(starts[30], n), starts[static_cast<std::size_t>(30 - n)]) << n;
    }
    EXPECT_EQ(f.backward(starts[30], 30), starts[0]) << "back to line 1";
    EXPECT_EQ(f.backward(starts[30], 31), -1) << "no line before line 1";

    std::vector<std::string> shown = rows(f, starts[8], 4);
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(shown[0], text[8]);
    // A row of 100 bytes holds 99 characters and a NUL. The rest of the line is skipped, not
    // carried into the next row.
    EXPECT_EQ(shown[1], text[9].substr(0, 99)) << "a row holds the start of a longer line";
    EXPECT_EQ(shown[2], text[10]) << "and the next row the next line";
    // Five rows are asked for and three are left in the file; rows() checks that the other two are
    // emptied.
    EXPECT_EQ(rows(f, starts[38], 5),
              (std::vector<std::string>{text[38], text[39].substr(0, 99), "partial"}));
    // Rows much smaller than the lines: each row still one line.
    std::vector<std::string> narrow = rows(f, starts[0], 6, 4);
    EXPECT_EQ(narrow, (std::vector<std::string>{"lin", "lin", "lin", "lin", "lin", "lin"}));

    TrendFileReader reader(f);
    reader.seekg(starts[39]);
    std::string last;
    std::getline(reader, last);
    // Reading as a stream has no row size, so all 250 characters come back.
    EXPECT_EQ(last, text[39]) << "the listing's reads";
}

TEST_F(TrendFileTest, ASecondHolderOfTheLockIsRefusedUntilTheFirstLetsGo) {
    TrendFile first;
    record(first, 2);
    const std::string before = bytes("trend.tmp");
    TrendFile second;
    // The refusal has its own result, and the object must end up closed so that it can be opened
    // again later.
    EXPECT_EQ(second.open("C:\\TREND.TMP", true), TrendFile::LOCKED);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(bytes("trend.tmp"), before) << "the first one's recording untouched";
    // Another program, through its own open of the file.
    int other = ::open((drives.c() / "trend.tmp").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the call return at once; without it the test would wait for a lock that is not
    // let go.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(other);

    TrendFile shown;
    EXPECT_EQ(shown.open("C:\\TREND.TMP", false), 0) << "showing takes no lock";
    TempDrives::put(drives.c() / "old.47t", freshTrend() + "12:00:00 O1\n");
    TrendFile saved;
    ASSERT_EQ(saved.open("C:\\OLD.47T", false), 0);
    // Replacing the file would pull the recording away from the object that is writing it, so the
    // save is refused and the file checked for changes.
    EXPECT_EQ(saved.saveAs("C:\\TREND.TMP", false), EACCES) << "not saved over a recording";
    EXPECT_EQ(bytes("trend.tmp"), before);
    first.close();
    // The object that was refused above succeeds once the first has closed the file, since closing
    // drops the lock.
    EXPECT_EQ(second.open("C:\\TREND.TMP", true), 0);
    EXPECT_TRUE(second.locked());
}

} // namespace
