// The window manager's closes and routing, storage errors, help, error window, tone.

#include "kit_fixture.h"
#include "pc/ports.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace kit;
using kittest::KitTest;
using kittest::RecordingWindow;

namespace {

int gDeleted = 0;
// Counts destructions, which tells a window that was deleted from one that was only removed from
// the manager.
struct Counted : UIW_WINDOW {
    using UIW_WINDOW::UIW_WINDOW;
    ~Counted() override { ++gDeleted; }
};

int gExitCalls = 0;
// Set by each case before the close, so one function can stand for both a refusal (-7) and a
// consent (EV_EXIT).
int gExitResult = 0;
int exitFunction(Display*, EventManager*, WindowManager*) {
    ++gExitCalls;
    return gExitResult;
}

// A plain window is removed and deleted by its close, and KEEP is removed but left to its caller.
// The main window stays in either case: the close is answered with the exit function's result, or
// with EV_EXIT where there is no such function.
TEST_F(KitTest, CloseOfPlainNoDestroyAndMainWindows) {
    struct Case {
        const char* window;
        bool main;
        ExitFunction exit;
        int exitResult;
        int expected;
        bool stays, deleted;
        int exitCalls;
    } cases[] = {
        {"PLAIN", false, nullptr, 0, EV_CLOSE, false, true, 0},
        {"KEEP", false, nullptr, 0, EV_CLOSE, false, false, 0},
        {"MAIN", true, exitFunction, -7, -7, true, false, 1},
        {"MAIN", true, exitFunction, EV_EXIT, EV_EXIT, true, false, 1},
        {"MAIN", true, nullptr, 0, EV_EXIT, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.exit ? " with exit function" : ""));
        gDeleted = gExitCalls = 0;
        gExitResult = c.exitResult;
        windows->exitFunction = c.exit;
        // Every round has a fresh main window. In the rows for MAIN it is also the window being
        // closed, so w and base are then the same object.
        auto* base = new Counted("MAIN");
        windows->addWindow(base);
        windows->mainScreenId = base->screenId;
        auto* w = c.main ? base : new Counted(c.window);
        if (!c.main)
            windows->addWindow(w);
        screen->pushKey(key::ESC); // a raw ESC closes nothing
        EXPECT_NE(pump(), EV_CLOSE);
        events->putEvent(KitEvent(EV_CLOSE));
        EXPECT_EQ(pump(), c.expected);
        EXPECT_EQ(windows->contains(w), c.stays);
        EXPECT_EQ(gDeleted, c.deleted ? 1 : 0);
        EXPECT_EQ(gExitCalls, c.exitCalls);
        EXPECT_TRUE(windows->contains(base));
        // Only the KEEP row comes here: the manager has let go of the window without deleting it,
        // so it belongs to the test again.
        if (!c.stays && !c.deleted)
            delete w;
        // Taken out before it is deleted, or the manager would keep a pointer to a dead window and
        // delete it again at the end of the session.
        windows->removeWindow(base);
        delete base;
    }
}

TEST_F(KitTest, KitCloseKeyClosesTheFrontWindowOnly) {
    RecordingWindow* main = showMain();
    auto* plain = new UIW_WINDOW("PLAIN");
    windows->addWindow(plain);
    key(key::ALT_F4);
    EXPECT_FALSE(windows->contains(plain));
    EXPECT_TRUE(windows->contains(main));
    EXPECT_EQ(windows->front(), main);
    // A button whose code is EV_CLOSE closes its window through the queue.
    auto* again = new UIW_WINDOW("PLAIN");
    windows->addWindow(again);
    // Read while the window still exists. The close deletes it, and its address alone could later
    // belong to another object, so the check below passes the serial as well.
    std::uint64_t serial = again->serial;
    key(key::TAB);
    // ENTER only makes the button queue its code. The pump() inside key() then takes that code
    // too, so the window is already gone when key() returns.
    key(key::ENTER);
    EXPECT_FALSE(windows->contains(again, serial));
}

TEST_F(KitTest, UnhandledEventGoesToTheMainWindow) {
    RecordingWindow* main = showMain();
    windows->addWindow(new UIW_WINDOW("PLAIN"));
    // PLAIN is in front and has no use for this code, so the manager offers it to the window named
    // by mainScreenId, which records it.
    events->putEvent(KitEvent(10202));
    pump();
    EXPECT_EQ(main->codes, std::vector<int>{10202});
    // Raw input the front window does not take stays there.
    key('q');
    EXPECT_EQ(main->codes, std::vector<int>{10202});
    // The manager hands EV_EXIT back as its own answer, which lets an event loop see that it has
    // to end.
    EXPECT_EQ(windows->handleEvent(KitEvent(EV_EXIT)), EV_EXIT);
}

TEST_F(KitTest, NoWindowAndMembership) {
    // No window has been added yet, so there is nobody to take the event and the answer says so.
    EXPECT_EQ(windows->handleEvent(KitEvent(10001)), EV_NO_WINDOW);
    auto* w = new UIW_WINDOW("PLAIN");
    std::uint64_t serial = w->serial;
    windows->addWindow(w);
    EXPECT_TRUE(windows->contains(w, serial));
    EXPECT_FALSE(windows->contains(w, serial + 1000)); // another object at the same address
    int id = w->screenId;
    // Removing does not delete: w is still used below, with its screenId cleared to 0. Adding it
    // again gives a higher id than before, so an id kept from the first time does not match it.
    // The manager then holds the window and deletes it with the session.
    windows->removeWindow(w);
    EXPECT_EQ(w->screenId, 0);
    windows->addWindow(w);
    EXPECT_GT(w->screenId, id); // the next screenId
}

TEST_F(KitTest, CenterWindowAndMainWindowCaption) {
    RecordingWindow* main = showMain();
    auto* w = new UIW_WINDOW("PLAIN");
    // PLAIN is 30 columns by 8 rows. On the 80 by 25 screen that gives left 50 / 2 = 25 and top 17
    // / 2 = 8, the half row being dropped. The window can be centred before it is added.
    windows->centerWindow(w);
    EXPECT_EQ(w->relative.left, (80 - 30) / 2);
    EXPECT_EQ(w->relative.top, (25 - 8) / 2);
    windows->addWindow(w);
    // The request takes a pointer to non-const data, hence the cast. The literal itself must not
    // be written to.
    main->handleRequest(REQ_SET_TEXT, const_cast<char*>("Main title"));
    pump();
    windows->handleEvent(KitEvent(10001));
    // The caption follows the main window even though PLAIN is the one in front.
    EXPECT_EQ(screen->caption, "Main title");
}

int gHookCalls = 0;
void hook() {
    ++gHookCalls;
}

TEST_F(KitTest, ConstructionCallsTheHookOnce) {
    // The hook is static and so belongs to no single manager. It is set after the fixture has
    // built its own manager, which leaves only the one below to be counted.
    WindowManager::setConstructionHook(hook);
    gHookCalls = 0;
    {
        WindowManager second(display, events);
        EXPECT_EQ(gHookCalls, 1);
    }
    // Cleared so that managers built by later tests do not call it.
    WindowManager::setConstructionHook(nullptr);
    // Makes the fixture's manager the kit's current one again after the second has gone, and ties
    // the display's redraw callback to it.
    setWindowManager(windows);
    // Copies the member into w, so the callback holds the manager's pointer and not the fixture's
    // this.
    display->afterDraw = [w = windows](int id, const Region& r) { w->redrawAbove(id, r); };
}

TEST_F(KitTest, DeletingTheManagerDeletesItsWindows) {
    gDeleted = 0;
    windows->addWindow(new Counted("PLAIN"));
    // A close would leave KEEP to its caller, but a window still held when the manager goes is
    // deleted like any other, hence the count of 2.
    windows->addWindow(new Counted("KEEP"));
    // The fixture's destructor calls end() once more, which is allowed: a second call finds
    // nothing left to take down.
    session.end(); // the window manager among the rest
    EXPECT_EQ(gDeleted, 2);
    EXPECT_EQ(windowManager(), nullptr);
}

TEST_F(KitTest, MalformedDataFilesSayWhatAndWhere) {
    UI_STORAGE bad(kittest::dataPath("bad_json.dat").c_str(), 1);
    // A constructor cannot return a failure, so a bad file shows up as a nonzero storageError,
    // with the file's name and, for broken JSON, the line in errorText().
    EXPECT_NE(bad.storageError, 0);
    EXPECT_NE(bad.errorText().find("bad_json.dat"), std::string::npos) << bad.errorText();
    EXPECT_NE(bad.errorText().find("line 3"), std::string::npos) << bad.errorText();
    UI_STORAGE missing("no_such_file.dat", 1);
    EXPECT_NE(missing.storageError, 0);
    EXPECT_NE(missing.errorText().find("no_such_file.dat"), std::string::npos);

    // The expected parts are looked for one at a time, so neither their order nor the words
    // between them matter. A message about an object gives its place in the list, counted from 0,
    // along with its number where the case has one.
    struct Case {
        const char* name;
        const char* expected[3];
    } cases[] = {
        {"REGION", {"window REGION", "objects[0] (number 7)", "\"region\" must be 4 numbers"}},
        {"CLASS", {"window CLASS", "objects[0] (number 3)", "unknown class \"UIW_SPINNER\""}},
        {"USER", {"window USER", "objects[0] (B)", "unknown user function \"noSuchFunction\""}},
        {"TYPE", {"objects[0] (number 2)", "\"text\" must be a text", "bad_objects.dat"}},
        {"NOTLIST", {"window NOTLIST", "\"objects\" must be a list", "bad_objects.dat"}},
        {"ABSENT", {"no window \"ABSENT\"", "bad_objects.dat", ""}},
        {"LATIN1",
         {"window LATIN1", "objects[0] (number 2)",
          "\"text\" has U+03A9, which is not in ISO 8859-1"}},
        {"CP437",
         {"bad_objects.dat: window CP437", "\"title\" has U+00AE, which is not in code page 437",
          ""}},
    };
    std::string file = kittest::dataPath("bad_objects.dat");
    for (const Case& c : cases) {
        // The part before the tilde is the data file, the part after it the window to load from
        // that file.
        UIW_WINDOW w((file + "~" + c.name).c_str());
        for (const char* part : c.expected)
            EXPECT_NE(w.loadError().find(part), std::string::npos)
                << c.name << ": " << w.loadError();
    }
    // A window of a broken file is empty, not a crash.
    UIW_WINDOW broken((kittest::dataPath("bad_json.dat") + "~MAIN").c_str());
    EXPECT_TRUE(broken.fields().empty());
    EXPECT_NE(broken.loadError().find("bad_json.dat"), std::string::npos);
}

TEST_F(KitTest, ObjectTableDecidesTheClasses) {
    // Adds nothing to its base. It only gives dynamic_cast a way to tell which row of the table
    // built a list.
    struct Mine : UIW_VT_LIST {
        using UIW_VT_LIST::UIW_VT_LIST;
    };
    auto rows = kitObjectTable();
    // A row holds the class id, the function that builds the object and the class name. The id
    // 3503 is the classId that object 5 of CLASSES asks for, while object 6 has none and so gets
    // the kit's row for the same class name.
    rows.push_back({3503,
                    [](const char* n, UI_STORAGE* f, StorageObject* o) -> UI_WINDOW_OBJECT* {
                        return new Mine(n, f, o);
                    },
                    "UIW_VT_LIST"});
    setObjectTable(rows);
    // Built through the table: a program's class by its id, the kit's own without one.
    {
        // Loaded on the stack and never added to the manager, which deletes the windows it holds.
        // The window dies at the end of the block, before the table changes.
        UIW_WINDOW classes("CLASSES");
        EXPECT_EQ(classes.loadError(), "");
        EXPECT_NE(dynamic_cast<Mine*>(find(&classes, 5)), nullptr) << "classId 3503: the program's";
        EXPECT_NE(find(&classes, 51), nullptr) << "with its items";
        EXPECT_EQ(dynamic_cast<Mine*>(find(&classes, 6)), nullptr) << "no classId: the kit's own";
        EXPECT_NE(dynamic_cast<UIW_VT_LIST*>(find(&classes, 6)), nullptr);
        UIW_WINDOW mainWin("MAIN");
        EXPECT_EQ(dynamic_cast<Mine*>(find(&mainWin, 5)), nullptr);
    }
    setObjectTable(kitObjectTable()); // without the program's row its id is unknown
    {
        UIW_WINDOW classes("CLASSES");
        EXPECT_NE(classes.loadError().find("is not in the program's object table"),
                  std::string::npos);
    }
    // With a row for buttons alone, the other classes in MAIN cannot be built and the load reports
    // it: the table decides even for the kit's own classes.
    setObjectTable({{ID_BUTTON, rows[1].create, "UIW_BUTTON"}});
    UIW_WINDOW limited("MAIN");
    EXPECT_NE(limited.loadError().find("is not in the program's object table"), std::string::npos);
    // The fixture does not reset the object table, so the test puts the kit's rows back for those
    // that follow.
    setObjectTable(kitObjectTable());
}

TEST_F(KitTest, HelpWindowShowsTheContextsTitleAndText) {
    UI_HELP_SYSTEM help("test.dat", windows, 18);
    // Constructing the help system is enough to enter it in the kit's slot.
    EXPECT_EQ(helpSystem(), &help);
    help.showHelpContext(windows, 5);
    ASSERT_NE(windows->front(), nullptr);
    EXPECT_TRUE(screen->contains("Trend help"));
    EXPECT_TRUE(screen->contains("About trends"));
    key(key::ESC);
    EXPECT_EQ(windows->front(), nullptr);
    help.showHelpContext(windows, 77); // no such context: the default one
    EXPECT_TRUE(screen->contains("General help"));
    EXPECT_TRUE(screen->contains("Second line"));
    // On text a blank column stands between the text and its scroll bar.
    const UIW_TEXT* body = nullptr;
    const UIW_SCROLL_BAR* bar = nullptr;
    // Keeps the first text and the first scroll bar among the fields. Either pointer stays null if
    // there is none, which the two assertions catch before the pointers are used.
    for (auto* o : windows->front()->fields()) {
        body = body ? body : dynamic_cast<const UIW_TEXT*>(o);
        bar = bar ? bar : dynamic_cast<const UIW_SCROLL_BAR*>(o);
    }
    ASSERT_NE(body, nullptr);
    ASSERT_NE(bar, nullptr);
    // The right edge is the last column the text occupies. With the text ending in column 50,
    // column 51 is blank and the bar starts in column 52.
    EXPECT_EQ(body->screen.right + 2, bar->screen.left);
}

TEST_F(KitTest, EscChoosesTheWindowsCancelButton) {
    struct Case {
        const char* what;
        unsigned cancelFlags;
        unsigned cancelWoFlags;
        std::vector<int> codes;
    } cases[] = {
        {"its cancel button", BTF_CANCEL, WOF_NO_FLAGS, {10002}},
        {"a button not marked cancel", BTF_NO_FLAGS, WOF_NO_FLAGS, {}},
        {"an unavailable cancel button", BTF_CANCEL, WOF_NON_SELECTABLE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* w = new RecordingWindow(5, 5, 40, 6);
        // The field comes first and has the focus when ESC arrives. Its text is checked afterwards
        // to show that ESC did not edit it.
        auto* field = new UIW_STRING(1, 1, 20, "abc");
        w->addObject(field);
        // Has a code of its own, so choosing the wrong button would appear as 10001 in the
        // window's codes.
        w->addObject(new UIW_BUTTON(1, 3, 10, "OK", BTF_NO_FLAGS, WOF_NO_FLAGS, nullptr, 10001));
        w->addObject(
            new UIW_BUTTON(15, 3, 10, "Cancel", c.cancelFlags, c.cancelWoFlags, nullptr, 10002));
        windows->addWindow(w);
        key(key::ESC); // in the field, which leaves ESC to its window
        // The code is already recorded here: the cancel button queues it, and the pump() inside
        // key() brings it back to the window.
        EXPECT_EQ(w->codes, c.codes);
        EXPECT_EQ(field->text, "abc");
        windows->removeWindow(w);
        delete w;
    }
}

TEST_F(KitTest, DataFileTextsAreEightBit) {
    UIW_WINDOW w("TEXTS");
    EXPECT_EQ(w.loadError(), "");
    // The micro sign is byte B5 in ISO 8859-1 and E6 in code page 437, so the mark in the data
    // file decides which byte the loader stores. A hex escape runs on over every hex digit after
    // it; V and s are none, so the escapes end where they should.
    EXPECT_EQ(find<UIW_PROMPT>(&w, 2)->text, "10 \xB5V");
    EXPECT_EQ(find<UIW_PROMPT>(&w, 3)->text, "1 \xEA 1 \xE6s"); // marked as code page 437
    std::string title, text;
    ASSERT_TRUE(storage->helpText(5, title, text));
    EXPECT_EQ(text, "About trends in \xB5V");
}

TEST_F(KitTest, ErrorWindowIsModalAndBeeps) {
    UI_ERROR_SYSTEM errors;
    RecordingWindow* main = showMain();
    // Empties the port log, so whatever is in it after the report was written by the beep.
    pc::resetPorts();
    // Input for the window behind it (a press on its menu, F10), then OK, then a key
    // that must still be waiting when the report returns.
    const UI_WINDOW_OBJECT* menu = main->menuBar()->fields()[0];
    int x = (menu->screen.left + menu->screen.right) / 2;
    int y = (menu->screen.top + menu->screen.bottom) / 2;
    // All input is scripted beforehand because reportError() runs its own event loop and comes
    // back only after the window has closed.
    screen->pushPointer(x, y, 1);
    screen->pushPointer(x, y, 0);
    screen->pushKey(key::F10);
    screen->pushKey(key::ENTER); // OK
    screen->pushKey(key::END);
    errors.reportError(windows, 0, "ERROR: Unable to open or find the file \"%s\".",
                       "ql470dos.dat");
    EXPECT_TRUE(screen->contains("ERROR: Unable to open or find the file \"ql470dos.dat\"."));
    EXPECT_EQ(windows->front(), main) << "closed by its OK button";
    EXPECT_FALSE(main->menuBar()->isOpen()) << "nothing reached the window behind it";
    EXPECT_TRUE(main->codes.empty());
    EXPECT_FALSE(pc::portLog().empty());
    KitEvent e;
    // END was scripted after the ENTER that closed the window. Finding it still there shows that
    // the loop took no further event once its window was gone.
    ASSERT_EQ(events->getEvent(e, Q_NO_WAIT), 0) << "returned as soon as it was closed";
    EXPECT_EQ(e.rawCode, key::END);
}

TEST_F(KitTest, ModalWindowStaysInFrontOfTheWindowsBeforeIt) {
    UI_HELP_SYSTEM help("test.dat", windows, 18);
    RecordingWindow* main = showMain();
    auto* ask = new UIW_WINDOW("ASK");
    EXPECT_EQ(ask->loadError(), "");
    EXPECT_NE(ask->woAdvancedFlags & WOAF_MODAL, 0u);
    windows->addWindow(ask);
    // A press on the main window's button (left of the dialog) and on its menu: nothing.
    click(find(main, 20));
    click(main->menuBar()->fields()[0]);
    EXPECT_EQ(windows->front(), ask);
    EXPECT_FALSE(main->menuBar()->isOpen());
    EXPECT_TRUE(main->codes.empty());
    // Shows that the presses were dropped and not merely kept for later.
    EXPECT_EQ(events->queued(), 0);
    // F1 shows the dialog's own help; that text may come forward and go back again.
    key(key::F1);
    UIW_WINDOW* text = windows->front();
    ASSERT_NE(text, ask);
    EXPECT_TRUE(screen->contains("Trend help"));
    screen->pushPointer(ask->screen.left + 1, ask->screen.top, 1); // its edge above the help
    screen->pushPointer(ask->screen.left + 1, ask->screen.top, 0);
    pump();
    EXPECT_EQ(windows->front(), ask);
    // A press just inside the lower right corner of the help text, where the dialog does not cover
    // it, brings the text forward again.
    screen->pushPointer(text->screen.right - 1, text->screen.bottom - 1, 1);
    screen->pushPointer(text->screen.right - 1, text->screen.bottom - 1, 0);
    pump();
    EXPECT_EQ(windows->front(), text);
    // The dialog still blocks the main window while its help text is the one in front.
    click(find(main, 20));
    EXPECT_EQ(windows->front(), text);
    EXPECT_TRUE(main->codes.empty());
    // Once the dialog is gone the main window comes forward again.
    key(key::ESC);
    // ESC has closed only the help text. The dialog has to leave the manager before it is deleted,
    // and only then does the main window take presses again.
    windows->removeWindow(ask);
    delete ask;
    click(find(main, 20));
    EXPECT_EQ(main->codes, std::vector<int>{10511});
}

// The modal loop's own answers: its map turns input into codes, an answer ends the
// loop as its result before any window sees it, and what is not an answer is
// served with its mapped code.
TEST_F(KitTest, ModalLoopAnswersThroughItsEventMap) {
    constexpr int YES = 12001, CANCEL = 12003, MAPPED = 10300;
    const EventMapRow map[] = {
        {ID_WINDOW_OBJECT, CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
        {ID_WINDOW_OBJECT, MAPPED, DEVICE_KEYBOARD, 'x', 0},
        {-1, 0, 0, 0, 0},
    };
    constexpr int answers[] = {YES, CANCEL};
    RecordingWindow* main = showMain();
    auto* ask = new RecordingWindow("PLAIN");
    const std::uint64_t serial = ask->serial;
    windows->addWindow(ask);
    // In the first case 'x' becomes 10300, which is no answer, so the window sees it; ESC becomes
    // 12003 and ends the loop, leaving the second 'x' in the input. In the second the queued 12001
    // is taken before the key, so the window sees nothing and one key remains. In the third both
    // keys are served, and the loop returns 0 when no input is left.
    struct Case {
        const char* what;
        std::vector<int> keys;
        int queued;
        int result;
        std::vector<int> seen;
        std::size_t left; // events still to come after the loop
    } cases[] = {
        {"a mapped key that is no answer, then ESC", {'x', key::ESC, 'x'}, 0, CANCEL, {MAPPED}, 1},
        {"a queued answer", {'x'}, YES, YES, {}, 1},
        {"no answer before the input ends", {'x', 'x'}, 0, 0, {MAPPED, MAPPED}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ask->codes.clear();
        if (c.queued != 0)
            events->putEvent(KitEvent(c.queued));
        for (int k : c.keys)
            screen->pushKey(static_cast<std::uint16_t>(k));
        EXPECT_EQ(windows->serveModal(ask, serial, {map, answers}), c.result);
        EXPECT_EQ(ask->codes, c.seen);
        // An answer ends the loop but does not close the window, which is why one window can serve
        // all the cases.
        EXPECT_TRUE(windows->contains(ask, serial));
        std::size_t left = 0;
        KitEvent e;
        // Counts what the loop left over and also empties the queue and the input for the next
        // case.
        while (events->getEvent(e, Q_NO_WAIT) == 0)
            ++left;
        EXPECT_EQ(left, c.left);
    }
    EXPECT_TRUE(main->codes.empty());
    // A window already gone is still served one event: its caller's loop takes at
    // least one.
    windows->removeWindow(ask);
    // With ask gone the main window gets 10301. The loop then finds its window missing and returns
    // EV_CLOSE, so 10302 is not served and the main window's codes hold the first event only.
    events->putEvent(KitEvent(10301));
    events->putEvent(KitEvent(10302));
    EXPECT_EQ(windows->serveModal(ask, serial, {map, answers}), EV_CLOSE);
    EXPECT_EQ(main->codes, std::vector<int>{10301});
    delete ask;
}

// EV_EXIT ends a modal loop and goes back to the head of the queue once, so the loop
// around it ends too and the main loop still gets it.
TEST_F(KitTest, ModalLoopsEndOnTheExitAndPassItOnOnce) {
    constexpr int ASK_INNER = 10400;
    // Opens a second modal loop from inside its own event handling, so the outer loop is still
    // waiting for this handler while the inner one runs.
    struct Outer : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        UIW_WINDOW* inner = nullptr;
        int innerResult = 0;
        int handleEvent(const KitEvent& e) override {
            if (e.type == ASK_INNER && inner != nullptr) {
                kit::windowManager()->addWindow(inner);
                innerResult = kit::windowManager()->serveModal(inner, inner->serial);
            }
            return RecordingWindow::handleEvent(e);
        }
    };
    showMain();
    auto* outer = new Outer("PLAIN");
    auto* inner = new RecordingWindow("PLAIN");
    outer->inner = inner;
    windows->addWindow(outer);
    // The outer loop takes 10400 and its window starts the inner loop. That one takes EV_EXIT,
    // puts it back at the head and returns; the outer window then records 10400. The outer loop
    // takes EV_EXIT in turn and puts it back the same way. Had it gone to the end of the queue,
    // the outer loop would have served 10401 first.
    for (int type : {ASK_INNER, EV_EXIT, 10401})
        events->putEvent(KitEvent(type));
    EXPECT_EQ(windows->serveModal(outer, outer->serial), EV_EXIT);
    EXPECT_EQ(outer->innerResult, EV_EXIT);
    EXPECT_TRUE(inner->codes.empty());
    EXPECT_EQ(outer->codes, std::vector<int>{ASK_INNER});
    std::vector<int> left;
    KitEvent e;
    while (events->getEvent(e, Q_NO_WAIT) == 0)
        left.push_back(e.type);
    // One EV_EXIT is left, not one for each loop, and it still stands ahead of the code queued
    // after it.
    EXPECT_EQ(left, (std::vector<int>{EV_EXIT, 10401}));
}

TEST_F(KitTest, WindowMarkedCodePage437DrawsItsTitleInIt) {
    auto* w = new UIW_WINDOW("SETUP437");
    EXPECT_EQ(w->loadError(), "");
    windows->addWindow(w);
    ASSERT_NE(w->title(), nullptr);
    EXPECT_EQ(w->title()->text, "QM 10 \xEA \xE6s");
    // The bytes do not say which code page they belong to, so the drawn text has to carry the
    // character set in its style.
    const auto* drawn = screen->findText("QM 10");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->style.charset, Charset::cp437);
    // A title set later (the setup's name) keeps it.
    w->handleRequest(REQ_SET_TEXT, const_cast<char*>("QM \xEA"));
    EXPECT_EQ(screen->findText("QM \xEA")->style.charset, Charset::cp437);
}

TEST_F(KitTest, LoaderRefusesWhatItCannotHold) {
    // The process id keeps test runs going on at the same time from writing into each other's
    // directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kit-malformed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Wraps the objects in a file with the single window W. The extra text lands among the
    // window's own keys and therefore starts with its own comma.
    auto window = [](const std::string& objects, const std::string& extra = "") {
        return "{ \"windows\": { \"W\": { \"region\": [0, 0, 20, 5]" + extra + ", \"objects\": [" +
               objects + "] } } }";
    };
    std::string deep = "{ \"class\": \"UIW_PROMPT\", \"text\": \"x\" }";
    // Each turn puts one more window around the prompt. At 5000 levels the file is far beyond the
    // 32 the loader accepts, so the loader must stop at its limit instead of following the nesting
    // down.
    for (int i = 0; i < 5000; ++i)
        deep = "{ \"class\": \"UIW_WINDOW\", \"objects\": [" + deep + "] }";
    // 1e300 is a valid JSON number and fits a double but no int, so it must be refused before it
    // is converted. 1e400 does not even fit a double and fails as the number is read. For a region
    // the bound is tighter than int: 2147483647, printed as 2.14748e+09, is refused although an
    // int can hold it.
    struct Case {
        const char* name;
        std::string file;
        const char* error; // in loadError()
    } cases[] = {
        {"nesting", window(deep), "nested more than 32 deep"},
        {"number", window("{ \"class\": \"UIW_BUTTON\", \"number\": 1e300 }"),
         "\"number\" is 1e+300"},
        {"help", window("", ", \"help\": 1e300"), "\"help\" is 1e+300"},
        {"font", window("{ \"class\": \"UIW_PROMPT\", \"font\": -1e300 }"), "\"font\" is -1e+300"},
        {"code", window("{ \"class\": \"UIW_BUTTON\", \"code\": 1e300 }"), "\"code\" is 1e+300"},
        {"classId", window("{ \"class\": \"UIW_BUTTON\", \"classId\": 1e300 }"), "\"classId\" is"},
        {"value", window("{ \"class\": \"UIW_BIGNUM\", \"value\": 1e300 }"), "\"value\" is 1e+300"},
        {"flags", window("{ \"class\": \"UIW_BUTTON\", \"woFlags\": 1e300 }"), "\"woFlags\" is"},
        {"btFlags", window("{ \"class\": \"UIW_BUTTON\", \"btFlags\": -1 }"), "\"btFlags\" is -1"},
        {"fraction", window("{ \"class\": \"UIW_BUTTON\", \"number\": 1.5 }"), "whole number"},
        {"region", window("{ \"class\": \"UIW_PROMPT\", \"region\": [2147483647, 0, 3e9, 1] }"),
         "\"region\" holds 2.14748e+09"},
        {"menu", "{ \"windows\": { \"W\": { \"menu\": { \"number\": 1e300, \"items\": [] } } } }",
         "\"number\" is 1e+300"},
        {"missing", "{ \"windows\": { } }", "no window \"W\""},
        {"overflow", window("{ \"class\": \"UIW_BUTTON\", \"number\": 1e400 }"),
         "number overflow"},
    };
    for (const Case& c : cases) {
        std::string path = (dir / (std::string(c.name) + ".dat")).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the window opens the file.
        std::ofstream(path) << c.file;
        auto* w = new UIW_WINDOW((path + "~W").c_str());
        EXPECT_NE(w->loadError().find(c.error), std::string::npos)
            << c.name << ": " << w->loadError();
        EXPECT_NE(w->loadError().find(c.name + std::string(".dat")), std::string::npos)
            << "names the file: " << w->loadError();
        windows->addWindow(w); // shown, it stays within the screen's arithmetic
        windows->removeWindow(w);
        delete w;
    }
    std::filesystem::remove_all(dir);
}

// What a window held by the window manager still finds in the kit's slots when
// the session takes it down.
struct SlotsSeen {
    bool storage, help, errors, eventManager, display;
};
// Kept outside the probe, because the probe no longer exists when the test reads the result.
std::vector<SlotsSeen> gSlotsSeen;
struct SlotProbe : UIW_WINDOW {
    using UIW_WINDOW::UIW_WINDOW;
    ~SlotProbe() override {
        gSlotsSeen.push_back({defaultStorage() != nullptr, helpSystem() != nullptr,
                              errorSystem() != nullptr, eventManager() != nullptr,
                              kit::display() != nullptr});
    }
};

// Uses no fixture, since KitTest would already have filled the slots. The session is built step by
// step so that each object can be compared with its slot.
TEST(KitSession, BuildsIntoTheSlotsAndTakesDownLastMadeFirst) {
    pc::ManualClock clock{0};
    pc::ScopedClock useClock{clock};
    gSlotsSeen.clear();
    Session session;
    Display& display = session.adoptDisplay(new TextDisplay(MemoryBackend::text(80, 25)));
    EventManager& events = session.startEvents(100);
    WindowManager& windows = session.startWindows();
    UI_STORAGE& storage =
        session.openStorage(kittest::dataPath("test.dat").c_str(), new PathList("/x/prog", 1));
    UI_HELP_SYSTEM& help = session.startHelp("test.dat", 18);
    UI_ERROR_SYSTEM& errors = session.startErrors();
    // The qualifier is needed because the local variable display hides the kit's function of that
    // name.
    EXPECT_EQ(kit::display(), &display);
    EXPECT_EQ(eventManager(), &events);
    EXPECT_EQ(windowManager(), &windows);
    EXPECT_NE(searchPath(), nullptr);
    EXPECT_EQ(defaultStorage(), &storage);
    EXPECT_EQ(helpSystem(), &help);
    EXPECT_EQ(errorSystem(), &errors);
    // The manager owns the probe from here on and destroys it during session.end(), which is when
    // the slots are sampled.
    windows.addWindow(new SlotProbe(0, 0, 10, 5));

    // Ends one part ahead of the rest. The help system, made before it, has to stay in its slot.
    session.endErrors();
    EXPECT_EQ(errorSystem(), nullptr);
    EXPECT_EQ(session.errors(), nullptr);
    EXPECT_EQ(helpSystem(), &help) << "only the error system";

    session.end();
    // The windows went with their manager: after the storage and the help, before
    // the event manager and the display.
    ASSERT_EQ(gSlotsSeen.size(), 1u);
    // Help and storage were made after the windows and so are gone by now; events and display were
    // made before them and remain. A window's destructor may therefore still use those two, but
    // not the storage or the help.
    EXPECT_FALSE(gSlotsSeen[0].storage);
    EXPECT_FALSE(gSlotsSeen[0].help);
    EXPECT_FALSE(gSlotsSeen[0].errors);
    EXPECT_TRUE(gSlotsSeen[0].eventManager);
    EXPECT_TRUE(gSlotsSeen[0].display);
    // The slots have different pointer types, and a braced list needs a single one, hence the
    // casts to const void*.
    for (const void* slot :
         {static_cast<const void*>(kit::display()), static_cast<const void*>(eventManager()),
          static_cast<const void*>(windowManager()), static_cast<const void*>(searchPath()),
          static_cast<const void*>(defaultStorage())})
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(session.display(), nullptr);
    session.end(); // again: nothing left to take down
    EXPECT_EQ(gSlotsSeen.size(), 1u);
}

TEST(KitBeep, TwoHundredHertzForAHundredMilliseconds) {
    pc::ManualClock clock(1000);
    pc::ScopedClock use(clock);
    // Sets what a read of port 0x61 returns, which is the value the beep has to restore.
    pc::resetPorts(0x30);
    kitBeep();
    // The PC's timer runs at 1193180 Hz and divides it down to the tone: 1193180 / 200 = 5965, or
    // 0x174D, so the low byte 0x4D is sent first and then 0x17.
    const int divisor = 1193180 / 200;
    // The first field is true for a write. The beep programs the timer, reads port 0x61 and sets
    // its two lowest bits to turn the speaker on (0x30 becomes 0x33), then writes the old value
    // back to silence it.
    std::vector<pc::PortAccess> expected = {
        {true, 0x43, 0xB6},
        {true, 0x42, static_cast<std::uint8_t>(divisor & 0xFF)},
        {true, 0x42, static_cast<std::uint8_t>(divisor >> 8)},
        {false, 0x61, 0x30},
        {true, 0x61, 0x33},
        {true, 0x61, 0x30},
    };
    EXPECT_EQ(pc::portLog(), expected);
    // The tone's length passes on the virtual clock, from 1000 to 1100 ms, so the test itself does
    // not wait.
    EXPECT_EQ(clock.peekMs(), 1100);
}

} // namespace
