// End to end: the link and the device port against the real metersim program on a
// pseudo-terminal.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "meter/meter_link.h"
#include "metersim/meter_simulator.h"

// POSIX leaves this declaration to the program. It is passed on so that the child gets the test's
// environment.
extern char** environ;

namespace {

// Owns one child process and its temporary directory. The constructor returns only after the child
// has printed the expected number of lines or its output has ended, so a test can use the
// announced names at once.
class Metersim {
public:
    explicit Metersim(std::vector<std::string> args, int lines = 1) {
        char tmpl[] = "/tmp/ql470-metersim-XXXXXX";
        dir_ = mkdtemp(tmpl);
        link_ = dir_ + "/com1";
        // The program path becomes argv[0], and the link option goes before the test's own
        // options. The vector must not change after this, because argv points into its strings.
        args.insert(args.begin(), {METERSIM_PATH, "--link", link_});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child's standard output goes into the pipe, and its copy of the read end is closed.
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        if (posix_spawn(&pid_, METERSIM_PATH, &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The parent must give up its write end. Otherwise fgets would never see the end of the
        // output if the child quits without announcing anything.
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[256] = "";
        // The pipe is closed after this many lines, so the count has to match what the program
        // announces: two with --com2, otherwise one.
        for (int i = 0; i < lines && f && fgets(line, sizeof line, f); ++i)
            announced_ += line;
        if (f)
            fclose(f);
    }
    ~Metersim() {
        // The program must end first: it removes its link on SIGTERM, and rmdir only succeeds on
        // an empty directory.
        stop();
        rmdir(dir_.c_str());
    }
    // SIGTERM; returns the exit status (-1 when it did not exit normally).
    int stop() {
        // kill with a pid of 0 or -1 would signal a whole group of processes. The check also lets
        // the destructor run after a test has called stop itself.
        if (pid_ <= 0)
            return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& link() const { return link_; }
    pid_t pid() const { return pid_; }
    const std::string& announced() const { return announced_; }

private:
    pid_t pid_ = -1;
    std::string dir_, link_, announced_;
};

class MetersimE2E : public ::testing::Test {
protected:
    void start(std::vector<std::string> args) {
        sim_ = std::make_unique<Metersim>(std::move(args));
        ASSERT_EQ(sim_->announced(), "QL470_COM1=" + sim_->link() + "\n");
        // This variable tells the port layer which device stands for COM1, so start has to run
        // before the link is opened.
        setenv("QL470_COM1", sim_->link().c_str(), 1);
    }
    void TearDown() override {
        // The link is closed while the simulator still runs, since sim_ is destroyed only after
        // TearDown.
        theMeterLink().reset();
        unsetenv("QL470_COM1");
    }
    std::unique_ptr<Metersim> sim_;
};

TEST_F(MetersimE2E, IdentifySetupPictureAndStore) {
    start({"--baud", "19200", "--full-speed", "--identity", "QM477,V1.03,991"});
    char id[30];
    ASSERT_EQ(theMeterLink().identifyMeter(0, 19200, 0, id, 30, 1000, 4200), 0);
    EXPECT_STREQ(id, "QM477,V1.03,991");

    std::vector<std::uint8_t> wave(986);
    ASSERT_EQ(theMeterLink().sendCommand("QW 0", 1, wave.data(), 986), 0);
    EXPECT_EQ(wave, metersim::MeterSimulator::waveReply(1.0f));

    metersim::SetupBlock setup{};
    ASSERT_EQ(theMeterLink().sendCommand("QD 0", 1, setup.data(), 176), 0);
    EXPECT_EQ(setup, metersim::Config::defaultSetups()[0]);

    std::vector<std::uint8_t> stream(7215);
    ASSERT_EQ(theMeterLink().sendCommand("QP 2", 1, stream.data(), 7215), 0);
    EXPECT_EQ(stream, metersim::Config::testPicture()); // 0xFF bytes included
    EXPECT_EQ(theMeterLink().checkLineStatus(), 0);

    metersim::SetupBlock mine{};
    // Counts down from 0xFF to 0x50, so every byte is different and a shifted or shortened block
    // would show.
    for (std::size_t i = 0; i < mine.size(); ++i)
        mine[i] = static_cast<std::uint8_t>(0xFF - i);
    ASSERT_EQ(theMeterLink().sendBlock("PM 6", mine.data(), 176), 0);
    metersim::SetupBlock back{};
    ASSERT_EQ(theMeterLink().sendCommand("QD 6", 1, back.data(), 176), 0);
    EXPECT_EQ(back, mine);
    EXPECT_EQ(theMeterLink().closeLink(), 0);

    // The simulator goes on answering after the port was closed and opened again.
    ASSERT_EQ(theMeterLink().identifyMeter(0, 19200, 0, id, 30, 1000, 4200), 0);
    ASSERT_EQ(theMeterLink().sendCommand("QD 6", 1, back.data(), 176), 0);
    EXPECT_EQ(back, mine);
}

TEST_F(MetersimE2E, WrongBaudRateGetsNoAnswer) {
    start({"--baud", "9600", "--full-speed"});
    ASSERT_EQ(theMeterLink().openLink(0, 19200, 0, 1000, 4200), 0);
    // The command is written straight to the port, so the test can watch the raw silence for 300
    // ms without the link's own handling.
    ASSERT_EQ(serialWriteStringTimed(theMeterLink().port(), "ID", '\r', 1000), 0);
    char buf[30];
    EXPECT_EQ(serialReadLineTimed(theMeterLink().port(), buf, 30, '\r', 300), SERIAL_TIMEOUT);
    EXPECT_STREQ(buf, "");
    char id[30];
    // The same simulator answers once the rate matches, which shows that the silence came from the
    // rate and not from a dead program.
    ASSERT_EQ(theMeterLink().identifyMeter(0, 9600, 0, id, 30, 1000, 4200), 0);
    EXPECT_STREQ(id, "QM475,V2.10,5601234");
}

TEST_F(MetersimE2E, TrendLinesArriveUnasked) {
    start({"--trend", "20", "--full-speed"});
    ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    int withTime = 0;
    for (int i = 0; i < 4; ++i) {
        char line[100];
        ASSERT_EQ(theMeterLink().readTextReply(line, 100, LINK_TERM_CRLF), 0);
        std::string s = line;
        // The size is unsigned, so a line shorter than 6 characters would wrap the index below.
        ASSERT_GE(s.size(), 9u) << s;
        if (s[s.size() - 6] == ':' && s[s.size() - 3] == ':')
            ++withTime;
    }
    // Lines may already have been sent before the port was opened, so the test does not know which
    // reading comes first. It only asks that some of the four have a time and some do not.
    EXPECT_GE(withTime, 1);
    EXPECT_LE(withTime, 3);
}

TEST_F(MetersimE2E, PausedTrendSendsNothingUntilItsKey) {
    start({"--trend", "20", "--full-speed", "--trend-paused"});
    ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    // This is real time: 150 ms covers seven intervals of 20 ms.
    usleep(150 * 1000); // several intervals, in which a running trend would send
    ASSERT_EQ(theMeterLink().flushLink(), 1);
    ASSERT_EQ(kill(sim_->pid(), SIGUSR1), 0);
    // Reading 0 first: nothing was counted out while paused.
    char line[100];
    ASSERT_EQ(theMeterLink().readTextReply(line, 100, LINK_TERM_CRLF), 0);
    EXPECT_STREQ(line, "+1.2345 V DC");
    ASSERT_EQ(theMeterLink().readTextReply(line, 100, LINK_TERM_CRLF), 0);
    // Reading 1 ends in the time of day, which changes from run to run, so only the start of the
    // line is compared.
    EXPECT_EQ(std::string(line).rfind("+1.2445 V DC ", 0), 0u) << line;
}

TEST_F(MetersimE2E, SecondPseudoTerminalForCom2) {
    // The helper start() expects exactly one announced line, so this test makes its own simulator
    // and reads two.
    Metersim sim({"--full-speed", "--com2"}, 2);
    const std::string& a = sim.announced();
    ASSERT_EQ(a.rfind("QL470_COM1=" + sim.link() + "\nQL470_COM2=/dev/pts/", 0), 0u) << a;
    // Skips the 11 characters of "QL470_COM2="; the pop_back then drops the newline, which is not
    // part of the device name.
    std::string com2 = a.substr(a.find("QL470_COM2=") + 11);
    com2.pop_back();
    setenv("QL470_COM2", com2.c_str(), 1);
    char id[30];
    ASSERT_EQ(theMeterLink().identifyMeter(1, 9600, 0, id, 30, 1000, 4200), 0);
    EXPECT_STREQ(id, "QM475,V2.10,5601234");
    unsetenv("QL470_COM2");
}

TEST_F(MetersimE2E, TermEndsItCleanlyAndRemovesTheLink) {
    start({});
    struct stat st {};
    // lstat looks at the link itself, so the last check cannot be misled by a link whose target is
    // gone.
    ASSERT_EQ(lstat(sim_->link().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Status 0 means the program handled SIGTERM and exited by itself. Had the signal killed it,
    // stop would return -1.
    EXPECT_EQ(sim_->stop(), 0);
    EXPECT_NE(lstat(sim_->link().c_str(), &st), 0);
}

} // namespace
