// The setup selection dialogs and the setup commands: get, open, send.
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/connection.h"
#include "app/setup_commands.h"
#include "app/status_line.h"
#include "formats/config_record.h"
#include "kit/shown_text.h"
#include "meter/meter_link.h"
#include "views/config_dialogs.h"
#include "views/message_window.h"
#include "workbench.h"

using namespace apptest;
using namespace kit;
using namespace std::string_literals;

namespace {

UI_WINDOW_OBJECT* find(UI_WINDOW_OBJECT& w, int number) {
    return static_cast<UI_WINDOW_OBJECT*>(w.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
}

std::string fieldText(UI_WINDOW_OBJECT& w, int number) {
    UI_WINDOW_OBJECT* f = find(w, number);
    const char* t = f ? static_cast<const char*>(f->handleRequest(REQ_GET_TEXT)) : nullptr;
    return t ? t : "<none>";
}

std::string titleOf(UI_WINDOW_OBJECT& w) {
    const char* t = static_cast<const char*>(w.handleRequest(REQ_GET_TEXT));
    return t ? t : "";
}

// An item that cannot be found counts as not enabled.
bool itemEnabled(MAIN_WIN& w, int number) {
    UI_WINDOW_OBJECT* item = find(w, number);
    return item != nullptr && (item->woFlags & WOF_NON_SELECTABLE) == 0;
}

// Marks exactly the named radio buttons of a dialog.
void mark(UIW_WINDOW& dialog, std::initializer_list<const char*> names,
          std::initializer_list<const char*> all) {
    // Clears the whole group first, so a button marked by the dialog or by an earlier call does
    // not stay marked. The status bit is set directly, without a click, which lets a test mark two
    // buttons at once or none.
    for (const char* n : all) {
        auto* b = static_cast<UI_WINDOW_OBJECT*>(
            dialog.handleRequest(REQ_FIND_BY_NAME, const_cast<char*>(n)));
        // ASSERT_NE leaves only this function, not the test that called it, and it needs a
        // function that returns void.
        ASSERT_NE(b, nullptr) << n;
        b->woStatus &= ~WOS_SELECTED;
    }
    // These names are looked up without a null check, so each of them must also stand in the full
    // list, which was checked above.
    for (const char* n : names) {
        static_cast<UI_WINDOW_OBJECT*>(dialog.handleRequest(REQ_FIND_BY_NAME, const_cast<char*>(n)))
            ->woStatus |= WOS_SELECTED;
    }
}

// A button's place in this list is the number of the setup it stands for, 0 being the present one.
// The send list below starts at 1: there is no button for sending to 0.
const std::initializer_list<const char*> getButtons = {"CONFIG_0",   "G_CONFIG_1", "G_CONFIG_2",
                                                       "G_CONFIG_3", "G_CONFIG_4", "G_CONFIG_5",
                                                       "G_CONFIG_6", "G_CONFIG_7"};
const std::initializer_list<const char*> sendButtons = {"S_CONFIG_1", "S_CONFIG_2", "S_CONFIG_3",
                                                        "S_CONFIG_4", "S_CONFIG_5", "S_CONFIG_6",
                                                        "S_CONFIG_7"};

// An owner that notes what the dialog tells it and the choice at that moment.
class Owner : public UIW_WINDOW {
public:
    Owner() : UIW_WINDOW(0, 0, 10, 10) {}
    // chosenSetup is read during the call, not afterwards, so the recorded value proves that the
    // dialog had set its choice before it told the owner.
    int handleEvent(const KitEvent& event) override {
        codes.push_back(event.type);
        if (getDialog) {
            choices.push_back(getDialog->chosenSetup);
        }
        if (sendDialog) {
            choices.push_back(sendDialog->chosenSetup);
        }
        return event.type;
    }
    std::vector<int> codes;
    std::vector<int> choices;
    GetConfigDialog* getDialog = nullptr;
    SendConfigDialog* sendDialog = nullptr;
};

} // namespace

class SetupDialogs : public Workbench {
protected:
    // Makes the main window although the tests here do not name it. The dialogs are local objects
    // that get their events directly and are not given to the window manager, so a close request
    // they queue stays there for closeQueued to find.
    void SetUp() override {
        Workbench::SetUp();
        mainWindow();
    }
    // Takes events out of the queue up to and including the first EV_CLOSE and drops the others on
    // the way. A second call therefore finds only a new request, and a false result leaves the
    // queue empty.
    bool closeQueued() {
        KitEvent e;
        while (eventManager->getEvent(e, Q_NO_WAIT) == 0) {
            if (e.type == EV_CLOSE) {
                return true;
            }
        }
        return false;
    }
    Owner owner;
};

TEST_F(SetupDialogs, EnterTakesTheFirstMarkedButton) {
    // With G_CONFIG_6 and G_CONFIG_2 both marked the answer is 2: the order of the buttons
    // decides, not the order of marking. No mark at all gives 0, the same as CONFIG_0.
    struct Case {
        std::initializer_list<const char*> marked;
        int choice;
    } cases[] = {
        {{"G_CONFIG_5"}, 5}, {{"CONFIG_0"}, 0}, {{}, 0}, {{"G_CONFIG_6", "G_CONFIG_2"}, 2},
        {{"G_CONFIG_7"}, 7},
    };
    for (const Case& c : cases) {
        GetConfigDialog dialog(&owner);
        EXPECT_EQ(dialog.openingCommand, 0);
        // The dialog reports to its owner with this code, so the owner sees the menu command that
        // opened it. It starts as 0 and has to be set by whoever makes the dialog.
        dialog.openingCommand = CMD_GET_CONFIG;
        owner.getDialog = &dialog;
        owner.codes.clear();
        owner.choices.clear();
        mark(dialog, c.marked, getButtons);
        EXPECT_EQ(dialog.handleEvent(KitEvent(DEVICE_KEYBOARD, key::ENTER)), GETCFG_ACCEPT);
        EXPECT_EQ(owner.codes, std::vector<int>{CMD_GET_CONFIG});
        EXPECT_EQ(owner.choices, std::vector<int>{c.choice});
        EXPECT_FALSE(closeQueued());
    }
    // The pointer refers to the last dialog of the loop, which no longer exists. Owner would read
    // through it at the next event it gets.
    owner.getDialog = nullptr;

    SendConfigDialog send(&owner);
    send.openingCommand = CMD_SEND_CONFIG;
    owner.sendDialog = &send;
    owner.choices.clear();
    mark(send, {"S_CONFIG_1"}, sendButtons);
    EXPECT_EQ(send.handleEvent(KitEvent(SENDCFG_ACCEPT)), SENDCFG_ACCEPT); // the OK button
    // With nothing marked the send dialog still tells its owner, and the choice is 0, a number
    // none of its buttons stands for. Hence the recorded choices 1 and then 0.
    mark(send, {}, sendButtons);
    EXPECT_EQ(send.handleEvent(KitEvent(DEVICE_KEYBOARD, key::ENTER)), SENDCFG_ACCEPT);
    EXPECT_EQ(owner.choices, (std::vector<int>{1, 0}));
    owner.sendDialog = nullptr;
}

TEST_F(SetupDialogs, EscAndEnterOnCancelCloseWithoutTellingTheOwner) {
    GetConfigDialog get(&owner);
    get.openingCommand = CMD_GET_CONFIG;
    EXPECT_EQ(get.handleEvent(KitEvent(DEVICE_KEYBOARD, key::ESC)), GETCFG_CANCEL);
    EXPECT_TRUE(closeQueued());
    EXPECT_EQ(get.handleEvent(KitEvent(GETCFG_CANCEL)), GETCFG_CANCEL); // the Cancel button
    EXPECT_TRUE(closeQueued());

    SendConfigDialog send(&owner);
    send.openingCommand = CMD_SEND_CONFIG;
    send.setCurrent(find(send, CONFIG_DIALOG_CANCEL_BUTTON));
    // The return value is that of an accept even though Cancel has the focus. What shows the
    // cancel is the queued close and the owner that hears nothing.
    EXPECT_EQ(send.handleEvent(KitEvent(DEVICE_KEYBOARD, key::ENTER)), SENDCFG_ACCEPT);
    EXPECT_TRUE(closeQueued());
    EXPECT_EQ(send.handleEvent(KitEvent(DEVICE_KEYBOARD, key::ESC)), SENDCFG_CANCEL);
    EXPECT_TRUE(closeQueued());
    // Covers all four ways of cancelling above, as both dialogs share this owner and its list was
    // never cleared.
    EXPECT_TRUE(owner.codes.empty());
    // Other events are the window's.
    EXPECT_NE(send.handleEvent(KitEvent(EV_REDISPLAY)), SENDCFG_CANCEL);
    EXPECT_FALSE(closeQueued());
}

// The commands on a connected workstation.
class SetupCommands : public Workbench {
protected:
    void SetUp() override {
        Workbench::SetUp();
        // Set to 0 here and again in TearDown, so a scale taken over in one test cannot change the
        // thresholds shown in another.
        thresholdScale = 0.0f;
        MAIN_WIN& w = mainWindow();
        w.commSettings = {0, 9600, 0};
        startupConnect(w);
        ASSERT_EQ(w.connected, 1);
    }
    void TearDown() override {
        thresholdScale = 0.0f;
        Workbench::TearDown();
    }
    // Menu command, then the dialog's choice and ENTER, through the event queue.
    void choose(int command, const char* button, std::initializer_list<const char*> all) {
        // The command opens the dialog at once, so it can be marked directly as the front window.
        // ENTER then goes through the screen's key queue, and pump has it handled. On return the
        // command has run, and a message it raised is the front window.
        main->handleEvent(KitEvent(command));
        auto* dialog = frontWindow();
        ASSERT_NE(dialog, main);
        mark(*dialog, {button}, all);
        pushKeys(*screen, {key::ENTER});
        pump();
    }
    std::string messageText() {
        // When the main window is in front there is no message, and the fixed text says so in a
        // failed comparison.
        UIW_WINDOW* front = frontWindow();
        return front == main ? "<no message>" : fieldText(*front, FIELD_MESSAGE_TEXT);
    }
    // The block is binary and may hold zero bytes, so its length is given. A setup must be shown:
    // configRecord is used without a check.
    std::string shownBlock() {
        return std::string(reinterpret_cast<const char*>(main->configRecord->rawBlock.bytes),
                           CONFIG_BLOCK_SIZE);
    }
    // Number 0 is the present setup and 1 to 7 are the stored ones, the same numbers as in the
    // dialogs.
    std::string meterSetup(int n) {
        return std::string(reinterpret_cast<const char*>(meter->simulator().setup(n).data()),
                           CONFIG_BLOCK_SIZE);
    }
};

TEST_F(SetupCommands, GettingThePresentSetupShowsItDecoded) {
    MAIN_WIN& w = *main;
    choose(CMD_GET_CONFIG, "CONFIG_0", getButtons);
    EXPECT_EQ(windowCount(), 1u); // the dialog is gone
    ASSERT_NE(w.configRecord, nullptr);
    ASSERT_TRUE(w.hasChild(w.configWindow));
    EXPECT_EQ(shownBlock(), meterSetup(0));
    EXPECT_EQ(titleOf(*w.configWindow), "Present Configuration");
    EXPECT_EQ(fieldText(*w.configWindow, 80), "Function: OFF");
    EXPECT_EQ(fieldText(*w.configWindow, 47), "Primary Reading: Hz");
    // The simulator's range 2 (30V AC), thresholds 160 and 96, scale 1.0.
    EXPECT_EQ(fieldText(*w.configWindow, 61), "Function Range: 30V AC");
    EXPECT_EQ(fieldText(*w.configWindow, 75), "Positive Threshold: 3200.00V");
    EXPECT_EQ(fieldText(*w.configWindow, 76), "Negative Threshold: -3200.00V");
    // A setup read from the meter counts as unsaved, in contrast to one opened from a file.
    EXPECT_EQ(w.savedFlag, 0);
    EXPECT_TRUE(itemEnabled(w, ITEM_SEND_CONFIG));
    EXPECT_TRUE(itemEnabled(w, ITEM_SAVE_AS));
    EXPECT_STREQ(statusLineText(), "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped");
    EXPECT_EQ(titleOf(w), "Quillon 470 - (Untitled)");

    // A stored setup: its name in the title, in font 3.
    w.savedFlag = 1;
    choose(CMD_GET_CONFIG, "G_CONFIG_2", getButtons);
    EXPECT_EQ(shownBlock(), meterSetup(2));
    EXPECT_EQ(titleOf(*w.configWindow), "Configuration 2 - MEMORY 2");
    EXPECT_EQ(find(*w.configWindow, NUMID_TITLE)->font, 3);
    EXPECT_NE(find(*w.configWindow, NUMID_TITLE)->woFlags & WOF_CODE_PAGE_437, 0u);
}

TEST_F(SetupCommands, AStoredSetupsNameIsShownAsItStands) {
    metersim::Config c = meterConfig(9600, 0);
    const char name[] = "R&D 3";
    // The name field is 20 bytes at offset 0x98. It is cleared first because only the five
    // characters are copied, without a closing zero. The zeros left behind them end the name, and
    // nothing of the old one remains.
    std::fill_n(&c.setups[1][0x98], 20, std::uint8_t{0});
    std::copy(name, name + 5, &c.setups[1][0x98]);
    meter = std::make_unique<metersim::MemoryMeter>(c);
    ports = std::make_unique<serial::MemoryPortFactory>(meter.get());
    serial::setPortFactory(ports->factory());
    // SetUp connected through the factory that has just been replaced, and connected is still 1,
    // so the command would not search for the meter again. The link is therefore reopened by hand.
    ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    choose(CMD_GET_CONFIG, "G_CONFIG_1", getButtons);
    ASSERT_TRUE(main->hasChild(main->configWindow));
    EXPECT_EQ(titleOf(*main->configWindow), "Configuration 1 - R&D 3");
    // On the cells: the name with its "&"; the labels keep the kit's marks, "&&" one "&".
    const std::string cells = screen->screenText();
    EXPECT_NE(cells.find("Configuration 1 - R&D 3"), std::string::npos) << cells;
    EXPECT_NE(cells.find("DC & AC rms: "), std::string::npos);
}

TEST_F(SetupCommands, AnEmptySetupShowsTheWindowAsDefinedAndCountsAsSaved) {
    MAIN_WIN& w = *main;
    // The empty memory still opens a window with its number and a default name, but the fields
    // show labels without values. There is nothing in it to save or send, hence savedFlag 1 and
    // the disabled menu item.
    choose(CMD_GET_CONFIG, "G_CONFIG_3", getButtons); // memories 3..7 hold nothing
    ASSERT_TRUE(w.hasChild(w.configWindow));
    EXPECT_EQ(fieldText(*w.configWindow, 80), "Function: ");
    EXPECT_EQ(titleOf(*w.configWindow), "Configuration 3 - MEMORY 3");
    EXPECT_EQ(w.savedFlag, 1);
    EXPECT_FALSE(itemEnabled(w, ITEM_SEND_CONFIG));
}

TEST_F(SetupCommands, ALinkFailureLeavesNoSetupAndTheMeterNotConnected) {
    MAIN_WIN& w = *main;
    metersim::Config silent = meterConfig(9600, 0);
    silent.silent = true;
    meter = std::make_unique<metersim::MemoryMeter>(silent);
    ports = std::make_unique<serial::MemoryPortFactory>(meter.get());
    serial::setPortFactory(ports->factory());
    // Opening the port succeeds even with a silent meter, so the failure happens in the command
    // itself, when no answer comes to its request.
    ASSERT_EQ(theMeterLink().openLink(0, 9600, 0, 1000, 4200), 0);
    choose(CMD_GET_CONFIG, "G_CONFIG_1", getButtons);
    EXPECT_EQ(w.configRecord, nullptr);
    EXPECT_FALSE(w.hasChild(w.configWindow));
    EXPECT_EQ(w.connected, 0);
    EXPECT_STREQ(statusLineText(), "No Communications Connection");
    EXPECT_EQ(messageText(), "Communication problems. Check communication settings and cable.");
}

TEST_F(SetupCommands, SendingStoresTheShownSetupAndChangesNothingElse) {
    MAIN_WIN& w = *main;
    // Nothing shown: the command does nothing.
    w.handleEvent(KitEvent(CMD_SEND_CONFIG));
    EXPECT_EQ(windowCount(), 1u);

    choose(CMD_GET_CONFIG, "G_CONFIG_1", getButtons);
    UIW_WINDOW* shown = w.configWindow;
    std::string block = shownBlock();
    // The port keeps everything written since it was opened. Remembering the length first lets the
    // check below see the bytes of this send alone: the command, then the raw block, and nothing
    // after it.
    std::size_t sentBefore = ports->last()->written().size();
    choose(CMD_SEND_CONFIG, "S_CONFIG_4", sendButtons);
    EXPECT_EQ(messageText(), "Configuration has been sent successfully.");
    EXPECT_EQ(meterSetup(4), block);
    EXPECT_EQ(ports->last()->written().substr(sentBefore), "PM 4\r" + block);
    // The same pointer as before shows that sending did not close and rebuild the window.
    EXPECT_EQ(w.configWindow, shown);
    EXPECT_EQ(titleOf(*shown), "Configuration 1 - MEMORY 1");
    EXPECT_EQ(w.savedFlag, 0); // no unsaved-data question was asked either
    EXPECT_STREQ(statusLineText(), "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped");
}

TEST_F(SetupCommands, AFailedSendKeepsTheMeterConnected) {
    MAIN_WIN& w = *main;
    choose(CMD_GET_CONFIG, "CONFIG_0", getButtons);
    // No button marked: memory 0, which the meter refuses.
    w.handleEvent(KitEvent(CMD_SEND_CONFIG));
    // choose marks a button, so the dialog is worked by hand here to leave them all clear.
    mark(*frontWindow(), {}, sendButtons);
    pushKeys(*screen, {key::ENTER});
    pump();
    EXPECT_EQ(messageText(), "Communication problems. Check communication settings and cable.");
    // A refused send leaves the link up, unlike a get that receives no answer, which sets
    // connected to 0.
    EXPECT_EQ(w.connected, 1);
    EXPECT_TRUE(w.hasChild(w.configWindow));
    EXPECT_STREQ(statusLineText(), "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped");
}

TEST_F(SetupCommands, ACancelledDialogChangesNothing) {
    MAIN_WIN& w = *main;
    w.handleEvent(KitEvent(CMD_GET_CONFIG));
    ASSERT_EQ(windowCount(), 2u);
    pushKeys(*screen, {key::ESC});
    pump();
    EXPECT_EQ(windowCount(), 1u);
    EXPECT_EQ(w.configRecord, nullptr);
    // The next command builds a new dialog.
    w.handleEvent(KitEvent(CMD_GET_CONFIG));
    // Two windows are the main window and one new dialog, so the cancelled one was really let go
    // and does not block the command.
    EXPECT_EQ(windowCount(), 2u);
}

TEST_F(SetupCommands, BothDialogsStayInFrontOfTheMainWindowUntilAnswered) {
    MAIN_WIN& w = *main;
    choose(CMD_GET_CONFIG, "G_CONFIG_1", getButtons);
    std::string shown = shownBlock();
    for (int command : {CMD_GET_CONFIG, CMD_SEND_CONFIG}) {
        SCOPED_TRACE(command);
        w.handleEvent(KitEvent(command));
        UIW_WINDOW* dialog = frontWindow();
        ASSERT_NE(dialog, &w);
        // Presses on the main window beside the dialog: its left edge and its status line.
        for (auto [column, line] :
             {std::pair{w.screen.left + 1, dialog->screen.top + 1},
              std::pair{w.statusLine->screen.left + 1, w.statusLine->screen.top}}) {
            // A press and its release at a point outside the dialog. Were the main window to take
            // them, it would come to the front and cover the dialog.
            screen->pushPointer(column, line, 1);
            screen->pushPointer(column, line, 0);
            pump();
            EXPECT_EQ(frontWindow(), dialog);
        }
        EXPECT_EQ(windowCount(), 2u);
        pushKeys(*screen, {key::ESC});
        pump();
        EXPECT_EQ(windowCount(), 1u);
    }
    EXPECT_EQ(shownBlock(), shown);
    EXPECT_EQ(titleOf(*w.configWindow), "Configuration 1 - MEMORY 1");
}

TEST_F(SetupCommands, OpeningASetupFileShowsItUnderItsName) {
    MAIN_WIN& w = *main;
    // The s suffix makes these std::string literals, which keep the zero bytes inside them. The
    // identity is 23 bytes and the section header 12, with the length 0xB0 = 176 of the block that
    // follows.
    std::string identity = "MORVA_TYPE\0\x00\x00\x01\x00\x00\x00\x17\x00\x00\x00\x01\x00"s;
    std::string header = "\x02\x00\x01\x00\x00\x00\xB0\x00\x00\x00\x00\x00"s;
    std::string block = meterSetup(1);
    block[0xAD] = 0; // not valid: shown all the same
    block[0xAC] = 0;
    drive->write("bench.47c", identity + header + block);
    std::strcpy(w.dataFilePath, "C:\\BENCH.47C");
    std::strcpy(w.dataFileName, "bench.47c");
    w.handleEvent(KitEvent(DO_OPEN_CONFIG));
    ASSERT_TRUE(w.hasChild(w.configWindow));
    EXPECT_STREQ(w.dataFileName, "BENCH.47C");
    EXPECT_EQ(titleOf(w), "Quillon 470 - BENCH.47C");
    // The gap after "Configuration" is where the memory number stands for a setup from the meter;
    // a file has none. The name comes from the block itself.
    EXPECT_EQ(titleOf(*w.configWindow), "Configuration  - MEMORY 1");
    EXPECT_TRUE(itemEnabled(w, ITEM_SEND_CONFIG));
    EXPECT_EQ(w.savedFlag, 1);

    // Not a setup file: the read error with the name, and no setup window.
    drive->write("pic.47c", identity + "\x01"s + header.substr(1) + block);
    std::strcpy(w.dataFilePath, "C:\\PIC.47C");
    std::strcpy(w.dataFileName, "pic.47c");
    w.handleEvent(KitEvent(DO_OPEN_CONFIG));
    EXPECT_FALSE(w.hasChild(w.configWindow));
    EXPECT_EQ(w.configRecord, nullptr);
    // The message has the name as it was entered. Only a successful open turns it into upper case.
    EXPECT_EQ(messageText(), "Read error encountered while trying to read file pic.47c.");
    EXPECT_FALSE(itemEnabled(w, ITEM_SEND_CONFIG));
}

// The setup window on each screen: all 40 fields, apart, inside the window and above
// the status line.
class SetupWindowLayout : public SetupCommands, public ::testing::WithParamInterface<int> {
protected:
    // The parameter serves as the graphics mode, and 0 stands for the text screen. GoogleTest sets
    // it before the fixture is constructed, so it can be read here, ahead of SetUp.
    SetupWindowLayout() {
        graphicsScreen = GetParam() != 0;
        graphicsMode = GetParam();
    }
};

TEST_P(SetupWindowLayout, EveryFieldShowsWhole) {
    MAIN_WIN& w = *main;
    choose(CMD_GET_CONFIG, "CONFIG_0", getButtons);
    ASSERT_TRUE(w.hasChild(w.configWindow));
    // The field numbers have gaps, such as 32 and 52, so they are written out instead of counted
    // through.
    const int ids[] = {31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                       46, 47, 48, 49, 50, 51, 53, 54, 55, 56, 57, 58, 59, 60,
                       61, 63, 64, 66, 67, 70, 71, 72, 73, 75, 76, 80};
    const Region window = w.configWindow->screen;
    const int statusTop = w.statusLine->screen.top;
    std::vector<Region> placed;
    for (int id : ids) {
        UI_WINDOW_OBJECT* f = find(*w.configWindow, id);
        ASSERT_NE(f, nullptr) << id;
        const Region r = f->screen;
        EXPECT_FALSE(r.empty()) << id;
        EXPECT_TRUE(window.contains(r.left, r.top) && window.contains(r.right, r.bottom)) << id;
        EXPECT_LT(r.bottom, statusTop) << id;
        // Each field is compared with those placed before it, which covers each pair once: 40 * 39
        // / 2 = 780 comparisons.
        for (const Region& other : placed) {
            EXPECT_TRUE(r.intersect(other).empty()) << id;
        }
        placed.push_back(r);
        if (!graphicsScreen) { // a cell per character: the simulator's texts fit
            EXPECT_LE(static_cast<int>(fieldText(*w.configWindow, id).size()) -
                          (id == 50 ? 1 : 0), // "&&" shows one "&"
                      r.width())
                << fieldText(*w.configWindow, id);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SetupWindowLayout, ::testing::Values(0, 4, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // GoogleTest builds the test names from these, so they must differ
                             // from each other and hold only letters, digits and underscores.
                             return i.param == 0   ? std::string("Text80x25")
                                    : i.param == 4 ? std::string("Graphics640x480")
                                                   : std::string("Graphics640x350");
                         });

// The present setup's texts as the setup window draws them on a 640 by 480 screen:
// kept in data/, where the graphics end-to-end test looks for each character's ink
// in the real window's screenshot.
class SetupWindowPicture : public SetupCommands {
protected:
    SetupWindowPicture() { graphicsScreen = true; }
};

TEST_F(SetupWindowPicture, TheTextsOfThePresentSetupAreAsKept) {
    MAIN_WIN& w = *main;
    choose(CMD_GET_CONFIG, "CONFIG_0", getButtons);
    ASSERT_TRUE(w.hasChild(w.configWindow));
    // The log is emptied just before one full redraw, so the listing holds a single drawing of the
    // window and nothing left from the dialog or earlier updates. The order of the entries is the
    // order of drawing.
    screen->clearLog();
    windowManager->redrawAll();
    const Region window = w.configWindow->screen;
    UI_WINDOW_OBJECT* title = find(*w.configWindow, NUMID_TITLE);
    ASSERT_NE(title, nullptr);
    std::ostringstream listing;
    listing << "# left top bottom colour text: the fixed font's texts of the setup window\n";
    int values = 0;
    for (const auto& t : screen->textLog()) {
        const Region& r = t.region;
        // Keeps texts in font 0 that lie wholly inside the setup window and do not touch its
        // title. This leaves out the menu, the status line and the title's own font.
        if (t.style.font != 0 || !window.contains(r.left, r.top) ||
            !window.contains(r.right, r.bottom) || !r.intersect(title->screen).empty()) {
            continue;
        }
        // Gives the characters as they appear, with hot-key marks resolved, at 8 dots for each,
        // the width of the fixed font.
        ShownText shown = layoutText(t.text, t.style.hotKeys, [](std::uint8_t) { return 8; });
        std::string chars;
        for (const ShownChar& c : shown.chars) {
            chars += static_cast<char>(c.code);
        }
        // Removes trailing blanks. For a text of blanks alone the search gives npos, and npos + 1
        // wraps to 0, so the whole string is erased and the entry is skipped below.
        chars.erase(chars.find_last_not_of(' ') + 1);
        if (chars.empty()) {
            continue;
        }
        // Counts texts that have something after their label. "Function: OFF" counts; "Function: "
        // has lost its blank above, no longer contains ": " and does not. back() needs the check
        // for an empty string just before.
        values += chars.find(": ") != std::string::npos && chars.back() != ':';
        // The left edge is computed from the alignment, because a centred or right-aligned text
        // starts further in than its region does. The colour is cut to its low four bits, 0 to 15.
        listing << shown.left(r, t.style.align) << ' ' << r.top << ' ' << r.bottom << ' '
                << int(t.palette.colorForeground & 0x0F) << ' ' << chars << '\n';
    }
    EXPECT_GE(values, 40) << "every field with its value";
    // If the kept file cannot be opened, kept stays empty and the comparison fails. The failure
    // prints the present listing in full.
    std::ifstream in(std::string(QL470_TEST_DATA_DIR) + "/setup-window-640x480.txt",
                     std::ios::binary);
    std::ostringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(listing.str(), kept.str()) << "drawn now:\n" << listing.str();
}
