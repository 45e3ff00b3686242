// Trend recording into trend.tmp, trend files saved and shown, and the listing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/connection.h"
#include "app/trend_commands.h"
#include "dos/file.h"
#include "dos/path.h"
#include "dos/seams.h"
#include "formats/message_table.h"
#include "formats/seams.h"
#include "kit/controls.h"
#include "meter/meter_link.h"
#include "views/trend_window.h"
#include "workbench.h"

namespace {

using namespace kit;
using namespace std::string_literals;

// Checks how one meter line becomes one stored line. From 10 characters on, with ':' at the 6th-
// and 3rd-last places, the last 9 characters, blank and time together, move to the front and two
// blanks part them from the rest. "X 10:20:30" gives the stamp, a blank, " 10:20:30", two blanks
// and "X". At 9 characters the tail is the whole line, so only the two blanks follow it.
TEST(TrendLine, MeterTimeTailRule) {
    struct Case {
        const char* line;
        const char* stored;
    } cases[] = {
        {"X 10:20:30", "14:02:37  10:20:30  X\n"},       // 10 characters: the time goes first
        {"12:34:56", "14:02:37 12:34:56\n"},             // 8 characters: not split
        {"Xab:cd:ef", "14:02:37 Xab:cd:ef  \n"},         // 9: the whole line is the tail
        {"", "14:02:37 \n"},                             // empty: stamp and blank
        {"+1.2345 V DC", "14:02:37 +1.2345 V DC\n"},     // no time at the end
        {"1.5 V 10-20:30", "14:02:37 1.5 V 10-20:30\n"}, // 6th-last is not ':'
    };
    for (const Case& c : cases) {
        // The line goes in through a writable buffer of its own, filled again for each case, so no
        // case sees what an earlier call left there.
        char line[100];
        std::strcpy(line, c.line);
        char out[128];
        std::size_t n = formatTrendLine("14:02:37", line, out, sizeof out);
        EXPECT_STREQ(out, c.stored) << c.line;
        // The returned length counts the line end but not the terminating zero.
        EXPECT_EQ(n, std::strlen(c.stored));
    }
}

// A workstation recording from a scripted serial port, at a fixed PC clock in UTC.
class Trends : public apptest::Workbench {
protected:
    // Sets up in dependency order: the time zone before any time is formatted, and the port
    // factory before a test opens the link. The old TZ is kept together with a flag, because an
    // unset TZ and an empty one must be restored differently.
    void SetUp() override {
        Workbench::SetUp();
        if (const char* tz = std::getenv("TZ")) {
            savedTz_ = tz;
            hadTz_ = true;
        }
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        // The PC time of stamps and headers comes from now, which only the tests move. The
        // millisecond clock that passes() advances is separate, so a recording can run for many
        // passes and still stamp 22:13:20 on each line.
        formats::seams().trendClock = [this] { return now; };
        setProgramDirectory("C:\\");
        // A port without a meter behind it: the test scripts what arrives.
        ports = std::make_unique<serial::MemoryPortFactory>(nullptr);
        serial::setPortFactory(ports->factory());
    }
    void TearDown() override {
        // The seams are emptied before the base class tears down, since a write hook may hold a
        // reference to a local of a test body that has already ended, and the trend clock holds
        // this fixture.
        dos::seams().write = {};
        formats::seams().trendClock = {};
        if (hadTz_) {
            ::setenv("TZ", savedTz_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        ::unsetenv("QL470_LPT1");
        ::unsetenv("QL470_DRIVE_D");
        Workbench::TearDown();
    }

    // Connected on COM1 and recording.
    MAIN_WIN& startRecording() {
        // Returns a reference, so it uses EXPECT: the ASSERT macros return without a value and
        // need a void function. The connected flag is set by hand because the link is opened
        // directly, not through the program's own connect command.
        MAIN_WIN& w = mainWindow();
        EXPECT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
        w.connected = 1;
        w.handleEvent(KitEvent(DO_TREND_START, 0));
        EXPECT_EQ(w.trendRunning, 1);
        return w;
    }
    // Times count from the clock's present reading, not from the start of the test: after an
    // advance of 500 ms, arrive(15, ...) means 515. A port must have been opened before, as the
    // text goes to the last one made. The errors argument attaches line-status flags to these
    // bytes.
    void arrive(std::int64_t inMs, const std::string& text, unsigned errors = 0) {
        ports->last()->arrive(clock.peekMs() + inMs, text, errors);
    }
    // Main-loop passes, 10 ms apart.
    void passes(int n) {
        // The clock moves before each pass, so passes(10) ends 100 ms later, and its last pass
        // sees what has arrived by then.
        for (int i = 0; i < n; ++i) {
            clock.advance(10);
            trendPass(*main);
        }
    }
    void stop() { main->handleEvent(KitEvent(CMD_TREND_STOP, 0)); }
    // Splits what follows the 47 header bytes at the line ends, which are left out of the results.
    // A file shorter than the header, or with nothing after it, gives an empty list. A last piece
    // without a line end is returned as well, so a half-written line would show up in the
    // comparisons.
    std::vector<std::string> lines(const std::string& name) {
        std::string bytes = drive->read(name);
        std::vector<std::string> out;
        if (bytes.size() < 47) {
            return out;
        }
        std::size_t at = 47;
        while (at < bytes.size()) {
            std::size_t end = bytes.find('\n', at);
            out.push_back(bytes.substr(at, end - at));
            at = end == std::string::npos ? bytes.size() : end + 1;
        }
        return out;
    }
    // Returns nullptr when the trend window has no control of that number, which is how the tests
    // see that the clock is gone. The trend window itself must exist.
    const char* text(int number) {
        auto* f = static_cast<UI_WINDOW_OBJECT*>(
            main->trendWindow->handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
        return f != nullptr ? static_cast<const char*>(f->handleRequest(REQ_GET_TEXT)) : nullptr;
    }
    // A front window without a message field, or with no text in it, gives an empty string, so a
    // missing message fails the comparison instead of crashing the test.
    std::string frontMessage() {
        auto* f = static_cast<UI_WINDOW_OBJECT*>(
            frontWindow()->handleRequest(REQ_FIND_BY_NUMBER, nullptr, FIELD_MESSAGE_TEXT));
        const char* t =
            f != nullptr ? static_cast<const char*>(f->handleRequest(REQ_GET_TEXT)) : nullptr;
        return t != nullptr ? t : "";
    }
    // The line count takes bytes 43 to 46, the last of the header. It is copied out because that
    // offset is not aligned for a 32-bit read. The caller must pass at least 47 bytes.
    static std::uint32_t storedCount(const std::string& bytes) {
        std::uint32_t n = 0;
        std::memcpy(&n, bytes.data() + 43, 4);
        return n;
    }

    std::time_t now = 1700000000; // 11/14/23 22:13:20 UTC

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(Trends, RecordsStampedLinesCountsThemAndStampsTheHeaderAtStop) {
    MAIN_WIN& w = startRecording();
    // Read before any line arrives. The 12 bytes from 35 on are three 32-bit values: start time at
    // 35, stop time at 39, line count at 43. They stay zero on disk while the window already shows
    // the start time.
    std::string fresh = drive->read("trend.tmp");
    ASSERT_EQ(fresh.size(), 47U) << "identity, header and 12 zero bytes of times";
    EXPECT_EQ(fresh.substr(35), std::string(12, '\0'));
    EXPECT_STREQ(text(TREND_SAMPLE_COUNT), "0");
    EXPECT_STREQ(text(TREND_START_DATE), "11/14/23");
    EXPECT_STREQ(text(TREND_START_TIME), "22:13:20");
    EXPECT_STREQ(text(TREND_STOP_DATE), "--/--/--") << "the data file's text while recording";

    arrive(5, "+1.2345 V DC\r\n");
    arrive(25, "+1.2445 V DC 22:13:19\r\n");
    // An empty meter line is a sample too: it is stored as a stamp and a blank and raises the
    // count to 3.
    arrive(45, "\r\n");
    // Moved after the lines are scheduled but before they are processed, so the expected 22:13:21
    // proves that a line is stamped when a pass takes it, not with the start time.
    now += 1;
    passes(10);
    EXPECT_STREQ(text(TREND_SAMPLE_COUNT), "3");
    EXPECT_STREQ(text(TREND_CLOCK), "22:13:21");
    EXPECT_EQ(lines("trend.tmp"),
              (std::vector<std::string>{"22:13:21 +1.2345 V DC", "22:13:21  22:13:19  +1.2445 V DC",
                                        "22:13:21 "}));
    EXPECT_EQ(storedCount(drive->read("trend.tmp")), 0U) << "zeros until the recording stops";

    // One second before and 60 now put the stop at 1700000061, which is 22:14:21. Only the stop
    // writes the times and the count into the header.
    now += 60;
    stop();
    EXPECT_EQ(w.trendRunning, 0);
    EXPECT_EQ(w.savedFlag, 0);
    std::string bytes = drive->read("trend.tmp");
    EXPECT_EQ(storedCount(bytes), 3U);
    std::int32_t start = 0, stopped = 0;
    std::memcpy(&start, bytes.data() + 35, 4);
    std::memcpy(&stopped, bytes.data() + 39, 4);
    EXPECT_EQ(start, 1700000000);
    EXPECT_EQ(stopped, 1700000061);
    EXPECT_STREQ(text(TREND_STOP_TIME), "22:14:21");
    EXPECT_EQ(text(TREND_CLOCK), nullptr) << "the clock goes at the stop";
    EXPECT_EQ(text(TREND_CLOCK_FRAME), nullptr);
    EXPECT_EQ(lines("trend.tmp").size(), 3U) << "the lines are untouched by the header rewrite";
}

TEST_F(Trends, ARecordingHoldsOnlyWhatTheMeterSentAfterItsStart) {
    // Opens the link without startRecording(), because the old lines have to be waiting before the
    // start.
    MAIN_WIN& w = mainWindow();
    ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    w.connected = 1;
    // The meter has been sending for a while: its lines wait in the receive buffer.
    for (int k = 1; k <= 20; ++k) {
        arrive(k * 10, "OLD" + std::to_string(k) + " 22:13:0" + std::to_string(k % 10) + "\r\n");
    }
    // The error flag belongs to bytes from before the start, so it must not cost the recording its
    // first new line.
    arrive(300, "OLD21", serial::LINE_OVERFLOW); // lost bytes, before the start
    // The start falls at 500 ms, between the two halves of this line. Dropping only what has
    // already arrived would leave "3:09" to be recorded as a line of its own.
    arrive(490, "OLD22 22:1");                   // the line in flight at the start ...
    arrive(520, "3:09\r\n");                     // ... ends after it
    clock.advance(500);
    ASSERT_GT(theMeterLink().dataWaiting(), 0);
    w.handleEvent(KitEvent(DO_TREND_START, 0));
    ASSERT_EQ(w.trendRunning, 1);
    std::vector<std::string> expected;
    for (int k = 1; k <= 6; ++k) {
        // Scheduled from the clock as it stands once the start event has returned. All six lines
        // are expected, so the start must drop nothing that arrives after it.
        arrive(k * 15, "NEW" + std::to_string(k) + "\r\n");
        expected.push_back("22:13:20 NEW" + std::to_string(k));
    }
    passes(20);
    EXPECT_EQ(lines("trend.tmp"), expected);
    EXPECT_STREQ(text(TREND_SAMPLE_COUNT), "6");
}

TEST_F(Trends, AStartWhileTheInputNeverPausesEndsAndRecordsWhatFollows) {
    MAIN_WIN& w = mainWindow();
    ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    w.connected = 1;
    // Each line's head comes with the end of the line before: something always waits.
    // 100 bytes every 110 ms, about what 9600 baud carries.
    constexpr int N = 1000;
    // Adding 1000 keeps each head at five characters, from C1001 to C2000, so every line has the
    // same length.
    auto head = [](int k) { return std::string(1, 'C') += std::to_string(1000 + k); };
    // With its five-character head a line has 99 characters before the line end, the longest that
    // is still stored as one line.
    const std::string rest = " " + std::string(93, 'v') + "\r\n";
    arrive(0, head(1));
    // Each arrival ends line k and begins line k + 1, so the input holds an unfinished line
    // throughout. A start that waits for an empty input would not end before the data does. The
    // last arrival brings no new head, so line N is complete.
    for (int k = 1; k <= N; ++k) {
        arrive(110 * k, rest + (k < N ? head(k + 1) : ""));
    }
    w.handleEvent(KitEvent(DO_TREND_START, 0));
    ASSERT_EQ(w.trendRunning, 1);
    // 15,000 passes cover 150 seconds, more than the 110 seconds over which the lines arrive, so
    // everything is processed by the end.
    passes(15 * N);
    std::vector<std::string> recorded = lines("trend.tmp");
    ASSERT_FALSE(recorded.empty()) << "the start stops dropping";
    // Takes the last recorded line to be line N and counts back: 300 recorded lines would mean the
    // first is number 701. The loop below then proves this, as a gap or a missing last line would
    // shift the expected heads.
    int first = N - static_cast<int>(recorded.size()) + 1;
    EXPECT_GT(first, 600) << "what waited was dropped";
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i], "22:13:20 " + head(first + static_cast<int>(i)) +
                                   rest.substr(0, rest.size() - 2));
    }
}

TEST_F(Trends, ARecordingOfLongMeterLinesKeepsShowingItsNewestLine) {
    startRecording();
    // The list must follow the recording line by line: the newest line is current, at the bottom,
    // and really present among the rows. Stored lines have 108 characters but a row shows at most
    // 99, so the texts are compared cut to that length.
    TrendList& list = *main->trendWindow->trendList;
    // 88 characters and a meter time: stored as 8 + 1 + 11 + 88 characters and the line end.
    auto reading = [](int k) {
        std::string s = "R" + std::to_string(k) + " ";
        // The fill letter changes with k, so a row that kept its neighbour's text cannot pass for
        // the right one.
        s.resize(88, static_cast<char>('a' + k % 26));
        return s;
    };
    auto stored = [&](int k) {
        return "22:13:20  22:13:" + std::to_string(10 + k) + "  " + reading(k);
    };
    ASSERT_EQ(stored(1).size(), 108U);
    for (int k = 1; k <= 40; ++k) {
        arrive(5, reading(k) + " 22:13:" + std::to_string(10 + k) + "\r\n");
        passes(2);
        ASSERT_EQ(list.lineCount(), k);
        EXPECT_EQ(list.currentLine, k);
        EXPECT_EQ(list.bottomLine, k);
        std::int32_t row = list.currentRowIndex();
        ASSERT_GE(row, 0) << "after line " << k;
        EXPECT_EQ(row, k - list.topLine);
        EXPECT_EQ(list.row(row)->rowText, stored(k).substr(0, 99)) << "the newest line, current";
        if (row > 0) {
            EXPECT_EQ(list.row(row - 1)->rowText, stored(k - 1).substr(0, 99));
        }
    }
    EXPECT_GT(list.topLine, 1) << "the rows moved up";
}

TEST_F(Trends, ATerminationSignalStopsTheRecordingWithItsFileComplete) {
    MAIN_WIN& w = startRecording();
    arrive(5, "+1.2345 V DC\r\n");
    arrive(25, "+1.2445 V DC\r\n");
    passes(5);
    now += 30;
    // Termination must take the same path as a normal stop: without it the header would keep its
    // zero stop time and count although two lines are stored.
    w.handleEvent(KitEvent(EV_TERMINATE, 0));
    EXPECT_EQ(w.trendRunning, 0);
    std::string bytes = drive->read("trend.tmp");
    EXPECT_EQ(storedCount(bytes), 2U);
    std::int32_t stopped = 0;
    std::memcpy(&stopped, bytes.data() + 39, 4);
    EXPECT_EQ(stopped, 1700000030);
    EXPECT_EQ(lines("trend.tmp").size(), 2U);
    EXPECT_FALSE(drive->read("comm.cfg").empty()) << "the session's settings are saved too";
}

TEST_F(Trends, ALineWithALineErrorIsDroppedAndTheNextOnesAreRecorded) {
    startRecording();
    // Far apart, so that each line's indications are latched only by its own bytes.
    arrive(5, "A1\r\n");
    arrive(1005, "A2\r\n", serial::LINE_PARITY);
    arrive(2005, "A3\r\n");
    arrive(3005, "A4\r\n", serial::LINE_OVERFLOW);
    arrive(4005, "A5\r\n");
    // Five seconds of passes, enough for the last line at 4005 ms. A dropped line leaves no stamp
    // and is not counted, and the recording goes on.
    passes(500);
    EXPECT_EQ(lines("trend.tmp"),
              (std::vector<std::string>{"22:13:20 A1", "22:13:20 A3", "22:13:20 A5"}));
    EXPECT_STREQ(text(TREND_SAMPLE_COUNT), "3");
    EXPECT_EQ(main->trendRunning, 1);
}

TEST_F(Trends, ALongMeterLineIsTwoRecordedLines) {
    startRecording();
    // 102 characters: the first 99 make one stored line, the remaining "bcd" the next, each with a
    // stamp of its own.
    std::string longLine = std::string(99, 'a') + "bcd";
    arrive(5, longLine + "\r\n");
    passes(10);
    EXPECT_EQ(lines("trend.tmp"),
              (std::vector<std::string>{"22:13:20 " + std::string(99, 'a'), "22:13:20 bcd"}));
    EXPECT_EQ(main->trendRunning, 1) << "no false disk error";
}

TEST_F(Trends, AFailedWriteStopsTheRecordingAndKeepsTheLinesBefore) {
    startRecording();
    // Fails just the write that contains "B2" and passes the others on. The header rewrite at the
    // stop therefore still succeeds and can store the count.
    dos::seams().write = [](int fd, const void* data, std::size_t n) -> ssize_t {
        if (memmem(data, n, "B2", 2) != nullptr) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, n);
    };
    arrive(5, "B1\r\n");
    arrive(25, "B2 10:20:30\r\n");
    arrive(45, "B3\r\n");
    passes(10);
    EXPECT_EQ(main->trendRunning, 0);
    // The message names the failed line without its meter time. B3 has arrived too but is not
    // recorded, as the recording ended at B2.
    EXPECT_EQ(frontMessage(),
              "Disk error occurred while processing:\nB2\n\nTrend has been stopped.");
    std::string bytes = drive->read("trend.tmp");
    EXPECT_EQ(lines("trend.tmp"), (std::vector<std::string>{"22:13:20 B1"}));
    EXPECT_EQ(storedCount(bytes), 1U) << "the failed line is not counted";
}

TEST_F(Trends, ASecondProgramsTrendStartIsRefusedWhileTheFirstOnesRecordingStaysWhole) {
    // The first program records into trend.tmp of the same directory.
    drive->write("trend.tmp", std::string(47, '\0'));
    // Stands in for the other program. Both holders live in one process here, so the lock has to
    // conflict between two opens of the same process as well.
    TrendFile first;
    ASSERT_EQ(first.open("c:\\trend.tmp", true), 0);
    first.setLineCount(0);
    char l1[] = "P1";
    ASSERT_TRUE(first.appendLine("22:00:00", l1));
    const std::string before = drive->read("trend.tmp");

    MAIN_WIN& w = mainWindow();
    ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    w.connected = 1;
    w.handleEvent(KitEvent(DO_TREND_START, 0));
    EXPECT_EQ(w.trendRunning, 0) << "nothing started";
    EXPECT_EQ(w.trendWindow, nullptr);
    EXPECT_EQ(frontMessage(), "Can't access file trend.tmp, make sure the path is correct.");
    // The refusal must come before the file is truncated, or the first program's line P1 would be
    // lost.
    EXPECT_EQ(drive->read("trend.tmp"), before) << "not emptied";

    // The first recorder has to be able to go on appending after the refused start, with its
    // position and count undisturbed.
    char l2[] = "P2";
    ASSERT_TRUE(first.appendLine("22:00:01", l2));
    EXPECT_EQ(lines("trend.tmp"), (std::vector<std::string>{"22:00:00 P1", "22:00:01 P2"}));
    EXPECT_EQ(first.lineCount(), 2);

    first.close(); // the first one has saved or ended: a start works again
    w.handleEvent(KitEvent(DO_TREND_START, 0));
    EXPECT_EQ(w.trendRunning, 1);
    ASSERT_NE(w.trendWindow, nullptr);
    EXPECT_TRUE(w.trendWindow->trendFile()->locked());
    TrendFile third;
    EXPECT_EQ(third.open("c:\\trend.tmp", true), TrendFile::LOCKED) << "held while it records";
    // Stopping does not release the lock. The trend window still holds the file, whose recording
    // is not saved yet, and a new start would empty it.
    stop();
    EXPECT_EQ(third.open("c:\\trend.tmp", true), TrendFile::LOCKED)
        << "and while the stopped recording is shown unsaved";
}

TEST_F(Trends, AVanishedPortStopsTheRecordingCompleteAndTellsOfTheLostConnection) {
    MAIN_WIN& w = startRecording();
    arrive(5, "V1\r\n");
    arrive(25, "V2\r\n");
    passes(5);
    // From here on asking the port for waiting data fails, which is a different case from a meter
    // that is merely silent. The connection is given up along with the recording, and the header
    // still gets its stop time and count.
    ports->last()->failPeek(true); // the adapter pulled: the port can no longer be asked
    now += 5;
    passes(3);
    EXPECT_EQ(w.trendRunning, 0);
    EXPECT_EQ(w.connected, 0);
    EXPECT_EQ(frontMessage(), "Communication problems. Check communication settings and cable.");
    EXPECT_STREQ(statusLineText(), "No Communications Connection");
    EXPECT_EQ(text(TREND_CLOCK), nullptr) << "stopped as by Trend - Stop";
    std::string bytes = drive->read("trend.tmp");
    EXPECT_EQ(lines("trend.tmp"), (std::vector<std::string>{"22:13:20 V1", "22:13:20 V2"}));
    EXPECT_EQ(storedCount(bytes), 2U) << "its count is its lines";
    std::int32_t stopped = 0;
    std::memcpy(&stopped, bytes.data() + 39, 4);
    EXPECT_EQ(stopped, 1700000005);
}

TEST_F(Trends, ALineWithLineNoiseInsideIsOneLineSoTheCountStaysTheLines) {
    startRecording();
    // Only CR and LF together end a meter line. A lone LF, CR, tab or other control character is
    // stored as one blank each. A stored LF would split the line in the file and make the header's
    // count smaller than the number of lines.
    arrive(5, "N1 +1.2\n345 V\rDC\r\n");
    arrive(25, "N2\t\x01ok 10:20:30\r\n");
    passes(10);
    stop();
    EXPECT_EQ(lines("trend.tmp"), (std::vector<std::string>{"22:13:20 N1 +1.2 345 V DC",
                                                            "22:13:20  10:20:30  N2  ok"}));
    EXPECT_EQ(storedCount(drive->read("trend.tmp")), 2U);
    EXPECT_STREQ(main->trendWindow->trendList->row(1)->rowText, "22:13:20  10:20:30  N2  ok");
}

TEST_F(Trends, ALineThatFillsTheDiskIsCutOffSoTheFileEndsWithItsLastWholeLine) {
    startRecording();
    // The disk fills inside the second line: its first bytes are stored, then no more.
    bool full = false;
    dos::seams().write = [&full](int fd, const void* data, std::size_t n) -> ssize_t {
        // The position tells header writes from line writes. Rewriting bytes that already exist
        // needs no new disk space, so these succeed even when the disk is full.
        if (::lseek(fd, 0, SEEK_CUR) < 47) {
            return ::write(fd, data, n); // the header, rewritten in place at the stop
        }
        if (!full && memmem(data, n, "L2", 2) != nullptr) {
            full = true;
            // A short write: five bytes are stored and reported without an error. The failure
            // shows only when the rest is tried, so the recorder has to take back bytes it has
            // already written.
            return ::write(fd, data, 5);
        }
        if (full) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, n);
    };
    arrive(5, "L1\r\n");
    arrive(25, "L2 and more\r\n");
    passes(10);
    EXPECT_EQ(main->trendRunning, 0);
    std::string bytes = drive->read("trend.tmp");
    ASSERT_GT(bytes.size(), 47u);
    EXPECT_EQ(bytes.back(), '\n') << "no part of a line at the end";
    EXPECT_EQ(lines("trend.tmp"), (std::vector<std::string>{"22:13:20 L1"}));
    EXPECT_EQ(storedCount(bytes), 1U) << "its count is its lines";
    // The list must forget the failed line too, so that window, header and file agree on one line.
    EXPECT_EQ(main->trendWindow->trendList->lineCount(), 1);
}

TEST_F(Trends, UnderAFileSizeLimitTheRecordingEndsWithWholeLinesAndTheirCount) {
    startRecording();
    arrive(5, "M1\r\n");
    passes(5);
    // 47 header bytes and the 12 of "22:13:20 M1" with its line end make 59, so the limit below
    // stands at 79.
    const auto recorded = static_cast<rlim_t>(drive->read("trend.tmp").size());
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered, so it can be raised again without privileges. It holds for
    // the whole process and is therefore put back before the results are checked. Writing at the
    // limit also raises SIGXFSZ, which by default ends the process, so the signal must not keep
    // its default action.
    rlimit limit = previous;
    limit.rlim_cur = recorded + 20; // the next line of 28 bytes stops inside
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    arrive(5, "M2 -12.345 V DC\r\n"); // the program lives on past the limit
    arrive(25, "M3\r\n");
    passes(10);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_EQ(main->trendRunning, 0);
    EXPECT_EQ(frontMessage(),
              "Disk error occurred while processing:\nM2 -12.345 V DC\n\nTrend has been stopped.");
    std::string bytes = drive->read("trend.tmp");
    // The part of the line that fitted below the limit has been cut off again: the file is exactly
    // as long as before it.
    EXPECT_EQ(bytes.size(), recorded);
    EXPECT_EQ(lines("trend.tmp"), (std::vector<std::string>{"22:13:20 M1"}));
    EXPECT_EQ(storedCount(bytes), 1U);
}

TEST_F(Trends, SaveMovesTrendTmpThenCopiesAndKeepsTheShownFileWhenSavedOntoItself) {
    startRecording();
    arrive(5, "C1\r\nC2\r\n");
    passes(10);
    stop();
    TrendWindow& t = *main->trendWindow;
    std::string recorded = drive->read("trend.tmp");

    // The first save renames the temporary recording within the drive. Later saves start from a
    // file the user has named, so they copy it, and the window goes on with the new file each
    // time.
    EXPECT_EQ(t.saveTrendFile("c:\\saved.47t"), 0);
    EXPECT_FALSE(std::filesystem::exists(drive->path() / "trend.tmp")) << "moved";
    EXPECT_EQ(drive->read("saved.47t"), recorded);
    EXPECT_STREQ(t.trendFilePath, "c:\\saved.47t");
    EXPECT_STREQ(t.trendList->row(0)->rowText, "22:13:20 C1");

    EXPECT_EQ(t.saveTrendFile("c:\\copy.47t"), 0);
    EXPECT_EQ(drive->read("saved.47t"), recorded) << "copied, the source stays";
    EXPECT_EQ(drive->read("copy.47t"), recorded);
    EXPECT_STREQ(t.trendFilePath, "c:\\copy.47t");

    // DOS names ignore case, so source and target are the same file here. Opening the target for
    // writing first would empty the source before it was read.
    EXPECT_EQ(t.saveTrendFile("c:\\COPY.47T"), 0);
    EXPECT_EQ(drive->read("copy.47t"), recorded) << "saved onto itself: intact";
    EXPECT_STREQ(t.trendList->row(1)->rowText, "22:13:20 C2");
}

TEST_F(Trends, FailedSavesKeepListingTheOldFileFromItsFirstLine) {
    // Drive D is a directory of its own below drive C's, so a save can be made to cross drives,
    // where the recording is copied and not renamed.
    auto other = drive->path() / "d";
    std::filesystem::create_directories(other);
    ::setenv("QL470_DRIVE_D", other.c_str(), 1);
    dos::resetForTests();
    startRecording();
    arrive(5, "D1\r\nD2\r\n");
    passes(10);
    stop();
    TrendWindow& t = *main->trendWindow;
    std::string recorded = drive->read("trend.tmp");

    // A failed save must leave path, file and list as they were. The result tells the cases apart:
    // -1 for a failed rename, the error number for a failed copy, and a message number of its own
    // for a full disk.
    EXPECT_EQ(t.saveTrendFile("c:\\nodir\\x.47t"), -1) << "the rename fails";
    EXPECT_EQ(drive->read("trend.tmp"), recorded);
    EXPECT_STREQ(t.trendFilePath, "c:\\trend.tmp");
    EXPECT_EQ(t.trendList->currentLine, 1);
    EXPECT_STREQ(t.trendList->row(0)->rowText, "22:13:20 D1");

    EXPECT_EQ(t.saveTrendFile("d:\\nodir\\x.47t"), ENOENT) << "the copy's error number";
    dos::seams().write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_EQ(t.saveTrendFile("d:\\full.47t"), MSG_DISK_FULL);
    // The hook has to go before the next save, which is meant to succeed.
    dos::seams().write = {};
    EXPECT_STREQ(t.trendFilePath, "c:\\trend.tmp");

    EXPECT_EQ(t.saveTrendFile("d:\\other.47t"), 0) << "another drive: copied";
    EXPECT_EQ(drive->read("trend.tmp"), recorded) << "trend.tmp stays";
    EXPECT_EQ(drive->read("d/other.47t"), recorded);
    EXPECT_STREQ(t.trendList->row(1)->rowText, "22:13:20 D2");
}

TEST_F(Trends, AShownFileListsItsStopTimeWithoutAClock) {
    startRecording();
    arrive(5, "E1\r\n");
    passes(5);
    // One hour on, so the stop time read back from the file is 23:13:20 and cannot be mistaken for
    // the start time.
    now += 3600;
    stop();
    ASSERT_EQ(main->trendWindow->saveTrendFile("c:\\shown.47t"), 0);

    MAIN_WIN& w = *main;
    // The open event takes its file from these two fields, so both are filled in before it is
    // sent. The name shown afterwards is in capitals.
    std::strcpy(w.dataFilePath, "c:\\shown.47t");
    std::strcpy(w.dataFileName, "shown.47t");
    w.handleEvent(KitEvent(DO_OPEN_TREND, 0));
    ASSERT_NE(w.trendWindow, nullptr);
    EXPECT_TRUE(w.hasChild(w.trendWindow));
    EXPECT_STREQ(text(TREND_STOP_DATE), "11/14/23");
    EXPECT_STREQ(text(TREND_STOP_TIME), "23:13:20");
    EXPECT_STREQ(text(TREND_SAMPLE_COUNT), "1");
    EXPECT_EQ(text(TREND_CLOCK), nullptr);
    EXPECT_EQ(text(TREND_CLOCK_FRAME), nullptr);
    EXPECT_STREQ(w.dataFileName, "SHOWN.47T");
    EXPECT_STREQ(static_cast<const char*>(w.handleRequest(REQ_GET_TEXT)),
                 "Quillon 470 - SHOWN.47T");
    EXPECT_EQ(w.savedFlag, 1);

    // Not a trend: a picture's section header.
    drive->write("pic.47s", "MORVA_TYPE\0\0\0\x01\0\0\0\x17\0\0\0\x01\0"s
                            "\x01\0\x01\0\0\0\x2F\x1C\0\0\0\0"s);
    std::strcpy(w.dataFilePath, "c:\\pic.47s");
    std::strcpy(w.dataFileName, "pic.47s");
    w.handleEvent(KitEvent(DO_OPEN_TREND, 0));
    // The earlier trend window is gone as well: a failed open does not leave the previous file on
    // show.
    EXPECT_EQ(w.trendWindow, nullptr);
    EXPECT_EQ(frontMessage(), "Read error encountered while trying to read file pic.47s.");
}

TEST_F(Trends, TheListingGoesToTheFirstPrinterAndLeavesTheListAsItWas) {
    startRecording();
    // Two meter lines make three samples: the second has 101 characters and is stored as 99 and 2.
    arrive(5, "F1 12:00:00\r\n" + std::string(99, 'g') + "hh\r\n");
    passes(10);
    stop();
    auto lpt = drive->path() / "lpt1.out";
    drive->write("lpt1.out", "");
    ::setenv("QL470_LPT1", lpt.c_str(), 1);
    TrendList& list = *main->trendWindow->trendList;
    const std::int32_t before = list.topLine;
    std::string firstRow = list.row(0)->rowText;

    main->handleEvent(KitEvent(CMD_PRINT, 0));
    // Printed lines break after 99 characters. The stored line of 108 is a stamp, a blank and 99
    // letters, so 90 letters fit on the first printed line and 9 go to the next. Lines end in CR
    // LF, and a form feed ends the listing.
    std::string expected = "Started: 11/14/23 at 22:13:20\r\n"
                           "Stopped: 11/14/23 at 22:13:20\r\n"
                           "Samples:        3\r\n"
                           "\r\n"
                           "PC time   Meter time and reading\r\n"
                           "hh:mm:ss  hh:mm:ss  value\r\n" +
                           std::string(80, '-') + "\r\n" +
                           "22:13:20  12:00:00  F1\r\n"
                           "22:13:20 " +
                           std::string(90, 'g') + "\r\n" + // 99 characters
                           std::string(9, 'g') + "\r\n" +  // the rest
                           "22:13:20 hh\r\n"
                           "\f";
    EXPECT_EQ(drive->read("lpt1.out"), expected);
    EXPECT_EQ(list.topLine, before);
    EXPECT_EQ(list.row(0)->rowText, firstRow);
    // Emptied so that the second listing can be compared alone. An equal result shows that the
    // first print left the file's reading position and the list in order.
    drive->write("lpt1.out", "");
    main->trendWindow->printTrend(0);
    EXPECT_EQ(drive->read("lpt1.out"), expected) << "a second print is the same";

    ::setenv("QL470_LPT1", (drive->path() / "missing" / "lpt").c_str(), 1);
    main->trendWindow->printTrend(0);
    EXPECT_EQ(frontMessage(), "Printer error detected.\nCheck the printer and try again.");
    EXPECT_EQ(list.topLine, before);
}

// In the window the headings stand over the rows' columns, on both screen sizes:
// the PC time at character 0, the meter's time at 10, the reading at 20, all in
// the rows' fixed-width font.
class TrendHeadings : public Trends, public ::testing::WithParamInterface<int> {
protected:
    // Set in the constructor because the base fixture's SetUp() runs after it and needs to find
    // the screen choice already made.
    TrendHeadings() {
        graphicsScreen = true;
        graphicsMode = GetParam();
    }
};

TEST_P(TrendHeadings, StandOverTheRowsColumns) {
    startRecording();
    arrive(5, "+1.2345 V DC 12:00:00\r\n");
    passes(5);
    const TrendList& list = *main->trendWindow->trendList;
    ASSERT_GE(list.rowsShown, 1);
    const TrendRow* row = list.row(0);
    ASSERT_NE(row, nullptr);
    const std::string shown = row->rowText;
    // The stored text fixes the columns: 8 characters of PC time and two blanks put the meter's
    // time at 10, and another 8 and two blanks put the reading at 20.
    ASSERT_EQ(shown.find("12:00:00"), 10u);
    ASSERT_EQ(shown.find("+1.2345"), 20u);
    // The width of one character of the fixed-width font. A heading for column 10 has to start
    // exactly 10 such widths right of the row's left edge.
    const int w = display->textWidth("0", 5);
    struct Heading {
        int number;
        int column;
    } headings[] = {{65, 0}, {62, 0}, {71, 10}, {70, 10}, {68, 20}};
    for (const Heading& h : headings) {
        SCOPED_TRACE(h.number);
        auto* o = static_cast<UI_WINDOW_OBJECT*>(
            main->trendWindow->handleRequest(REQ_FIND_BY_NUMBER, nullptr, h.number));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->font, row->font);
        EXPECT_EQ(o->screen.left, row->screen.left + h.column * w);
        EXPECT_LT(o->screen.bottom, row->screen.top) << "above the rows";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TrendHeadings, ::testing::Values(4, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // The name generator may return only letters, digits and underscores,
                             // as the result becomes part of the test's name.
                             return i.param == 4 ? std::string("Graphics640x480")
                                                 : std::string("Graphics640x350");
                         });

} // namespace
