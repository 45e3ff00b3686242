// ql470dos's start: memory check, switches, display choice, the data file, the
// start-up connection and the end.
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/status_line.h"
#include "dos/console.h"
#include "dos/path.h"
#include "dos/seams.h"
#include "kit/seams.h"
#include "pc/memory.h"
#include "pc/seams.h"
#include "workbench.h"

using namespace apptest;
using namespace kit;

namespace {

// Runs workstationMain with the displays made over one shared in-memory screen.
class Start : public ::testing::Test {
protected:
    // Redirects what the program reaches outside itself: the drive, the console, the displays and
    // the serial port. The lambda captures this fixture, so TearDown has to remove it before the
    // object goes.
    void SetUp() override {
        pc::resetPorts();
        drive = std::make_unique<ScratchDrive>();
        drive->write("comm.cfg", "0\r\n9600\r\n0\r\n");
        dos::seams().console = {&consoleIn, &consoleOut};
        // Called whenever the program makes a display. A negative mode asks for text, any other
        // for graphics, and the list of modes records the choices in order.
        kit::seams().displays = [this](int mode) -> Display* {
            modes.push_back(mode);
            bool installed = mode < 0 || graphicsInstalled;
            if (mode < 0) {
                // The screen is shared with the display so that a test can still search it after
                // the program has ended and its display is gone.
                screen = std::shared_ptr<MemoryBackend>(MemoryBackend::text(80, 25).release());
                screen->setInstalled(installed);
                // Each display gets a new screen with an empty key queue, so the keys are typed
                // again; after a fall back to text they would otherwise be missing.
                typeKeys();
                return new TextDisplay(screen);
            }
            screen = std::shared_ptr<MemoryBackend>(MemoryBackend::graphics(mode).release());
            screen->setInstalled(installed);
            typeKeys();
            auto* d = new GraphicsDisplay(screen);
            // A missing adapter still yields a display object; the cleared flag is how the program
            // learns that it cannot be used.
            if (!installed) {
                d->displayInstalled = 0;
            }
            return d;
        };
        meter = std::make_unique<metersim::MemoryMeter>();
        ports = std::make_unique<serial::MemoryPortFactory>(meter.get());
        serial::setPortFactory(ports->factory());
    }
    void TearDown() override {
        kit::seams().displays = {};
        dos::seams().console = {};
        pc::seams().memoryFigures.reset();
        serial::setPortFactory({});
        drive.reset();
    }

    // Runs the program with keys waiting on its screen from the start.
    int run(std::vector<const char*> args, std::vector<int> keys = {}) {
        // The program path names the directory with the real data file. The tests about a missing
        // or faulty data file build their own argv instead of using run().
        std::vector<std::string> storage{programDir() + "/ql470dos"};
        for (const char* a : args) {
            storage.emplace_back(a);
        }
        // Pointers are taken only once storage is complete, because a growing vector moves its
        // strings and would leave earlier pointers dangling.
        std::vector<char*> argv;
        for (std::string& s : storage) {
            argv.push_back(s.data());
        }
        // Must be set before the call: the display factory reads the keys while workstationMain is
        // running.
        pendingKeys = keys;
        modes.clear();
        return workstationMain(static_cast<int>(argv.size()), argv.data());
    }

    void typeKeys() {
        for (int k : pendingKeys) {
            screen->pushKey(static_cast<std::uint16_t>(k));
        }
    }

    // Puts the whole amount in one figure and zero in the other, so that the total alone decides
    // the memory check.
    void setMemory(std::uint32_t total) {
        pc::MemoryFigures f{};
        f.farFree = 0;
        f.dosLargest = total;
        pc::seams().memoryFigures = f;
    }

    pc::ManualClock clock{0, 1};
    pc::ScopedClock scoped{clock};
    std::unique_ptr<ScratchDrive> drive;
    std::istringstream consoleIn;
    std::ostringstream consoleOut;
    std::shared_ptr<MemoryBackend> screen;
    std::vector<int> modes;
    bool graphicsInstalled = true;
    std::vector<int> pendingKeys;
    std::unique_ptr<metersim::MemoryMeter> meter;
    std::unique_ptr<serial::MemoryPortFactory> ports;
};

} // namespace

TEST_F(Start, InvalidSwitchWritesUsageAndLeavesTheScreenAlone) {
    for (const char* bad : {"/N", "-n", "/x"}) {
        consoleOut.str("");
        modes.clear();
        // A valid switch ahead of the bad one does not save the start. Case and the slash both
        // matter, so /N and -n are refused.
        EXPECT_EQ(run({"/n", bad}), 1) << bad;
        EXPECT_EQ(consoleOut.str(), "Invalid switch\nUse /n to start program without Auto "
                                    "Connect.\nUse /t to start program in text mode");
        EXPECT_TRUE(modes.empty()) << "no display was made";
    }
}

TEST_F(Start, MemoryBelowTheThresholdAsksFirst) {
    const std::string warning =
        "Warning!\nYou do not have enough conventional memory available to run Quillon 470.\n"
        "You may have problems running the program if you choose to continue.\n"
        "Do you want to continue? (Y/N)";
    // The invalid switch makes the exit code tell the answers apart without a display: 0 means the
    // user declined, 1 means the start went on and stopped at the switch. Leading blanks before
    // "yes" are accepted, end of input counts as no, and 150000 is the first amount that raises no
    // question.
    struct Case {
        std::uint32_t memory;
        const char* answer;
        bool asked;
        int exitCode;
    } cases[] = {
        {149999, "n\n", true, 0},
        {149999, "  yes\n", true, 1},
        {149999, "", true, 0},
        {150000, "", false, 1},
    };
    for (const Case& c : cases) {
        setMemory(c.memory);
        // The previous case may have left the stream at its end; without clearing that state the
        // new answer could not be read.
        consoleIn.clear();
        consoleIn.str(c.answer);
        consoleOut.str("");
        EXPECT_EQ(run({"/bad"}), c.exitCode) << c.memory << " " << c.answer;
        // Only the beginning is compared, since after a yes the usage text for the invalid switch
        // follows the warning.
        EXPECT_EQ(consoleOut.str().rfind(warning, 0) == 0, c.asked) << c.memory;
        EXPECT_TRUE(modes.empty());
    }
}

TEST_F(Start, DisplayChoice) {
    // Graphics mode 4 is the default and falls back to text, -1, when it cannot be set up. With /e
    // the mode is 3, even if /t is given too, in either order.
    struct Case {
        std::vector<const char*> args;
        bool graphicsInstalled;
        std::vector<int> modes;
    } cases[] = {
        {{"/n"}, true, {4}},
        {{"/n"}, false, {4, -1}},
        {{"/n", "/t"}, true, {-1}},
        {{"/t", "/n", "/e"}, true, {3}},
        {{"/e", "/n", "/t"}, true, {3}},
    };
    for (const Case& c : cases) {
        graphicsInstalled = c.graphicsInstalled;
        // Written with bare line feeds, so the carriage returns read back below prove that the
        // program rewrote the file on its way out.
        drive->write("comm.cfg", "0\n9600\n0\n");
        EXPECT_EQ(run(c.args, {key::ALT_F4}), 0);
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(drive->read("comm.cfg"), "0\r\n9600\r\n0\r\n") << "ended through Exit";
    }
}

TEST_F(Start, EgaGraphicsThatCannotBeSetUpEndsWithAMessage) {
    graphicsInstalled = false;
    consoleOut.str("");
    // Where mode 4 would fall back to text, a failed mode 3 ends the start with 1, and the message
    // goes to the console because no display is usable.
    EXPECT_EQ(run({"/e", "/n"}), 1);
    EXPECT_EQ(modes, std::vector<int>{3}) << "no text fallback after /e";
    EXPECT_EQ(consoleOut.str(), "Unable to set up the 640 by 350 graphics display.\n"
                                "Use /t to start program in text mode");
}

TEST_F(Start, NoConnectKeepsTheFirstStatusAndExitWritesCommCfg) {
    // Values unlike those from SetUp, so finding them again after the exit shows that they were
    // read and kept.
    drive->write("comm.cfg", "1\n19200\n1\n");
    EXPECT_EQ(run({"/n", "/t"}, {key::ALT_F4}), 0);
    // This wording differs from what composeStatus gives for STATUS_NO_CONNECTION, so finding it
    // shows the initial text and not a composed one.
    EXPECT_TRUE(screen->contains("No Communcation Connection"));
    EXPECT_EQ(ports->attempts().size(), 0u);
    EXPECT_EQ(drive->read("comm.cfg"), "1\r\n19200\r\n1\r\n");
    EXPECT_STREQ(programDirectory, "c:\\");
    EXPECT_STREQ(trendTempPath, "c:\\trend.tmp");
}

TEST_F(Start, ConnectsAtStartWithTheSavedSettings) {
    // Without /n the start opens the port by itself. One attempt is enough here because the
    // simulated meter answers at the first try.
    EXPECT_EQ(run({"/t"}, {key::ALT_F4}), 0);
    EXPECT_TRUE(screen->contains("Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped"));
    EXPECT_EQ(ports->attempts().size(), 1u);
}

TEST_F(Start, WorkingBelowTheRootNamesTheTrendFileThere) {
    std::filesystem::create_directory(drive->path() / "WORK");
    std::filesystem::current_path(drive->path() / "WORK");
    dos::resetForTests();
    // The settings file belongs to the start directory, so the copy in the root would not serve a
    // start from WORK.
    drive->write("WORK/comm.cfg", "0\r\n9600\r\n0\r\n");
    EXPECT_EQ(run({"/n", "/t"}, {key::ALT_F4}), 0);
    EXPECT_STREQ(trendTempPath, "c:\\work\\trend.tmp");
    // The current directory belongs to the whole process, so it is put back for whatever runs
    // next.
    std::filesystem::current_path(drive->path());
}

TEST_F(Start, GraphicsStatusLineHoldsItsTextAndEgaScreensUseSmallFonts) {
    struct Case {
        std::vector<const char*> args;
        int font;
    } cases[] = {{{"/n"}, 0}, {{"/n", "/e"}, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args, {key::ALT_F4}), 0);
        const MemoryBackend::TextDraw* status = screen->findText("No Communcation Connection");
        // Stops here if the text was not drawn, as the lines below follow the pointer.
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->style.font, c.font);
        // The field must be at least as high as its font, or the status text would be clipped. The
        // font is 0 in mode 4 and 5 in mode 3.
        EXPECT_GE(status->region.height(), screen->textHeight("W", c.font)) << "not cut";
    }
}

TEST_F(Start, MissingDataFileShowsTheErrorAndEnds) {
    // A copy, because the setenv call may invalidate the string getenv returned. It is restored
    // right after the run, before any check.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "", 1);
    ::unsetenv("ZINC_PATH");
    // Places the program in the scratch drive, which holds no data file. With both search
    // variables emptied or removed, there is nowhere else to find one.
    std::vector<std::string> storage{(drive->path() / "ql470dos").string()};
    std::vector<char*> argv{storage[0].data()};
    // Closes the error window; without a waiting key the program would have nothing to end it.
    pendingKeys = {key::ENTER};
    int code = workstationMain(1, argv.data());
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(code, 1);
    EXPECT_NE(screen->findText("ERROR: Unable to open or find the file \"ql470dos.dat\"."),
              nullptr);
}

TEST_F(Start, DataFileWithoutTheMainWindowShowsThatAndEnds) {
    // Found first, in the current directory: a file that lacks MAIN_WIN.
    drive->write("ql470dos.dat",
                 "{ \"windows\": { \"STARTUP_SCREEN\": { \"region\": [0, 0, 20, 3] } } }");
    std::vector<std::string> storage{(drive->path() / "ql470dos").string()};
    std::vector<char*> argv{storage[0].data()};
    pendingKeys = {key::ENTER};
    EXPECT_EQ(workstationMain(1, argv.data()), 1);
    EXPECT_NE(screen->findText("ql470dos.dat: no window \"MAIN_WIN\""), nullptr);
}

TEST_F(Start, DataFileWithoutAWindowOfACommandShowsThatAtStart) {
    // The program's own file without the setup window: reported before any command runs.
    std::ifstream in(programDir() + "/ql470dos.dat");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = text.find("\"CONFIG_WIN\":");
    // Has to stop the test, since replace() at npos would throw.
    ASSERT_NE(at, std::string::npos);
    // Renaming the key leaves the rest of the file well formed, so the lookup of the window fails
    // and not the parsing.
    text.replace(at, std::strlen("\"CONFIG_WIN\":"), "\"CONFIG_WIN_OLD\":");
    drive->write("ql470dos.dat", text);
    std::vector<std::string> storage{(drive->path() / "ql470dos").string()};
    std::vector<char*> argv{storage[0].data()};
    pendingKeys = {key::ENTER};
    EXPECT_EQ(workstationMain(1, argv.data()), 1);
    EXPECT_NE(screen->findText("ql470dos.dat: no window \"CONFIG_WIN\""), nullptr);
}
