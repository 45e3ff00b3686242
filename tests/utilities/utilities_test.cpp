#include "utilities/utilities.h"

#include "dos/file.h"
#include "dos/path.h"
#include "dos/seams.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/seams.h"
#include "temp_drives.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Log = std::vector<pc::PortAccess>;

// The clock starts at 1000 ms, so the times expected below are 1000 plus the waits. It is declared
// before the scope that installs it and is therefore destroyed after it.
class BeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::resetPorts(0x30);
        pc::clearPortLog();
    }
    pc::ManualClock clock{1000};
    pc::ScopedClock scope{clock};
};

TEST_F(BeepTest, WritesTheTimerAndSpeakerSequenceAndRestoresPort61) {
    // The divisor is the PC timer's rate of about 1193180 Hz over the tone, cut to a whole number:
    // for 200 Hz it is 5965, or 0x174D, and for 850 Hz it is 1403, or 0x057B. For 18 Hz the result
    // is over 66000, too large for 16 bits, so 0xFFFF is expected.
    struct Case {
        std::int16_t hz;
        std::uint8_t low, high;
    } cases[] = {{200, 0x4D, 0x17}, {850, 0x7B, 0x05}, {18, 0xFF, 0xFF}};
    for (const auto& c : cases) {
        pc::clearPortLog();
        beep(c.hz, 100);
        // True marks a write and false a read. The timer is loaded before the speaker is switched
        // on. Port 0x61 is read first because its other bits must survive: 0x30 becomes 0x33 for
        // the tone and then 0x30 again.
        Log want{{true, 0x43, 0xB6},  {true, 0x42, c.low}, {true, 0x42, c.high},
                 {false, 0x61, 0x30}, {true, 0x61, 0x33},  {true, 0x61, 0x30}};
        EXPECT_EQ(pc::portLog(), want) << c.hz;
    }
    // Three tones of 100 ms, counted from 1000.
    EXPECT_EQ(clock.peekMs(), 1300);
}

TEST_F(BeepTest, ZeroDurationStillSwitchesTheSpeakerOnAndOff) {
    beep(200, 0);
    // Fatal on purpose, since the next two checks index into the log.
    ASSERT_EQ(pc::portLog().size(), 6u);
    EXPECT_EQ(pc::portLog()[4], (pc::PortAccess{true, 0x61, 0x33}));
    EXPECT_EQ(pc::portLog()[5], (pc::PortAccess{true, 0x61, 0x30}));
    EXPECT_EQ(clock.peekMs(), 1000);
}

TEST_F(BeepTest, WaitsEndOnTheClockNotOnReads) {
    // With 7 ms added per reading, the clock may jump past the end of a wait without hitting it
    // exactly. The checks therefore allow a small overshoot: 1000 + 1250 gives 2250, with less
    // than 20 ms on top.
    clock.setAutoStep(7); // a clock that moves as it is read
    delay(1250);
    EXPECT_GE(clock.peekMs(), 2250);
    EXPECT_LT(clock.peekMs(), 2250 + 20);
    std::int64_t before = clock.peekMs();
    delay(-5); // below the start: at once
    // Leaves room for two clock readings of 7 ms.
    EXPECT_LE(clock.peekMs(), before + 14);
    beep(0, 50); // no tone to make: a silent wait
    EXPECT_TRUE(pc::portLog().empty());
    EXPECT_GE(clock.peekMs(), before + 50);
}

// Nothing else runs during a busy wait: the screen is shown before it starts.
std::vector<std::int64_t> hookTimes;
// The hook receives no arguments, so the time of each call is left in hookTimes for the test to
// compare.
void recordHook() {
    hookTimes.push_back(pc::runtimeClock().nowMs());
}

TEST_F(BeepTest, BusyWaitsCallTheHookBeforeWaiting) {
    hookTimes.clear();
    pc::setBlockingHook(recordHook);
    delay(1250);
    beep(200, 100);
    pc::setBlockingHook(nullptr);
    // The hook runs once per wait and before it: the delay begins at 1000, and the beep begins
    // where the delay ended, at 2250.
    EXPECT_EQ(hookTimes, (std::vector<std::int64_t>{1000, 2250}));
    delay(10);
    EXPECT_EQ(hookTimes.size(), 2u);
}

TEST(MemStatsTest, TotalIsDosLargestPlusFarFree) {
    struct Case {
        std::uint32_t farFree, dosLargest;
        std::int32_t total;
    } cases[] = {{0, 149999, 149999}, {100000, 50000, 150000}, {0, 1048560, 1048560}};
    for (const auto& c : cases) {
        pc::MemoryFigures f{c.farFree, c.dosLargest, 60000, 30000, 500};
        pc::seams().memoryFigures = f;
        // Starting at -1 makes an output that was not filled in fail its check.
        std::int32_t nearAvail = -1, farFree = -1, dosLargest = -1, stackLeft = -1;
        EXPECT_EQ(memStats(&nearAvail, &farFree, &dosLargest, &stackLeft), c.total);
        EXPECT_EQ(farFree, static_cast<std::int32_t>(c.farFree));
        EXPECT_EQ(dosLargest, static_cast<std::int32_t>(c.dosLargest));
        EXPECT_EQ(nearAvail, 60000);
        EXPECT_EQ(stackLeft, 30000);
    }
    // From here the figures come from the running system, so only their sign can be checked.
    pc::seams().memoryFigures.reset();
    std::int32_t a, b, c, d;
    EXPECT_GT(memStats(&a, &b, &c, &d), 0); // real figures never wrap negative
    windowManagerHook();
}

class FileUtilTest : public ::testing::Test {
protected:
    void TearDown() override {
        dos::seams().write = nullptr;
        pc::seams().memoryFigures.reset();
    }
    // The count includes the descriptor that the directory listing itself uses. That adds the same
    // amount to each count, so only comparisons between two counts mean something.
    static int openDescriptors() {
        int n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    }
    TempDrives drives;
};

TEST_F(FileUtilTest, MemLogWritesTheExactRecords) {
    pc::MemoryFigures f{1200, 340000, 5000, 7000, 4096};
    pc::seams().memoryFigures = f;
    ASSERT_EQ(dos::chdir("c:\\"), 0);
    // 7 is outside the range of record kinds: the file is created, but no record goes into it.
    memLog(7, "nothing ");
    ASSERT_TRUE(std::filesystem::exists(drives.c() / "memory.log"));
    EXPECT_EQ(TempDrives::get(drives.c() / "memory.log"), "");
    for (std::int16_t k = MEMLOG_BEFORE_NEW; k <= MEMLOG_FAILURE; ++k)
        memLog(k, "win ");
    // The total is the sum of the first two figures, 1200 + 340000 = 341200. Four kinds share this
    // tail; the failure record differs in punctuation and adds the biggest block.
    const char* tail = "1200 far heap, 340000 mem left. 341200 total win 5000 near heap, "
                       "7000 stack left \r\n";
    std::string want = std::string("before new: ") + tail + "after  new: " + tail +
                       "before del: " + tail + "after  del: " + tail +
                       "failure: 1200 far heap, 340000 mem left, 341200 total, win 5000 near "
                       "heap, 7000 stack left, 4096 biggest block. \r\n";
    EXPECT_EQ(TempDrives::get(drives.c() / "memory.log"), want);
}

TEST_F(FileUtilTest, MemLogFollowsTheDosCurrentDirectory) {
    std::filesystem::create_directories(drives.d() / "Work");
    dos::chdir("d:\\work");
    // In DOS, changing the directory of D: does not make D: the current drive. Drive 3 is D:,
    // counting from A: as 0.
    dos::setdisk(3);
    memLog(MEMLOG_AFTER_DELETE, "x");
    EXPECT_EQ(TempDrives::get(drives.d() / "Work/memory.log").rfind("after  del: ", 0), 0u);
}

TEST_F(FileUtilTest, CopiesContentInBinaryAcrossBufferSizes) {
    std::string big;
    // Scattered line feeds and carriage returns would come out changed if either side of the copy
    // were opened in text mode.
    for (int i = 0; i < 3000; ++i)
        big += static_cast<char>(i % 7 == 0 ? '\n' : i % 11 == 0 ? '\r' : 'a' + i % 26);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty.dat", ""}, {"k.dat", std::string(1024, 'k')}, {"big.dat", big}};
    for (const auto& c : cases) {
        TempDrives::put(drives.c() / "Src" / c.name, c.bytes);
        std::string from = std::string("c:\\src\\") + c.name;
        // The destination is the same in each round, so the later copies also have to replace an
        // existing file.
        EXPECT_EQ(fileCopy(from.c_str(), "d:\\Copy.dat"), 0) << c.name;
        EXPECT_TRUE(std::filesystem::exists(drives.d() / "Copy.dat"));
        EXPECT_EQ(TempDrives::get(drives.d() / "Copy.dat"), c.bytes) << c.name;
    }
}

TEST_F(FileUtilTest, FailuresGiveTheStepsErrorNumber) {
    int fds = openDescriptors();
    EXPECT_EQ(fileCopy("c:\\missing.tmp", "d:\\dest.47t"), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(drives.d() / "dest.47t"));

    TempDrives::put(drives.c() / "trend.tmp", "data");
    EXPECT_EQ(fileCopy("c:\\trend.tmp", "d:\\nodir\\dest.47t"), ENOENT);
    EXPECT_EQ(fileCopy("c:\\trend.tmp", "d:\\bad|name.47t"), ENOENT);
    std::filesystem::create_directories(drives.d() / "Dir.47t");
    // The destination is an existing directory, found although its name is written in another
    // case.
    EXPECT_EQ(fileCopy("c:\\trend.tmp", "d:\\dir.47t"), EACCES);
    EXPECT_EQ(openDescriptors(), fds); // the source was closed each time
}

TEST_F(FileUtilTest, AFullDiskGivesEnospcAndKeepsWhatWasThere) {
    std::string data(3000, 'z');
    TempDrives::put(drives.c() / "trend.tmp", data);
    TempDrives::put(drives.d() / "old.47t", "old");
    TempDrives::put(drives.d() / "old.$$$", "user's");
    int fds = openDescriptors();
    for (const char* destination : {"d:\\save.47t", "d:\\old.47t"}) {
        // Room for half of the 3000 bytes, so the failure comes after part of the data has been
        // stored. It is set anew for each destination.
        std::size_t room = 1500;
        limitDiskRoom(room);
        EXPECT_EQ(fileCopy("c:\\trend.tmp", destination), ENOSPC) << destination;
        EXPECT_EQ(openDescriptors(), fds);
    }
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(drives.d()))
        left.insert(e.path().filename().string());
    // save.47t must be gone after its failed copy, and so must any working file. The existing
    // old.$$$ must not have been used as one.
    EXPECT_EQ(left, (std::set<std::string>{"old.47t", "old.$$$"})) << "nothing new";
    EXPECT_EQ(TempDrives::get(drives.d() / "old.47t"), "old");
    EXPECT_EQ(TempDrives::get(drives.d() / "old.$$$"), "user's");
}

} // namespace
