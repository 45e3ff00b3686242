// install: the memory check, the source drive, the installation window's
// destination rules and copying, the messages and the way out.
#include "installer/install.h"
#include "installer/install_window.h"
#include "installer/seams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bios/disk.h"
#include "bios/seams.h"
#include "dos/console.h"
#include "dos/path.h"
#include "dos/seams.h"
#include "kit/kit.h"
#include "kit/memory_display.h"
#include "kit/program_setup.h"
#include "kit/seams.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/seams.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

// The order matters: commandsFor and the expected status texts follow it, so an installer that
// copied in another order would fail. insui.dat is absent because the installer reads it but does
// not copy it.
const char* const kFiles[] = {"ql470dos.exe", "ql470dos.dat", "comm.cfg", "readme.txt"};

// Binary mode keeps the \r\n and the 0x1A of the test files as they are. A file that cannot be
// opened comes back as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The missing parent directories are made first, since an ofstream does not create them. The
// stream is a temporary, so the file is closed before put returns.
void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A scratch tree base/{a,b,c,d}: C: and D: mapped, A: and B: when a test
// maps them; the process starts at C:\ .
class Tree {
public:
    // Order counts here: the old working directory is saved before the move to base/c, and
    // resetForTests runs again once A: and B: are unset. A tree made while another one lives takes
    // over the working directory and the drive variables.
    Tree() {
        char pattern[] = "/tmp/ql470-install-XXXXXX";
        base = ::mkdtemp(pattern);
        for (const char* d : {"a", "b", "c", "d"})
            fs::create_directories(base / d);
        previous_ = fs::current_path();
        fs::current_path(base / "c");
        map('C');
        map('D');
        ::unsetenv("QL470_DRIVE_A");
        ::unsetenv("QL470_DRIVE_B");
        dos::resetForTests();
    }
    // The process leaves the tree before it is removed. All four variables are unset rather than
    // restored, so after an inner tree ends the outer one has no mapped drives until map is called
    // again. Trees must therefore end in the reverse order of their making, or the saved directory
    // may be gone.
    ~Tree() {
        fs::current_path(previous_);
        for (const char* v : {"QL470_DRIVE_A", "QL470_DRIVE_B", "QL470_DRIVE_C", "QL470_DRIVE_D"})
            ::unsetenv(v);
        dos::resetForTests();
        std::error_code ec;
        // The error_code form does not throw for a file system error, which would end the program
        // if it left a destructor.
        fs::remove_all(base, ec);
    }
    void map(char letter) {
        std::string var = std::string("QL470_DRIVE_") + letter;
        // Setting bit 0x20 turns the upper-case letter into the lower-case directory name: 'C' is
        // 0x43, and 0x63 is 'c'. The variable's name keeps the upper-case letter.
        std::string dir(1, static_cast<char>(letter | 0x20));
        ::setenv(var.c_str(), (base / dir).c_str(), 1);
        dos::resetForTests();
    }
    // The distribution set in dir: the four files and insui.dat.
    void distribution(const fs::path& dir) const {
        // Each file's bytes contain its own name, so two files swapped in copying would show. The
        // tail has a line end, the 0x1A that DOS text mode takes as end of file, and a byte above
        // 0x7F, so a copy that is not byte for byte would show too.
        for (const char* f : kFiles)
            put(dir / f, std::string("bytes of ") + f + "\r\n\x1a\xff");
        fs::copy_file(QL470_INSUI_DAT, dir / "insui.dat", fs::copy_options::overwrite_existing);
    }
    fs::path base;

private:
    fs::path previous_;
};

// installMain on in-memory screens, a scripted console and virtual time.
class InstallRun : public ::testing::Test {
protected:
    void SetUp() override {
        dos::seams().console = {&consoleIn, &consoleOut};
        // Stands in for the making of real screens and logs each mode asked for. A negative mode
        // gets the text screen; any other gets a graphics screen that reports itself as not
        // installed. The scripted keys are copied in when the text screen is made, so a test must
        // fill them before calling run.
        kit::seams().displays = [this](int mode) -> Display* {
            modes.push_back(mode);
            if (mode < 0) {
                auto b = MemoryBackend::text(80, 25);
                for (int k : keys)
                    b->pushKey(static_cast<std::uint16_t>(k));
                // Counts events as the program takes them, not as they are pushed, so a test can
                // tell which scripted keys were left unread.
                b->onInput = [this](const InputEvent&) { ++inputsRead; };
                auto* t = new TextDisplay(std::move(b));
                if (!terminal)
                    t->displayInstalled = 0;
                return t;
            }
            auto* d = new GraphicsDisplay(MemoryBackend::graphics(mode));
            d->displayInstalled = 0; // no graphics here: the terminal serves
            return d;
        };
    }
    // The hooks hold pointers to this fixture, its console streams or, for the disk, a test's
    // local variables. They must be dropped here so that nothing calls them in a later test.
    void TearDown() override {
        kit::seams().displays = {};
        dos::seams().console = {};
        pc::seams().memoryFigures.reset();
        bios::seams().disk = {};
    }
    // The other figures stay zero, so the whole amount is given as the largest free block.
    void setMemory(std::uint32_t total) {
        pc::MemoryFigures f{};
        f.dosLargest = total;
        pc::seams().memoryFigures = f;
    }
    // Starts a run with fresh logs, but keeps keys and terminal from the run before; a test that
    // wants other keys clears them itself.
    int run(const std::string& stdinText = "") {
        consoleIn.str(stdinText);
        // An earlier run may have read to the end of the input. Replacing the text does not reset
        // that state, so without clear the next answer could not be read.
        consoleIn.clear();
        consoleOut.str("");
        modes.clear();
        inputsRead = 0;
        return installMain();
    }
    void typeText(const std::string& text) {
        // Without the cast a character above 0x7F could be negative where char is signed: 0xEA
        // would be -22 and reach the screen as key 0xFFEA instead of 0x00EA.
        for (char c : text)
            keys.push_back(static_cast<unsigned char>(c));
    }

    // The clock is declared before the object that refers to it, so it is destroyed after it.
    pc::ManualClock clock{0, 1};
    pc::ScopedClock scoped{clock};
    Tree tree;
    std::istringstream consoleIn;
    std::ostringstream consoleOut;
    std::vector<int> modes;
    std::vector<int> keys;
    int inputsRead = 0; // scripted input events the program took
    bool terminal = true;
};

// Compared with the entire console output, so it also fixes that nothing, not even a line end,
// follows the question.
const std::string kWarning = "Warning!\nYou do not have enough conventional memory available to "
                             "run Quillon 470.\nYou should free up more conventional memory before "
                             "you start Quillon 470.\nContinue install? (Y/N)";

TEST_F(InstallRun, MemoryCheckAndTheAnswers) {
    tree.distribution(tree.base / "c");
    // The limit is tested from both sides: 161000 passes without a question, one byte less asks.
    // Only y and Y among these answers go on; n, an empty line and the end of the input all stop.
    struct Case {
        std::uint32_t total;
        const char* answer;
        bool warned;
        bool goesOn;
    } cases[] = {
        {161000, "", false, true},  {160999, "y", true, true},   {160999, "Y\n", true, true},
        {160999, "n", true, false}, {160999, "\n", true, false}, {160999, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " answered \"" + c.answer + "\"");
        setMemory(c.total);
        // Declining is not an error: the exit code is 0 whether the installation goes on or not.
        EXPECT_EQ(run(c.answer), 0);
        EXPECT_EQ(consoleOut.str(), c.warned ? kWarning : "");
        // Going on opens the screen: graphics first, then the terminal.
        EXPECT_EQ(modes, c.goesOn ? std::vector<int>({4, -1}) : std::vector<int>());
    }
}

TEST_F(InstallRun, SourceDrive) {
    struct Case {
        const char* name;
        bool mapA, exeOnA, mapB, exeOnB;
        // Drives count from 0 for A:, so 2 is C:, the drive the process starts on, and means that
        // no floppy was chosen.
        int drive; // the current drive afterwards
    } cases[] = {
        {"both: B: wins", true, true, true, true, 1},
        {"A: only", true, true, false, false, 0},
        {"B: with another disk in A:", true, false, true, true, 1},
        {"no floppy", false, false, false, false, 2},
        {"floppies without the program", true, false, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case hides the fixture's own, so no files or floppy mappings carry
        // over from the case before.
        Tree t;
        if (c.mapA)
            t.map('A');
        if (c.mapB)
            t.map('B');
        // Gives A: some content without the program. In the case with another disk in A:, the
        // drive is therefore mapped and not empty, yet B: must be chosen.
        put(t.base / "a" / "other.txt", "x");
        if (c.exeOnA)
            t.distribution(t.base / "a");
        if (c.exeOnB)
            t.distribution(t.base / "b");
        // When no floppy holds the set, insui.dat must still be found for the console to stay
        // empty.
        if (c.drive == 2)
            t.distribution(t.base / "c"); // looked for in the current directory
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(dos::getdisk(), c.drive);
        EXPECT_EQ(consoleOut.str(), ""); // insui.dat was found where the program is
    }
}

TEST_F(InstallRun, ProbeMakesThreeReadsOfOneSector) {
    std::vector<bios::DiskRequest> log;
    // Two failures, then success. The fourth value is a failure that a correct probe does not
    // reach, as it stops at the first read that works.
    std::vector<int> statuses{0x80, 0x80, 0x00, 0x80};
    bios::seams().disk = [&](const bios::DiskRequest& r) -> std::uint16_t {
        log.push_back(r);
        // The status goes into the high byte of the result, so 0x80 is returned as 0x8000. The
        // request is logged first, so the index starts at 0; the remainder repeats the list, which
        // lets the single status set further down answer every read.
        return static_cast<std::uint16_t>(statuses[(log.size() - 1) % statuses.size()] << 8);
    };
    EXPECT_EQ(probeFloppy(1), 1); // the third read succeeds
    ASSERT_EQ(log.size(), 3u);
    for (const auto& r : log) {
        EXPECT_EQ(r.service, bios::DISK_READ);
        EXPECT_EQ(r.unit, 1);
        EXPECT_EQ(r.head, 0);
        EXPECT_EQ(r.track, 1);
        EXPECT_EQ(r.sector, 1);
        EXPECT_EQ(r.count, 1);
    }
    log.clear();
    statuses = {0x80};
    EXPECT_EQ(probeFloppy(0), 0);
    EXPECT_EQ(log.size(), 3u); // no more than three tries
}

TEST_F(InstallRun, MissingDataFileIsReportedOnTheConsole) {
    // A file that is there but cannot be parsed must give the same message as one that is missing,
    // which the second half of the test checks.
    put(tree.base / "c" / "insui.dat", "{ not json");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(consoleOut.str(), "The file insui.dat could not be opened.\n");
    fs::remove(tree.base / "c" / "insui.dat");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(consoleOut.str(), "The file insui.dat could not be opened.\n");
}

TEST_F(InstallRun, NoScreenAtAllIsSaidOnTheConsole) {
    tree.distribution(tree.base / "c");
    // The text screen now reports itself as not installed, just as the graphics one does. Both are
    // still tried, in the usual order, before the message is written.
    terminal = false;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modes, (std::vector<int>{4, -1}));
    EXPECT_EQ(consoleOut.str(), "install: no usable terminal: standard input and output must be a "
                                "terminal of a known type (TERM).\n");
}

TEST_F(InstallRun, InstallByKeyboardAndCancel) {
    tree.map('A');
    tree.distribution(tree.base / "a");
    // The destination field starts current: type, Tab to Install, Enter; OK closes the
    // message and ends the program: the keys after it are never read.
    typeText("\\ql470");
    keys.insert(keys.end(), {key::TAB, key::ENTER, key::ENTER, 'x', key::ENTER});
    EXPECT_EQ(run(), 0);
    // Six characters of \ql470, then Tab, Enter for Install and Enter for OK make 9. The script
    // holds 11, so x and the last Enter stay unread.
    EXPECT_EQ(inputsRead, 9);
    for (const char* f : kFiles)
        EXPECT_EQ(slurp(tree.base / "c" / "ql470" / f), slurp(tree.base / "a" / f)) << f;
    EXPECT_EQ(dos::getdisk(), 2); // on the destination's drive

    // Cancel: Tab twice from the field, Enter. Nothing is copied.
    Tree t;
    // The inner tree is now the one behind the drive letters, with an empty C:, so files from the
    // first half cannot disturb the check for Cancel.
    t.map('A');
    t.distribution(t.base / "a");
    keys.clear();
    typeText("\\other");
    keys.insert(keys.end(), {key::TAB, key::TAB, key::ENTER});
    EXPECT_EQ(run(), 0);
    // Empty means that not even the directory \other was made.
    EXPECT_TRUE(fs::is_empty(t.base / "c"));
}

// The installation window over a text screen with insui.dat as the default storage.
class InstallWindow : public ::testing::Test {
protected:
    void SetUp() override {
        tree.map('A');
        tree.distribution(tree.base / "a");
        // The copy commands name the files without a drive, so the current drive has to be A:,
        // where the set lies.
        dos::setdisk(0);
        open(MemoryBackend::text(80, 25), true);
        // Replaces the command processor: nothing is copied, but each command is logged with the
        // status text shown at that moment. The answers come from the front of results, one for
        // each command, and are 0 once the list is used up.
        installer::seams().commands = [this](const char* command) {
            commands.push_back(command);
            statusAtCommand.push_back(statusText());
            int r = results.empty() ? 0 : results.front();
            if (!results.empty())
                results.erase(results.begin());
            return r;
        };
    }
    void TearDown() override {
        close();
        installer::seams().commands = {};
    }
    // Builds a whole session, from the display through events, windows and storage to the
    // installation window. The raw pointer to the back-end is taken before the move, because the
    // display owns it afterwards; it serves to push input later.
    void open(std::unique_ptr<MemoryBackend> backend, bool text) {
        screen = backend.get();
        session = std::make_unique<Session>();
        if (text)
            display = &session->adoptDisplay(new TextDisplay(std::move(backend)));
        else
            display = &session->adoptDisplay(new GraphicsDisplay(std::move(backend)));
        // Done before the window is made, so that its layout starts from the changed height.
        if (display->displayHeight == 350)
            display->cellHeight = 18;
        eventManager = &session->startEvents(100);
        addStandardDevices(*eventManager);
        windowManager = &session->startWindows();
        installInstallerTables();
        storage = &session->openStorage(QL470_INSUI_DAT);
        // A failed ASSERT leaves only this function, not its caller. When SetUp is the caller, the
        // recorded failure keeps the test body from running.
        ASSERT_EQ(storage->storageError, 0) << storage->errorText();
        window = showInstallWindow(*display, *windowManager);
        ASSERT_TRUE(window->loadError().empty()) << window->loadError();
    }
    // Ends the session and with it what it owns. The plain pointers such as display, window and
    // screen are not reset, so they must not be used until open has set them again.
    void close() { session.reset(); }
    UI_WINDOW_OBJECT* child(UIW_WINDOW* w, int number) {
        return static_cast<UI_WINDOW_OBJECT*>(
            w->handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
    }
    std::string statusText() {
        auto* t =
            static_cast<const char*>(child(window, FIELD_STATUS)->handleRequest(REQ_GET_TEXT));
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // one.
        return t ? t : "";
    }
    // Types text into the destination field and presses Install.
    void install(const char* typed) {
        // The text is put in directly and the command sent straight to the window, so neither the
        // keyboard focus nor the Tab order plays a part. The cast is needed because the request
        // takes a pointer to non-const data. On success the call returns with the completion
        // message still up once the scripted input has run out.
        child(window, FIELD_DESTINATION)->handleRequest(REQ_SET_TEXT, const_cast<char*>(typed));
        window->handleEvent(KitEvent(INSTALL_CMD_START));
    }
    // The text of the message in front, "" when the installation window is.
    std::string message() {
        UIW_WINDOW* front = windowManager->front();
        if (front == window)
            return "";
        auto* t =
            static_cast<const char*>(child(front, MSG_FIELD_TEXT)->handleRequest(REQ_GET_TEXT));
        return t ? t : "";
    }
    // The destination is put in exactly as the window holds it, drive included: for c:\ql470 the
    // first command is "copy ql470dos.exe c:\ql470".
    std::vector<std::string> commandsFor(const std::string& destination) {
        std::vector<std::string> out;
        for (const char* f : kFiles)
            out.push_back(std::string("copy ") + f + " " + destination);
        return out;
    }

    pc::ManualClock clock{0, 1};
    pc::ScopedClock scoped{clock};
    Tree tree;
    MemoryBackend* screen = nullptr; // the display's
    std::unique_ptr<Session> session;
    Display* display = nullptr;
    EventManager* eventManager = nullptr;
    WindowManager* windowManager = nullptr;
    UI_STORAGE* storage = nullptr;
    INSTALL_WINDOW* window = nullptr;
    std::vector<std::string> commands;
    std::vector<std::string> statusAtCommand;
    std::vector<int> results;
};

const std::string kDone = "Quillon 470 for DOS installation completed, press OK to return to "
                          "DOS.  To run Quillon 470 for DOS, type ql470dos at the prompt.";
// Takes the destination as the window completed it, not as it was typed: "new dir" is reported as
// "c:new dir".
std::string badDirectory(const std::string& d) {
    return "Error finding or creating the directory " + d +
           ".  Make sure the directory you enter is valid";
}

TEST_F(InstallWindow, CoversTheScreen) {
    EXPECT_EQ(window->screen.left, 0);
    EXPECT_EQ(window->screen.top, 0);
    // The edges are inclusive, so 80 columns and 25 lines end at 79 and 24.
    EXPECT_EQ(window->screen.right, 79);
    EXPECT_EQ(window->screen.bottom, 24);
    EXPECT_EQ(windowManager->mainScreenId, window->screenId);
    EXPECT_EQ(windowManager->front(), window);
}

TEST_F(InstallWindow, DestinationRules) {
    fs::create_directories(tree.base / "c" / "tools");
    fs::create_directories(tree.base / "c" / "have");
    // A name typed without a drive gets "c:" in front and nothing else, so it stays relative if it
    // has no leading backslash. A name with a drive is kept as typed.
    struct Case {
        const char* typed;
        const char* destination;
        const char* created; // below the tree, "" for none
        bool copies;
    } cases[] = {
        {"tools\\x", "c:tools\\x", "c/tools/x", true}, // relative to C:'s current directory
        {"d:\\x", "d:\\x", "d/x", true},               // as typed
        {"", "c:", "", true},                          // C:'s current directory
        {"have", "c:have", "", true},                  // an existing directory as it is
        {"\\have", "c:\\have", "", true},
        {"new dir", "c:new dir", "", false},       // a blank: refused first
        {"c:\\miss\\x", "c:\\miss\\x", "", false}, // only the last level is created
        {"a;b", "c:a;b", "", false},               // not a DOS name
        {"q:\\x", "q:\\x", "", false},             // no such drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        commands.clear();
        // Without these two calls the cases would depend on each other: after the first one C:
        // stands in \tools\x, where "have" does not exist, and the current drive is no longer the
        // source drive A:.
        dos::chdir("c:\\"); // a completed installation moved into its destination
        dos::setdisk(0);
        install(c.typed);
        EXPECT_STREQ(window->destination, c.destination);
        if (c.copies) {
            EXPECT_EQ(commands, commandsFor(c.destination));
            EXPECT_EQ(message(), kDone);
        } else {
            EXPECT_TRUE(commands.empty());
            EXPECT_EQ(message(), badDirectory(c.destination));
        }
        if (*c.created) {
            EXPECT_TRUE(fs::is_directory(tree.base / c.created));
        }
        windowManager->handleEvent(KitEvent(EV_CLOSE)); // OK
        // The message must be gone before the next case, or message() could read the old one.
        ASSERT_EQ(windowManager->front(), window);
    }
    // Nothing else was made: the refused names left no trace.
    std::vector<std::string> made;
    for (auto& e : fs::recursive_directory_iterator(tree.base / "c"))
        made.push_back(fs::relative(e.path(), tree.base / "c").string());
    // Directory iteration has no fixed order. The list holds no copied files because the commands
    // are only logged; have and tools were made above, and tools/x by the first case.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"have", "tools", "tools/x"}));
}

TEST_F(InstallWindow, ARefusedDestinationIsMarkedWhenTheFieldIsReachedAgain) {
    auto* field = dynamic_cast<UIW_STRING*>(child(window, FIELD_DESTINATION));
    ASSERT_NE(field, nullptr);
    // Sends each key and then empties the event queue, so whatever a key press queued, such as a
    // button's command, is handled before the next key arrives.
    auto press = [this](std::initializer_list<int> keys) {
        for (int k : keys) {
            windowManager->handleEvent(KitEvent(DEVICE_KEYBOARD, k));
            KitEvent e;
            while (eventManager->getEvent(e, Q_NO_WAIT) == 0)
                windowManager->handleEvent(e);
        }
    };
    press({'n', 'e', 'w', ' ', 'd', 'i', 'r', key::TAB, key::ENTER});
    EXPECT_EQ(message(), badDirectory("c:new dir"));
    press({key::ENTER}); // OK: back in the window, on Install
    ASSERT_EQ(windowManager->front(), window);
    // One step back in the Tab order, from Install to the destination field.
    press({key::SHIFT_TAB});
    EXPECT_EQ(window->current(), field);
    EXPECT_TRUE(field->marked);
    // Because the field is marked, the first character replaces its whole text. Otherwise the old
    // name would still be part of the destination.
    press({'\\', 'q', 'l', key::TAB, key::ENTER});
    EXPECT_STREQ(window->destination, "c:\\ql") << "typed over the refused name";
    EXPECT_EQ(message(), kDone);
}

TEST_F(InstallWindow, StatusTextsInOrderThenDone) {
    install("\\ql470");
    // These texts were taken as each command was issued, so they show that the status names a file
    // before its copy begins, not after.
    EXPECT_EQ(statusAtCommand,
              (std::vector<std::string>{"copying ql470dos.exe ....", "copying ql470dos.dat ....",
                                        "copying comm.cfg ....", "copying readme.txt ...."}));
    EXPECT_EQ(statusText(), "done.");
    EXPECT_TRUE(window->installed);
    EXPECT_EQ(dos::getdisk(), 2);
    char cwd[128];
    // The installer ends inside its destination. The drive letter is reported in upper case
    // although the destination was built with "c:".
    EXPECT_STREQ(dos::getcwd(cwd, sizeof cwd), "C:\\ql470");
}

TEST_F(InstallWindow, FailedCopyStopsWithItsMessage) {
    // The first copy succeeds and the second, ql470dos.dat, fails.
    results = {0, 1};
    install("\\ql470");
    EXPECT_EQ(commands.size(), 2u); // the files after it are not tried
    EXPECT_EQ(message(), "Error occur while copying file ql470dos.dat .  Make sure the directory "
                         "you enter is valid");
    EXPECT_EQ(statusText(), "    ");
    EXPECT_FALSE(window->installed);
    // The window stays; a second try starts again with the first file.
    windowManager->handleEvent(KitEvent(EV_CLOSE));
    // Both scripted results are used up, so each copy now succeeds. The directory is left from the
    // first try and is accepted as an existing one.
    commands.clear();
    install("\\ql470");
    EXPECT_EQ(commands, commandsFor("c:\\ql470"));
}

TEST_F(InstallWindow, RealCopyIntoAnExistingRelativeDirectory) {
    // The command processor itself: the files land in C:\tools, however often
    // the destination is entered on the way.
    installer::seams().commands = {};
    fs::create_directories(tree.base / "c" / "tools");
    install("tools");
    EXPECT_EQ(message(), kDone);
    for (const char* f : kFiles)
        EXPECT_EQ(slurp(tree.base / "c" / "tools" / f), slurp(tree.base / "a" / f)) << f;
    // Counts the entries at the top level only. A second tools directory inside the first, as from
    // entering the relative name twice, would make five.
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.base / "c" / "tools"), {}), 4);
}

TEST_F(InstallWindow, TheProgramsEndAlsoEndsTheCompletionWait) {
    // Queued before the installation starts, so the wait for OK finds it at once. The wait must
    // end and leave the event in the queue for the check below.
    eventManager->putEvent(KitEvent(EV_EXIT), Q_END); // the window closed, or a signal
    install("\\ql470");
    EXPECT_TRUE(window->installed);
    KitEvent e;
    ASSERT_EQ(eventManager->getEvent(e, Q_NO_WAIT), 0);
    EXPECT_EQ(e.type, EV_EXIT); // handed on to the main loop
}

TEST_F(InstallWindow, CompletionMessageCannotBeSentBehindTheWindow) {
    // A press on the installation window beside the message, while it waits; the
    // wait then runs out of input with the message still up.
    int column = window->screen.left + 2, line = window->screen.top + 2;
    // Button down and then up, two cells in from the window's corner.
    screen->pushPointer(column, line, 1);
    screen->pushPointer(column, line, 0);
    install("\\ql470");
    EXPECT_EQ(message(), kDone) << "still in front";
    EXPECT_EQ(commands, commandsFor("c:\\ql470"));
    // The same press once more, then OK: only the message's own OK ends it.
    screen->pushPointer(column, line, 1);
    screen->pushPointer(column, line, 0);
    screen->pushKey(key::ENTER);
    // Takes up the wait for the message again with the new input.
    windowManager->serveModal();
    EXPECT_EQ(windowManager->front(), window);
    EXPECT_EQ(windowManager->windows().size(), 1u);
    // Still the four commands of the one installation: neither press on the window behind the
    // message started another.
    EXPECT_EQ(commands.size(), 4u);
}

TEST_F(InstallWindow, CancelQueuesTheExit) {
    // The window only queues the exit and returns its own command; the program ends when the main
    // loop later takes the event, which the window manager then answers with EV_EXIT.
    EXPECT_EQ(window->handleEvent(KitEvent(INSTALL_CMD_CANCEL)), INSTALL_CMD_CANCEL);
    KitEvent e;
    ASSERT_EQ(eventManager->getEvent(e, Q_NO_WAIT), 0);
    EXPECT_EQ(e.type, EV_EXIT);
    EXPECT_EQ(windowManager->handleEvent(e), EV_EXIT);
    EXPECT_TRUE(commands.empty());
}

TEST_F(InstallWindow, TallerFieldOn350Lines) {
    int height480 = 0;
    {
        // SetUp has opened a text screen. It is closed first, then the graphics screens are opened
        // one after the other for comparison.
        close();
        open(MemoryBackend::graphics(4), false);
        UI_WINDOW_OBJECT* f = child(window, FIELD_DESTINATION);
        height480 = f->relative.bottom - f->relative.top;
        EXPECT_EQ(display->cellHeight, 16);
    }
    close();
    open(MemoryBackend::graphics(3), false);
    EXPECT_EQ(display->cellHeight, 18);
    UI_WINDOW_OBJECT* f = child(window, FIELD_DESTINATION);
    // One 14-pixel cell of the data file, and 5 more.
    EXPECT_EQ(f->relative.bottom - f->relative.top, height480 - 16 + 14 + 5);
    // The laid-out field must keep the enlarged height and not be cut back to its old size on the
    // screen.
    EXPECT_EQ(f->screen.bottom - f->screen.top, f->relative.bottom - f->relative.top);
}

// A known code gives the format with its %s still open; filled with insui.dat it is the message
// checked on the console above. Unknown codes, 0 among them, give a null pointer, so a caller has
// to test before formatting.
TEST(InstallMessages, TableTextsAndUnknownCodes) {
    EXPECT_STREQ(errorMessageText(MSG_FILE_NOT_OPENED), "The file %s could not be opened.");
    EXPECT_EQ(errorMessageText(-15), nullptr);
    EXPECT_EQ(errorMessageText(0), nullptr);
}

} // namespace
