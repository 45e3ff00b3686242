// MAIN_WIN, its status line and menu states, message windows and the question dialog.
#include <cstdlib>
#include <cstring>

#include "app/status_line.h"
#include "views/message_window.h"
#include "workbench.h"

using namespace apptest;
using namespace kit;

namespace {

// handleRequest returns an untyped pointer, so it is cast before use. A number that names no item
// is reported as a failed expectation and then read as disabled, so the calling test goes on
// without touching null.
bool itemEnabled(MAIN_WIN& w, int number) {
    auto* item =
        static_cast<UI_WINDOW_OBJECT*>(w.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
    EXPECT_NE(item, nullptr) << number;
    return item != nullptr && (item->woFlags & WOF_NON_SELECTABLE) == 0;
}

// The on[] columns in MenuStatesSwitchTheNineItems are matched to this array by index. An item
// added or moved here needs the same change in each row there and in the loop bound 9.
const int menuItems[] = {ITEM_OPEN,        ITEM_SAVE_AS,       ITEM_PRINT,
                         ITEM_TREND_START, ITEM_TREND_STOP,    ITEM_GET_PICTURE,
                         ITEM_GET_CONFIG,  ITEM_COMM_SETTINGS, ITEM_SEND_CONFIG};

// Gives null when the window has no field of that number. EXPECT_STREQ treats null as different
// from any text, so a missing field shows up as a failed comparison and not as a crash.
const char* fieldText(UIW_WINDOW& w, int number) {
    auto* f = static_cast<UI_WINDOW_OBJECT*>(w.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
    return f ? static_cast<const char*>(f->handleRequest(REQ_GET_TEXT)) : nullptr;
}

} // namespace

using MainWindow = Workbench;

TEST_F(MainWindow, StartsUntitledWithTheFirstStatusText) {
    MAIN_WIN& w = mainWindow();
    EXPECT_STREQ(statusLineText(), "No Communcation Connection");
    // 1 means that nothing is waiting to be saved; the tests of the save question set 0 first.
    EXPECT_EQ(w.savedFlag, 1);
    EXPECT_EQ(w.connected, 0);
    // The fields are port, baud rate and parity. The next test shows {1, 19200, 2} as COM2, so the
    // port counts from zero.
    EXPECT_EQ(w.commSettings, (CommSettings{0, 1200, 0}));
    EXPECT_EQ(w.statusLine->stringID, "STATUS_BAR");
    EXPECT_EQ(w.startDirPath, "C:\\");
    // The checks above read the objects themselves. Handling the queue comes first here because
    // the text must also have been drawn.
    pump();
    EXPECT_TRUE(screen->contains("No Communcation Connection"));
}

TEST_F(MainWindow, ShowStatusComposesFromTheWindowsFields) {
    MAIN_WIN& w = mainWindow();
    // Each field gets a different text, so a swapped field would show: the status line puts the
    // serial number before the version.
    std::strcpy(w.meterModel, "QM475");
    std::strcpy(w.meterVersion, "V2.10");
    std::strcpy(w.meterSerial, "5601234");
    w.commSettings = {1, 19200, 2};
    showStatus(w, STATUS_TREND_RUNNING);
    EXPECT_STREQ(statusLineText(), "Connected to QM475 Serial #5601234 V2.10 - Trend is Running");
    showStatus(w, STATUS_CONNECTING);
    EXPECT_STREQ(statusLineText(),
                 "Trying to connect to a Morva 47x using COM2 at 19200 baud with even parity");
    EXPECT_TRUE(screen->contains("using COM2 at 19200 baud")) << "redrawn at once";
    // 9 and -1 have no status text here, so the line must keep the one of STATUS_CONNECTING.
    showStatus(w, 9);
    showStatus(w, -1);
    EXPECT_STREQ(statusLineText(),
                 "Trying to connect to a Morva 47x using COM2 at 19200 baud with even parity");
    // A valid number after the two ignored ones shows that the line still takes a new text.
    showStatus(w, STATUS_PRINTING);
    EXPECT_STREQ(statusLineText(), "Printing...");
}

TEST_F(MainWindow, MenuStatesSwitchTheNineItems) {
    MAIN_WIN& w = mainWindow();
    using Op = void (*)(MAIN_WIN&);
    struct Case {
        Op op;
        const char* name;
        // Expected for 4, 12, 14, 17, 18, 20, 21, 22, 25, starting from all on.
        bool on[9];
    } cases[] = {
        {menuStateNoData, "no data", {1, 0, 0, 1, 1, 1, 1, 1, 0}},
        {enableSaveAndPrint, "save and print", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {menuStateTrendRunning, "trend running", {0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {menuStateTrendShown, "trend shown", {1, 1, 1, 1, 0, 1, 1, 1, 0}},
        {menuStatePictureShown, "picture shown", {1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {menuStateConfigShown, "config shown", {1, 1, 0, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        for (int n : menuItems) {
            // Everything is switched on before each case, so an item that the state function
            // leaves alone reads as 1 and no case depends on the one before it.
            setMenuItemEnabled(w, n, 1);
        }
        c.op(w);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(itemEnabled(w, menuItems[i]), c.on[i]) << c.name << ", item " << menuItems[i];
        }
    }
    // Here the second state is set on top of the first, with no reset between: the picture state
    // leaves Print on and the configuration state must turn it off.
    menuStatePictureShown(w);
    menuStateConfigShown(w);
    EXPECT_FALSE(itemEnabled(w, ITEM_PRINT));
    setMenuItemEnabled(w, 999, 0); // names no item: nothing happens
}

TEST_F(MainWindow, MessageWindowsFormatAndSoundTheirTones) {
    mainWindow();
    // Building the main window may have left entries in the log; without this they could be taken
    // for tones of the message.
    pc::clearPortLog();
    auto* error = new MessageWindow(MSG_NAME_TOO_LONG, nullptr, "ERROR_MSG");
    // The null argument puts nothing between the two blanks around the name's place, hence the
    // double blank.
    EXPECT_STREQ(fieldText(*error, FIELD_MESSAGE_TEXT), "The file name  is too long.");
    // Read before the window is added to the manager: the tones come from the constructor.
    EXPECT_EQ(tonesFromPortLog(), (std::vector<int>{200}));
    windowManager->addWindow(error);

    pc::clearPortLog();
    auto* info = new MessageWindow(MSG_CONFIG_SENT, "ignored", "INFO_MSG");
    EXPECT_STREQ(fieldText(*info, FIELD_MESSAGE_TEXT), "Configuration has been sent successfully.");
    EXPECT_EQ(tonesFromPortLog(), (std::vector<int>{850, 850}));
    windowManager->addWindow(info);

    pc::clearPortLog();
    // The lower-case name gets the two tones of 850 and not the single 200 of "ERROR_MSG". This
    // window is deleted without being added, so it is not among the three counted below.
    delete new MessageWindow(MSG_COMM_FAILED, nullptr, "error_msg");
    EXPECT_EQ(tonesFromPortLog(), (std::vector<int>{850, 850})) << "the name is compared exactly";

    // ESC closes the front message only.
    ASSERT_EQ(windowCount(), 3u);
    pushKeys(*screen, {key::ESC});
    pump();
    EXPECT_EQ(windowCount(), 2u);
    EXPECT_EQ(frontWindow(), error);
    pushKeys(*screen, {key::ESC});
    pump();
    EXPECT_EQ(frontWindow(), main);
}

TEST_F(MainWindow, QuestionDialogAnswers) {
    MAIN_WIN& w = mainWindow();
    struct Case {
        std::vector<int> keys;
        // Non-zero starts the dialog on No: ENTER alone then gives ANSWER_NO instead of
        // ANSWER_YES.
        std::int16_t preselectNo;
        // The buttons follow each other as Yes, No, Cancel. From Yes, one RIGHT and ENTER answers
        // No, and two answer Cancel.
        std::int16_t expected;
    } cases[] = {
        {{key::ENTER}, 0, ANSWER_YES},
        {{key::ENTER}, 1, ANSWER_NO},
        {{key::ESC}, 0, ANSWER_CANCEL},
        {{key::RIGHT, key::RIGHT, key::ENTER}, 0, ANSWER_CANCEL},
        {{key::RIGHT, key::ENTER}, 0, ANSWER_NO},
        {{key::ALT_F4}, 0, ANSWER_NONE}, // closed through the kit
    };
    for (const Case& c : cases) {
        // askYesNoCancel runs its own loop and returns with the answer, so the keys must be
        // waiting before it is called.
        for (int k : c.keys) {
            screen->pushKey(static_cast<std::uint16_t>(k));
        }
        pc::clearPortLog();
        EXPECT_EQ(w.askYesNoCancel("Trend", "Question?", c.preselectNo), c.expected);
        EXPECT_EQ(tonesFromPortLog(), (std::vector<int>{200}));
        EXPECT_EQ(windowCount(), 1u) << "the dialog is gone";
    }
}

TEST_F(MainWindow, AskSaveChangesOutcomes) {
    MAIN_WIN& w = mainWindow();
    // With 1 here there would be nothing to ask about, and the keys below would be left unread.
    w.savedFlag = 0;
    pushKeys(*screen, {key::ESC});
    EXPECT_EQ(w.askSaveChanges("Save As", "Save?"), 0);
    pushKeys(*screen, {key::RIGHT, key::ENTER});
    // No gives -1, which a caller can tell from the 0 of a cancel.
    EXPECT_EQ(w.askSaveChanges("Save As", "Save?"), -1);
    // Yes runs Save As in its own loop; cancelling its window leaves the data unsaved.
    // (Yes with a save that succeeds, giving 1, is among the Save As tests of dialogs/.)
    pushKeys(*screen, {key::ENTER, key::ESC});
    EXPECT_EQ(w.askSaveChanges("Save As", "Save?"), 0);
    EXPECT_EQ(windowCount(), 1u) << "the file selection window is closed";
    EXPECT_EQ(w.savedFlag, 0);
}

TEST_F(MainWindow, HelpContentsOpensOneWindowEachTime) {
    MAIN_WIN& w = mainWindow();
    w.handleEvent(KitEvent(CMD_HELP_CONTENTS));
    w.handleEvent(KitEvent(EV_HELP));
    // The command and EV_HELP each open a window of their own, even while a contents window is
    // already up: the main window and two more.
    EXPECT_EQ(windowCount(), 3u);
    w.handleEvent(KitEvent(10604));
    // The context is the command less 10598: 10604 gives 6, and 10606 gives the context 8 named in
    // the topics test.
    EXPECT_EQ(w.helpContext, 6);
    EXPECT_EQ(windowCount(), 4u);
    // A topic button of the contents window shows its help through HelpFunction.
    for (std::size_t i = 0; i < 2; ++i) { // the topic's help window and one contents window
        UIW_WINDOW* front = frontWindow();
        windowManager->removeWindow(front);
        // removeWindow leaves the window object alive, so it is deleted here.
        delete front;
    }
    ASSERT_EQ(windowCount(), 2u);
    // Clearing the log makes sure that the text found below was drawn after ENTER.
    screen->clearLog();
    pushKeys(*screen, {key::ENTER});
    pump();
    EXPECT_EQ(windowCount(), 3u);
    EXPECT_NE(screen->findText("Picture - Get picture asks"), nullptr);
}

// The help of every topic shows its last line, on the three screens.
class HelpTopics : public Workbench, public ::testing::WithParamInterface<int> {
protected:
    HelpTopics() {
        // Parameter 0 selects the text screen; 4 and 3 are graphics modes and are passed on as
        // they are.
        graphicsScreen = GetParam() != 0;
        graphicsMode = GetParam() == 0 ? 4 : GetParam();
    }
};

TEST_P(HelpTopics, EveryTopicScrollsToItsLastLine) {
    MAIN_WIN& w = mainWindow();
    for (int command : {10602, 10603, 10604, 10605, 10606, 10607, 10608, 10609}) {
        SCOPED_TRACE(command);
        w.handleEvent(KitEvent(command));
        UIW_WINDOW* box = frontWindow();
        // Stops here if no help window opened, since box is removed and deleted further down and
        // must not be the main window.
        ASSERT_NE(box, &w);
        UIW_TEXT* body = nullptr;
        for (auto* f : box->fields()) {
            // Keeps the first UIW_TEXT found; later fields do not replace it.
            body = body ? body : dynamic_cast<UIW_TEXT*>(f);
        }
        ASSERT_NE(body, nullptr);
        screen->clearLog();
        pushKeys(*screen, {key::END});
        pump();
        // The text's last line, drawn inside the text's region.
        std::vector<std::string> lines = body->wrappedLines();
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back();
        const kit::MemoryBackend::TextDraw* drawn = screen->findText(last);
        ASSERT_NE(drawn, nullptr) << last;
        EXPECT_LE(drawn->region.bottom, body->screen.bottom) << last;
        if (command == 10606) { // context 8, the communication settings
            const std::string lastWords =
                "The settings are kept in comm.cfg when the program ends.";
            // Compares the end of the unwrapped text, which is the same wherever the lines break.
            EXPECT_EQ(body->text.substr(body->text.size() - lastWords.size()), lastWords);
        }
        windowManager->removeWindow(box);
        delete box;
    }
}

// Help Contents is a dialog like the others: centred, below the menu bar, which
// stays in view, and ESC closes it wherever its focus is.
TEST_P(HelpTopics, ContentsOpenCentredBelowTheMenuBarAndEscClosesThem) {
    MAIN_WIN& w = mainWindow();
    const Region menu = w.menuBar()->screen;
    // The cast makes both elements int, so that the type of the list can be deduced.
    for (int command : {static_cast<int>(CMD_HELP_CONTENTS), EV_HELP}) {
        SCOPED_TRACE(command);
        w.handleEvent(KitEvent(command));
        pump();
        UIW_WINDOW* contents = frontWindow();
        ASSERT_NE(contents, &w);
        const Region r = contents->screen;
        // Right is the last column inside the window. On 80 columns, a window from 10 to 69 has 10
        // free on the left and 80 - 1 - 69 = 10 on the right; a difference of 1 allows for an odd
        // remainder.
        EXPECT_LE(std::abs(r.left - (display->displayWidth - 1 - r.right)), 1);
        EXPECT_LE(std::abs(r.top - (display->displayHeight - 1 - r.bottom)), 1);
        EXPECT_GT(r.top, menu.bottom) << "the menu bar stays in view";
        pushKeys(*screen, {key::DOWN, key::DOWN, key::ESC});
        pump();
        EXPECT_EQ(windowCount(), 1u) << "ESC closes it";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, HelpTopics, ::testing::Values(0, 4, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // These become part of the test names, which must be unique and made
                             // of letters, digits and underscores.
                             return i.param == 0   ? std::string("Text80x25")
                                    : i.param == 4 ? std::string("Graphics640x480")
                                                   : std::string("Graphics640x350");
                         });

TEST(OutOfMemory, EndsTheProgramWithExitCodeZero) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
    EXPECT_EXIT(outOfMemory(), ::testing::ExitedWithCode(0), "");
}

TEST_F(MainWindow, ClosingItQueuesExitBehindWaitingEvents) {
    MAIN_WIN& w = mainWindow();
    // Known contents, so that a rewrite of the settings on the way out would be noticed.
    drive->write("comm.cfg", "1\r\n9600\r\n2\r\n");
    w.savedFlag = 0;
    eventManager->putEvent(KitEvent(EV_CLOSE), Q_END); // the kit's close of the main window
    eventManager->putEvent(KitEvent(CMD_HELP_CONTENTS), Q_END);
    // One event is handled, the close. The queue then holds the help command followed by Exit.
    pump(1);
    EXPECT_EQ(windowCount(), 1u) << "still there: the exit function only queued Exit";
    // Exit comes after the help command and asks first; Esc answers Cancel.
    eventManager->putEvent(KitEvent(DEVICE_KEYBOARD, key::ESC), Q_END);
    pump();
    EXPECT_EQ(windowCount(), 2u) << "main window and help contents";
    EXPECT_EQ(drive->read("comm.cfg"), "1\r\n9600\r\n2\r\n") << "nothing written after Cancel";
    KitEvent next;
    EXPECT_NE(eventManager->getEvent(next, Q_NO_WAIT), 0) << "no EV_EXIT queued";
}
