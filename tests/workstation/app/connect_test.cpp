// Finding the meter, comm.cfg, the settings dialog and the commands that use them.
#include <algorithm>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/comm_settings_file.h"
#include "app/connection.h"
#include "app/status_line.h"
#include "dos/file.h"
#include "dos/path.h"
#include "dos/seams.h"
#include "meter/meter_link.h"
#include "views/comm_dialog.h"
#include "workbench.h"

using namespace apptest;
using namespace kit;

namespace {

// The 30 tries of the search, in order, as (port, baud, parity).
std::vector<SerialSettings> searchOrder() {
    // Baud changes fastest, then the port, then parity. Five rates on two ports with three
    // parities give the 30 tries.
    std::vector<SerialSettings> order;
    for (int parity = 0; parity <= 2; ++parity) {
        for (int port = 0; port <= 1; ++port) {
            for (std::int32_t baud : autoConnectBauds) {
                SerialSettings s;
                s.portNumber = port;
                s.baud = baud;
                s.parity = parity;
                order.push_back(s);
            }
        }
    }
    return order;
}

// Turns settings into text such as 1/4800/2, so that a failed comparison prints readable tries.
// Fields other than port, baud and parity are left out and so are not compared.
std::vector<std::string> describe(const std::vector<SerialSettings>& v) {
    std::vector<std::string> out;
    for (const SerialSettings& s : v) {
        out.push_back(std::to_string(s.portNumber) + "/" + std::to_string(s.baud) + "/" +
                      std::to_string(s.parity));
    }
    return out;
}

} // namespace

using Connection = Workbench;

TEST_F(Connection, SearchFindsTheMeterOnCom2At4800EvenOnItsTwentyNinthTry) {
    attachMeter(4800, 2);
    // A port that refuses to open still counts as tried, so the COM1 entries stay in the expected
    // list.
    ports->failOpen(0, true); // nothing on COM1
    MAIN_WIN& w = mainWindow();
    ASSERT_EQ(autoConnect(w), 0);
    std::vector<SerialSettings> expected{SerialSettings{0, 4200, 1000, 1200, 0}};
    auto order = searchOrder();
    // The saved settings come first, outside the 30. Try 29 is then 20 tries for parities 0 and 1,
    // five for COM1 with parity 2, and the fourth rate on COM2, which is 4800.
    expected.insert(expected.end(), order.begin(), order.begin() + 29);
    EXPECT_EQ(describe(ports->attempts()), describe(expected));
    EXPECT_EQ(w.commSettings, (CommSettings{1, 4800, 2}));
    EXPECT_STREQ(w.meterModel, "QM475");
    EXPECT_STREQ(w.meterVersion, "V2.10");
    EXPECT_STREQ(w.meterSerial, "5601234");
    // autoConnect leaves the text of its last try in place. The line that names the connected
    // meter is checked in the next test, which goes through another path.
    EXPECT_STREQ(statusLineText(),
                 "AutoConnect using COM2 at 4800 baud with even parity.  Press ESC to stop");
}

TEST_F(Connection, MeterAnsweringTheSavedSettingsNeedsNoSearch) {
    MAIN_WIN& w = connectedMainWindow();
    EXPECT_EQ(ports->attempts().size(), 1u);
    EXPECT_EQ(w.connected, 1);
    EXPECT_STREQ(statusLineText(), "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped");
    // Connected: the next command that needs the meter sends nothing.
    ensureConnected(w);
    EXPECT_EQ(ports->attempts().size(), 1u);
}

TEST_F(Connection, EscStopsTheSearchAfterAFailedTryOnlyAndSilently) {
    attachMeter(300, 0); // a rate the search never tries
    MAIN_WIN& w = mainWindow();
    pushKeys(*screen, {'a', key::ESC}); // waiting before the first try
    ensureConnected(w);
    // Saved settings, then two search tries: 'a' is taken and dropped after the first.
    EXPECT_EQ(ports->attempts().size(), 3u);
    EXPECT_EQ(w.connected, 0);
    // Stopping by Esc silences that one search only: the flag is set again for the next one, which
    // is checked further down.
    EXPECT_EQ(w.reportConnectFailure, 1);
    EXPECT_EQ(w.commSettings, (CommSettings{0, 9600, 0})) << "the last try's settings";
    EXPECT_STREQ(statusLineText(), "No Communications Connection");
    EXPECT_EQ(windowCount(), 1u) << "no message after Esc";

    ensureConnected(w); // a search that runs out reports again
    EXPECT_EQ(windowCount(), 2u);
    // When the search runs out, the settings end at 1200 baud on COM1 without parity, not at the
    // 9600 with which this second search began.
    EXPECT_EQ(w.commSettings, (CommSettings{0, 1200, 0}));
    // 31 is the saved settings plus the full 30 tries.
    EXPECT_EQ(ports->attempts().size(), 3u + 31u);
}

TEST_F(Connection, ClosingTheProgramWindowStopsTheSearchAndStillCloses) {
    attachMeter(300, 0); // a rate the search never tries
    MAIN_WIN& w = mainWindow();
    // The request is waiting before the search starts but takes effect after the first failed
    // search try, as Esc does.
    screen->pushQuit();
    ensureConnected(w);
    EXPECT_EQ(ports->attempts().size(), 2u) << "the saved settings and one search try";
    EXPECT_EQ(windowCount(), 1u) << "no message for a search the user ended";
    KitEvent e;
    // The search had to take the quit event to notice it. It must be in the queue again, or the
    // program would stop searching but stay open.
    ASSERT_EQ(kit::eventManager()->getEvent(e, Q_NO_WAIT), 0);
    EXPECT_EQ(e.type, EV_QUIT) << "the close is handed on";
}

TEST_F(Connection, CommCfgIsReadFromTheCurrentDirectory) {
    struct Case {
        const char* content; // nullptr: no file
        CommSettings expected;
        bool message;
    } cases[] = {
        {nullptr, {0, 1200, 0}, true},
        {"1\r\n9600\r\n2\r\n", {1, 9600, 2}, false},
        {"5\r\n2000\r\n7\r\n", {0, 1200, 0}, false},
        {"1\r\n9600\r\n", {0, 1200, 0}, true},
    };
    MAIN_WIN& w = mainWindow();
    for (const Case& c : cases) {
        // Clears the previous case's file, so that the case without content really finds none.
        std::filesystem::remove(drive->path() / "comm.cfg");
        if (c.content) {
            drive->write("comm.cfg", c.content);
        }
        // Differs from the defaults and from the valid file, so a load that left the settings
        // alone would be noticed.
        w.commSettings = {1, 4800, 1};
        screen->clearLog();
        // Queued before the call, because the message waits for its answer inside
        // loadCommSettings.
        pushKeys(*screen, {key::ENTER}); // closes the message, if one shows
        loadCommSettings(w);
        EXPECT_EQ(w.commSettings, c.expected) << (c.content ? c.content : "missing");
        EXPECT_EQ(screen->findText("Error reading from the comm.cfg file") != nullptr, c.message);
        EXPECT_EQ(windowCount(), 1u);
        // In the cases without a message the Enter is still queued. It is used up here so that it
        // cannot answer the next case's message.
        pump();
    }
}

TEST_F(Connection, CommCfgIsWrittenToTheStartDirectoryWithCrLf) {
    MAIN_WIN& w = mainWindow();
    std::filesystem::create_directory(drive->path() / "TOOLS");
    // Moves the DOS current directory away from the start directory. Saving must ignore that,
    // while the directory in startDirPath decides.
    ASSERT_EQ(dos::chdir("C:\\TOOLS"), 0);
    w.commSettings = {1, 19200, 2};
    saveCommSettings(w);
    EXPECT_EQ(drive->read("comm.cfg"), "1\r\n19200\r\n2\r\n") << "at C:\\, where it started";
    EXPECT_FALSE(std::filesystem::exists(drive->path() / "TOOLS" / "comm.cfg"));

    w.startDirPath = "C:\\TOOLS";
    saveCommSettings(w);
    EXPECT_EQ(drive->read("TOOLS/comm.cfg"), "1\r\n19200\r\n2\r\n");
}

TEST_F(Connection, AFailedCommCfgWriteKeepsTheOldFileWhole) {
    MAIN_WIN& w = mainWindow();
    w.commSettings = {0, 19200, 1};
    // The new content is 13 bytes long, 0, 19200 and 1 with their line ends, so each of these room
    // sizes stops the write before its end.
    struct Case {
        const char* what;
        int error; // what the disk answers once `room` bytes are stored
        std::size_t room;
    } cases[] = {
        {"full disk at once", ENOSPC, 0},
        {"full disk after a few bytes", ENOSPC, 4},
        {"file-size limit", EFBIG, 2},
    };
    // The user's files occupy the likely working name in both spellings. A save must neither
    // overwrite nor remove them.
    drive->write("comm.$$$", "the user's");
    drive->write("COMM.$$$", "THE USER'S");
    // The set of names in the directory. Compared before and after, it shows a working file left
    // behind under whatever name.
    auto names = [this] {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(drive->path())) {
            out.insert(e.path().filename().string());
        }
        return out;
    };
    drive->write("comm.cfg", "1\r\n9600\r\n2\r\n");
    const std::set<std::string> before = names();
    for (const Case& c : cases) {
        drive->write("comm.cfg", "1\r\n9600\r\n2\r\n");
        std::size_t room = c.room;
        // Stands for a disk with a fixed amount of room. It stores what fits and reports a short
        // write, then fails with the case's error: with room 4, four bytes go in and the next call
        // gives -1. It refers to variables of this loop pass and so must be cleared before the
        // pass ends.
        dos::seams().write = [&](int fd, const void* p, std::size_t n) -> ssize_t {
            if (room == 0) {
                errno = c.error;
                return -1;
            }
            std::size_t k = std::min(n, room);
            room -= k;
            return ::write(fd, p, k);
        };
        screen->clearLog();
        pushKeys(*screen, {key::ENTER});
        saveCommSettings(w);
        dos::seams().write = {};
        EXPECT_NE(screen->findText("Error writing to the comm.cfg file"), nullptr) << c.what;
        // The old content has to be whole, which rules out truncating comm.cfg before the new text
        // is safely stored.
        EXPECT_EQ(drive->read("comm.cfg"), "1\r\n9600\r\n2\r\n") << c.what;
        EXPECT_EQ(names(), before) << c.what << ": nothing new left";
        EXPECT_EQ(windowCount(), 1u);
    }
    saveCommSettings(w); // the disk has room again: replaced, nothing left beside it
    EXPECT_EQ(drive->read("comm.cfg"), "0\r\n19200\r\n1\r\n");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(drive->read("comm.$$$"), "the user's") << "a file of the user's stays untouched";
    EXPECT_EQ(drive->read("COMM.$$$"), "THE USER'S");

    // Nor is a link beside comm.cfg followed.
    std::filesystem::remove(drive->path() / "comm.$$$");
    // Writing through this link would change victim.txt, a file that has nothing to do with the
    // settings. Both the link and its target must come through the save unchanged.
    std::filesystem::create_symlink("victim.txt", drive->path() / "comm.$$$");
    drive->write("victim.txt", "victim");
    w.commSettings = {1, 2400, 0};
    saveCommSettings(w);
    EXPECT_EQ(drive->read("comm.cfg"), "1\r\n2400\r\n0\r\n");
    EXPECT_EQ(drive->read("victim.txt"), "victim");
    EXPECT_TRUE(std::filesystem::is_symlink(drive->path() / "comm.$$$"));
}

TEST_F(Connection, CommCfgStaysInAStartDirectoryOfAnyDepthOrPlace) {
    namespace fs = std::filesystem;
    // 200 characters of DOS path below C:, and a directory outside every drive.
    fs::path deep = drive->path();
    std::string dosDeep = "C:";
    // Each level is named after the path length so far, level2, then level9, then level16, so the
    // names differ. The host path and the DOS path grow together until the latter reaches 200
    // characters.
    while (dosDeep.size() < 200) {
        deep /= "level" + std::to_string(dosDeep.size());
        dosDeep += "\\" + deep.filename().string();
    }
    fs::create_directories(deep);
    fs::create_directories(drive->path() / "dosc");
    fs::create_directories(drive->path() / "bench");
    // The second case maps drive C: to dosc and starts in bench beside it, a directory that has no
    // DOS path on that drive.
    struct Case {
        const char* what;
        fs::path start;
        const char* driveC; // nullptr: the scratch drive
    } cases[] = {
        {"deep", deep, nullptr},
        {"outside drive C:", drive->path() / "bench", "dosc"},
    };
    for (const Case& c : cases) {
        // The window remembers where the program started, so each case needs a new one. It is
        // taken out of the window manager before it is deleted, and the pointer is cleared so that
        // mainWindow() builds another.
        if (main != nullptr) { // the last case's main window, gone before the next starts
            windowManager->removeWindow(main);
            delete main;
            main = nullptr;
        }
        if (c.driveC) {
            ::setenv("QL470_DRIVE_C", (drive->path() / c.driveC).c_str(), 1);
        }
        // The order matters: the working directory and the drive setting must be in place before
        // the DOS layer is reset, and the main window is created after that.
        fs::current_path(c.start);
        dos::resetForTests();
        std::ofstream(c.start / "comm.cfg", std::ios::binary) << "1\r\n4800\r\n1\r\n";
        MAIN_WIN& w = mainWindow();
        loadCommSettings(w);
        EXPECT_EQ(w.commSettings, (CommSettings{1, 4800, 1})) << c.what << ": its own comm.cfg";
        EXPECT_EQ(windowCount(), 1u) << c.what << ": no read error";
        w.commSettings = {0, 2400, 2};
        saveCommSettings(w);
        EXPECT_EQ(windowCount(), 1u) << c.what << ": no write error";
        std::ifstream in(c.start / "comm.cfg", std::ios::binary);
        std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(saved, "0\r\n2400\r\n2\r\n") << c.what;
        // A file at either drive root would mean that the save had lost the real start directory
        // and fallen back.
        EXPECT_FALSE(fs::exists(drive->path() / "comm.cfg")) << c.what << ": not at a root";
        EXPECT_FALSE(fs::exists(drive->path() / "dosc" / "comm.cfg")) << c.what;
    }
    EXPECT_GE(dosDeep.size(), 200u);
    // Leaves the last case's directory and returns to the scratch drive.
    fs::current_path(drive->path());
}

TEST_F(Connection, AFifoNamedCommCfgIsAReadErrorAtOnce) {
    ASSERT_EQ(::mkfifo((drive->path() / "comm.cfg").c_str(), 0600), 0);
    MAIN_WIN& w = mainWindow();
    // Other values than the defaults, so the check after the load shows that the failed read
    // replaced them.
    w.commSettings = {1, 4800, 1};
    pushKeys(*screen, {key::ENTER});
    loadCommSettings(w); // would block for ever on opening the FIFO
    EXPECT_NE(screen->findText("Error reading from the comm.cfg file"), nullptr);
    EXPECT_EQ(w.commSettings, (CommSettings{0, 1200, 0}));
    // The first Enter was used by the read message; the write error needs its own.
    pushKeys(*screen, {key::ENTER});
    saveCommSettings(w); // nor is it replaced: the FIFO is no settings file
    EXPECT_NE(screen->findText("Error writing to the comm.cfg file"), nullptr);
}

namespace {

// Opens the dialog through the main window's command, as the menu does. The reference is good
// until the dialog closes, because the window manager then deletes it.
CommDialog& openCommDialog(MAIN_WIN& w) {
    w.handleEvent(KitEvent(CMD_COMM_SETTINGS));
    EXPECT_NE(w.commDialog, nullptr);
    return *w.commDialog;
}

// Finds the Connect button by its number. A missing button counts as not selectable.
bool connectSelectable(CommDialog& d) {
    auto* b = static_cast<UI_WINDOW_OBJECT*>(
        d.handleRequest(REQ_FIND_BY_NUMBER, nullptr, COMM_CONNECT_BUTTON));
    return b != nullptr && (b->woFlags & WOF_NON_SELECTABLE) == 0;
}

} // namespace

TEST_F(Connection, SettingsDialogOpensWithTheCurrentSettingsMarked) {
    MAIN_WIN& w = mainWindow();
    w.commSettings = {1, 19200, 2};
    CommDialog& d = openCommDialog(w);
    EXPECT_EQ(frontWindow(), &d);
    // Pairs each list with the index that its current value should have: 19200 is the fifth rate,
    // so index 4, COM2 is index 1 and parity 2 is index 2.
    for (auto [list, position] :
         {std::pair{COMM_BAUD_LIST, 4}, {COMM_PORT_LIST, 1}, {COMM_PARITY_LIST, 2}}) {
        // The request gives back an untyped pointer. It has to be cast to the base class before
        // dynamic_cast can test for a window.
        auto* l = dynamic_cast<UIW_WINDOW*>(
            static_cast<UI_WINDOW_OBJECT*>(d.handleRequest(REQ_FIND_BY_NUMBER, nullptr, list)));
        ASSERT_NE(l, nullptr);
        // The current field and the selected mark are separate states, and both have to point at
        // the stored value.
        EXPECT_EQ(l->current(), l->fields()[position]) << list;
        EXPECT_TRUE(l->fields()[position]->isSelected()) << list;
    }
    EXPECT_TRUE(connectSelectable(d));
}

TEST_F(Connection, SearchWithASilentMeterKeepsTheHourglassToItsEnd) {
    attachMeter(300, 0); // a rate the search never tries
    MAIN_WIN& w = mainWindow();
    pump(); // idle: the normal pointer
    EXPECT_EQ(screen->pointer, PointerShape::normal);
    // The hourglass is set by the test, as a caller would do. The idle handling that gave the
    // normal pointer above must not undo it while the search polls for keys.
    eventManager->setDeviceState(DEVICE_MOUSE, MOUSE_WAIT);
    ensureConnected(w); // the saved settings and 30 tries, each followed by a poll for Esc
    EXPECT_EQ(ports->attempts().size(), 31u);
    EXPECT_EQ(screen->pointer, PointerShape::wait);
    eventManager->setDeviceState(DEVICE_MOUSE, MOUSE_NORMAL);
    EXPECT_EQ(screen->pointer, PointerShape::normal);
}

TEST_F(Connection, SettingsDialogStaysInFrontOfTheMainWindowAndShowsItsHelp) {
    MAIN_WIN& w = mainWindow();
    CommDialog& d = openCommDialog(w);
    d.handleEvent(KitEvent(10525)); // 9600 chosen, not yet accepted
    UIW_PULL_DOWN_MENU* menu = w.menuBar();
    ASSERT_NE(menu, nullptr);
    UI_WINDOW_OBJECT* last = menu->fields().back(); // Help, beside Communication
    // Both targets lie in the main window behind the dialog. A click there, press and then
    // release, must neither bring that window forward nor open the menu.
    for (UI_WINDOW_OBJECT* target : std::vector<UI_WINDOW_OBJECT*>{last, w.statusLine}) {
        screen->pushPointer(target->screen.left + 1, target->screen.top, 1);
        screen->pushPointer(target->screen.left + 1, target->screen.top, 0);
        pump();
        EXPECT_EQ(frontWindow(), &d);
        EXPECT_FALSE(menu->isOpen());
    }
    EXPECT_EQ(windowCount(), 2u);
    // The rate picked in the dialog stays the dialog's own until it is accepted, and no port has
    // been opened for it.
    EXPECT_EQ(w.commSettings.baud, 1200);
    EXPECT_EQ(ports->attempts().size(), 0u);
    // F1 in the dialog: its own help (context 8).
    pushKeys(*screen, {key::F1});
    pump();
    EXPECT_EQ(windowCount(), 3u);
    EXPECT_TRUE(screen->contains("Communication settings"));
}

TEST_F(Connection, TerminationSignalDuringTheCommCfgMessageEndsTheSessionAndSavesIt) {
    drive->write("comm.cfg", "garbage\r\n");
    MAIN_WIN& w = mainWindow();
    // No key is queued in this test, so the signal alone has to end the wait for the message's OK.
    std::raise(SIGTERM); // arrives while the read error waits for its OK
    loadCommSettings(w);
    // The unreadable file gave the defaults, and ending the session writes these back in place of
    // the garbage.
    EXPECT_EQ(drive->read("comm.cfg"), "0\r\n1200\r\n0\r\n");
    // What follows at start-up stops at once too: the search and the main loop.
    attachMeter(300, 0);
    startupConnect(w);
    // At most the saved settings and one search try are opened before the pending end is noticed.
    EXPECT_LE(ports->attempts().size(), 2u);
    KitEvent e;
    ASSERT_EQ(eventManager->getEvent(e, Q_WAIT), 0);
    // The request to end is still there for the main loop, which sees EV_EXIT at its first event.
    EXPECT_EQ(windowManager->handleEvent(e), EV_EXIT);
}

TEST_F(Connection, EscInTheDialogChangesNothingAndItIsNotMistakenForALaterOne) {
    MAIN_WIN& w = mainWindow();
    CommDialog& d = openCommDialog(w);
    d.handleEvent(KitEvent(10525)); // 9600
    pushKeys(*screen, {key::ESC});
    pump();
    EXPECT_EQ(windowCount(), 1u) << "closed and deleted by the window manager";
    // The 9600 picked above was dropped together with the dialog.
    EXPECT_EQ(w.commSettings.baud, 1200);
    // The next command opens a new dialog rather than taking the old pointer's answer.
    CommDialog& again = openCommDialog(w);
    EXPECT_EQ(frontWindow(), &again);
    EXPECT_EQ(w.commSettings.baud, 1200);
    EXPECT_EQ(ports->attempts().size(), 0u);
}

TEST_F(Connection, AcceptedSettingsConnectOrStayAfterAFailure) {
    attachMeter(9600, 0);
    MAIN_WIN& w = mainWindow();
    CommDialog& d = openCommDialog(w);
    d.handleEvent(KitEvent(10524)); // 4800: the meter does not answer there
    // The meter is on COM1 at 9600, so both the port and the rate are wrong for it.
    d.handleEvent(KitEvent(COMM_PORT_COM2));
    d.handleEvent(KitEvent(COMM_OK));
    // Accepting closes the dialog before the result of the connection is known. The two windows
    // counted below are therefore the main window and the failure message.
    EXPECT_EQ(w.commDialog, nullptr);
    EXPECT_EQ(w.connected, 0);
    EXPECT_EQ(w.commSettings, (CommSettings{1, 4800, 0})) << "kept although they failed";
    EXPECT_STREQ(statusLineText(), "No Communications Connection");
    EXPECT_EQ(windowCount(), 2u) << "the failure message";
    pushKeys(*screen, {key::ESC});
    pump();

    CommDialog& d2 = openCommDialog(w);
    d2.handleEvent(KitEvent(10525)); // 9600
    d2.handleEvent(KitEvent(COMM_PORT_COM1));
    pushKeys(*screen, {key::ENTER}); // Enter on a list: accept
    pump();
    EXPECT_EQ(w.connected, 1);
    EXPECT_EQ(w.commSettings, (CommSettings{0, 9600, 0}));
    EXPECT_STREQ(statusLineText(), "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped");
    // The link holds an open port only after the successful attempt.
    EXPECT_NE(theMeterLink().port(), nullptr);

    // While connected the dialog opens with Connect unavailable.
    EXPECT_FALSE(connectSelectable(openCommDialog(w)));
}

TEST_F(Connection, ConnectFromTheDialogRestoresTheOldSettingsOnFailure) {
    attachMeter(9600, 0);
    MAIN_WIN& w = mainWindow();
    // Settings that match neither the dialog's choice nor the defaults, so it is clear which ones
    // come back after the failure.
    w.commSettings = {0, 2400, 1};
    CommDialog& d = openCommDialog(w);
    d.handleEvent(KitEvent(10526)); // 19200
    d.handleEvent(KitEvent(COMM_CONNECT));
    EXPECT_EQ(w.connected, 0);
    // This is where Connect differs from OK: OK keeps the new settings after a failure, while
    // Connect puts the earlier ones back.
    EXPECT_EQ(w.commSettings, (CommSettings{0, 2400, 1}));
    EXPECT_EQ(windowCount(), 3u) << "dialog and message";
    pushKeys(*screen, {key::ESC});
    pump();

    d.handleEvent(KitEvent(10525)); // 9600
    // The dialog opened with parity 1 from the settings above, so the rate alone would not reach a
    // meter that uses none.
    d.handleEvent(KitEvent(COMM_PARITY_NONE));
    d.handleEvent(KitEvent(COMM_CONNECT));
    EXPECT_EQ(w.connected, 1);
    EXPECT_EQ(w.commSettings, (CommSettings{0, 9600, 0}));
    EXPECT_FALSE(connectSelectable(d));
    EXPECT_EQ(frontWindow(), &d) << "the dialog stays open";

    // Connected: another Connect changes nothing, not even the settings.
    std::size_t opens = ports->attempts().size();
    d.handleEvent(KitEvent(10522));
    // Sent straight to the main window, because the dialog's button can no longer be chosen while
    // connected. The window has to refuse by itself.
    w.handleEvent(KitEvent(DO_COMM_CONNECT));
    EXPECT_EQ(w.commSettings, (CommSettings{0, 9600, 0}));
    EXPECT_EQ(ports->attempts().size(), opens);
}

TEST_F(Connection, ExitAsksAboutUnsavedDataThenClosesTheLinkAndWritesCommCfg) {
    MAIN_WIN& w = connectedMainWindow();
    ASSERT_EQ(w.connected, 1);
    // Marks the data as unsaved, which is what makes leaving ask a question.
    w.savedFlag = 0;
    // The order matters: the two cancelled exits must leave the link open and write no file, and
    // the next case relies on that. The one that really leaves comes last.
    struct Case {
        int key1, key2;
        bool exits;
    } cases[] = {
        {key::ESC, 0, false},           // Cancel
        {key::ENTER, key::ESC, false},  // Yes, and the Save As window cancelled
        {key::RIGHT, key::ENTER, true}, // No
    };
    for (const Case& c : cases) {
        screen->pushKey(static_cast<std::uint16_t>(c.key1));
        if (c.key2) {
            screen->pushKey(static_cast<std::uint16_t>(c.key2));
        }
        w.handleEvent(KitEvent(CMD_EXIT));
        // Leaving is requested through the queue and not carried out inside the command, so a
        // waiting EV_EXIT is the sign that the exit goes ahead.
        KitEvent next;
        bool exitQueued = eventManager->getEvent(next, Q_NO_WAIT) == 0 && next.type == EV_EXIT;
        EXPECT_EQ(exitQueued, c.exits);
        EXPECT_EQ(std::filesystem::exists(drive->path() / "comm.cfg"), c.exits);
        EXPECT_EQ(theMeterLink().port() == nullptr, c.exits);
    }
    EXPECT_EQ(drive->read("comm.cfg"), "0\r\n9600\r\n0\r\n");
    // Answering No settles the question of the unsaved data, and the flag shows it as settled.
    EXPECT_EQ(w.savedFlag, 1);
}

TEST_F(Connection, ExitAskedAgainWhileItsQuestionIsOpenAsksOnce) {
    MAIN_WIN& w = mainWindow();
    w.savedFlag = 0;
    std::size_t most = 0;
    // Counts the windows at each input, while the question is open and the command below has not
    // yet returned. It refers to a local variable and so is removed before the test ends.
    backend->onInput = [&](const InputEvent&) { most = std::max(most, windowCount()); };
    // Placed in the queue, the second command is taken by the question's own event loop, at the
    // moment when a second question could appear.
    eventManager->putEvent(KitEvent(CMD_EXIT, 0), Q_END); // Alt+F4 again
    // F1 is one more input at which the windows are counted before Esc cancels.
    pushKeys(*screen, {key::F1, key::ESC});               // then Cancel
    w.handleEvent(KitEvent(CMD_EXIT));
    backend->onInput = nullptr;
    EXPECT_EQ(most, 2u) << "the main window and one question";
    EXPECT_FALSE(std::filesystem::exists(drive->path() / "comm.cfg")) << "cancelled";
    // Asked again afterwards, it asks again.
    pushKeys(*screen, {key::RIGHT, key::ENTER}); // No
    w.handleEvent(KitEvent(CMD_EXIT));
    EXPECT_TRUE(std::filesystem::exists(drive->path() / "comm.cfg"));
}

TEST_F(Connection, EnterOnCancelOrConnectActsLikeThatButton) {
    attachMeter(9600, 0);
    MAIN_WIN& w = mainWindow();
    CommDialog& d = openCommDialog(w);
    d.handleEvent(KitEvent(10525)); // 9600
    // Enter on a list accepts the dialog, as an earlier test shows. With the focus on a button,
    // the same key must do what that button does instead.
    d.setCurrent(static_cast<UI_WINDOW_OBJECT*>(
        d.handleRequest(REQ_FIND_BY_NUMBER, nullptr, COMM_CANCEL_BUTTON)));
    pushKeys(*screen, {key::ENTER});
    pump();
    EXPECT_EQ(windowCount(), 1u);
    // Neither the picked rate nor a connection attempt may result, which tells Cancel from the
    // default acceptance.
    EXPECT_EQ(w.commSettings.baud, 1200);
    EXPECT_EQ(ports->attempts().size(), 0u);

    CommDialog& d2 = openCommDialog(w);
    d2.handleEvent(KitEvent(10525));
    // The same key on Connect: the settings are tried at once and the dialog stays, whereas
    // accepting would have closed it.
    d2.setCurrent(static_cast<UI_WINDOW_OBJECT*>(
        d2.handleRequest(REQ_FIND_BY_NUMBER, nullptr, COMM_CONNECT_BUTTON)));
    pushKeys(*screen, {key::ENTER});
    pump();
    EXPECT_EQ(w.connected, 1);
    EXPECT_EQ(frontWindow(), &d2) << "Connect keeps the dialog open";
}
