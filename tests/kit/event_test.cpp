// Event mapping, the event queue and its waits.

#include "kit_fixture.h"

#include <csignal>

using namespace kit;
using kittest::KitTest;

namespace {

KitEvent raw(int device, int code, int modifier = 0) {
    KitEvent e(device, code);
    e.modifier = modifier;
    return e;
}

TEST(MapEvent, RowsOfTheCallersAndOfTheKit) {
    const EventMapRow commMap[] = {
        {ID_WINDOW_OBJECT, 10511, DEVICE_KEYBOARD, 0x1C0D, 0},
        {ID_WINDOW_OBJECT, 10512, DEVICE_KEYBOARD, 0x011B, 0},
        {-1, 0, 0, 0, 0},
    };
    const EventMapRow closeMap[] = {{ID_WINDOW_OBJECT, EV_CLOSE, DEVICE_KEYBOARD, 0x011B, 0},
                                    {-1, 0, 0, 0, 0}};
    struct Case {
        const EventMapRow* map;
        KitEvent event;
        int objectId;
        int expected;
    } cases[] = {
        {commMap, raw(DEVICE_KEYBOARD, 0x1C0D), ID_WINDOW_OBJECT, 10511},
        {commMap, raw(DEVICE_KEYBOARD, 0x011B), ID_WINDOW_OBJECT, 10512},
        {commMap, raw(DEVICE_KEYBOARD, 0x3920), ID_WINDOW_OBJECT, DEVICE_KEYBOARD}, // no row
        {commMap, KitEvent(10525), ID_WINDOW_OBJECT, 10525}, // codes of 100 and more stay
        {commMap, KitEvent(EV_REDISPLAY), ID_WINDOW_OBJECT, EV_REDISPLAY}, // kit codes too
        {closeMap, raw(DEVICE_KEYBOARD, 0x011B), ID_WINDOW, EV_CLOSE}, // generic rows for any id
        {closeMap, raw(DEVICE_MOUSE, 0x011B), ID_WINDOW_OBJECT, DEVICE_MOUSE}, // device must match
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::UP), ID_WINDOW, EV_UP},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::DOWN), ID_VT_LIST, EV_DOWN},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::LEFT), ID_WINDOW, EV_LEFT},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::RIGHT), ID_WINDOW, EV_RIGHT},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::TAB), ID_WINDOW, EV_NEXT},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::TAB, MOD_SHIFT), ID_WINDOW, EV_PREVIOUS},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::SHIFT_TAB), ID_WINDOW, EV_PREVIOUS},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::HOME), ID_WINDOW, EV_TOP},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::END), ID_WINDOW, EV_BOTTOM},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::PAGE_UP), ID_WINDOW, EV_PAGE_UP},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::PAGE_DOWN), ID_WINDOW, EV_PAGE_DOWN},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::ENTER), ID_BUTTON, EV_SELECT},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::SPACE), ID_BUTTON, EV_SELECT},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::SPACE), ID_STRING, DEVICE_KEYBOARD}, // typed
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::F1), ID_WINDOW, EV_HELP},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::F10), ID_WINDOW, EV_MENU},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::ALT_F4), ID_WINDOW, EV_KIT_CLOSE},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::ESC), ID_WINDOW, EV_CANCEL},
        {kitEventMap(), raw(DEVICE_MOUSE, M_LEFT_DOWN), ID_WINDOW, EV_POINTER_DOWN},
        {kitEventMap(), raw(DEVICE_MOUSE, M_MOVE), ID_WINDOW, EV_POINTER_MOVE},
        // A row without a modifier takes only events without one.
        {closeMap, raw(DEVICE_KEYBOARD, 0x011B, MOD_ALT), ID_WINDOW, DEVICE_KEYBOARD},
        {commMap, raw(DEVICE_KEYBOARD, 0x1C0D, MOD_CTRL), ID_WINDOW, DEVICE_KEYBOARD},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::ESC, MOD_ALT), ID_WINDOW, DEVICE_KEYBOARD},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::UP, MOD_SHIFT), ID_WINDOW, DEVICE_KEYBOARD},
        // Codes that say their modifier themselves, and clicks, map with it held.
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::SHIFT_TAB, MOD_SHIFT), ID_WINDOW, EV_PREVIOUS},
        {kitEventMap(), raw(DEVICE_KEYBOARD, key::ALT_F4, MOD_ALT), ID_WINDOW, EV_KIT_CLOSE},
        {kitEventMap(), raw(DEVICE_MOUSE, M_LEFT_DOWN, MOD_CTRL), ID_WINDOW, EV_POINTER_DOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapEvent(c.map, c.event, c.objectId), c.expected)
            << "raw " << std::hex << c.event.rawCode << " type " << std::dec << c.event.type;
}

TEST(MapEvent, AltLetters) {
    EXPECT_EQ(key::altLetter('f'), 0x2100);
    EXPECT_EQ(key::altLetter('X'), 0x2D00);
    EXPECT_EQ(key::letterOfAlt(0x2100), 'f');
    EXPECT_EQ(key::letterOfAlt(0x2166), 0);  // 'f' typed, not Alt
    EXPECT_EQ(key::letterOfAlt(key::F1), 0); // not a letter's scan code
}

TEST_F(KitTest, GetEventWithFlagOneLeavesTheEventAsItWas) {
    KitEvent e(4242, 7);
    e.setText("kept");
    e.scroll.delta = 3;
    EXPECT_EQ(events->getEvent(e, Q_NO_WAIT), NO_EVENT);
    EXPECT_EQ(e.type, 4242);
    EXPECT_EQ(e.rawCode, 7);
    EXPECT_STREQ(e.text(), "kept");
    EXPECT_EQ(e.scroll.delta, 3);
    EXPECT_EQ(screen->lastWaitMs, 20); // waited at most 20 ms
    EXPECT_EQ(clock.peekMs(), 20);
    // A loop with only coarse timed work asks for a longer poll.
    EXPECT_EQ(events->getEvent(e, Q_NO_WAIT, 250), NO_EVENT);
    EXPECT_EQ(screen->lastWaitMs, 250);
    EXPECT_EQ(clock.peekMs(), 270);
    EXPECT_EQ(e.type, 4242);
}

TEST_F(KitTest, QueuedEventsAreTakenWithoutWaitingInOrder) {
    events->putEvent(KitEvent(10001), Q_END);
    events->putEvent(KitEvent(10002), Q_END);
    events->putEvent(KitEvent(10000), Q_BEGIN);
    screen->pushKey(key::ESC);
    KitEvent e;
    std::vector<int> order;
    while (events->getEvent(e, Q_NO_WAIT) == 0)
        order.push_back(e.type);
    // The key arrived while the queue was read, so it follows what was queued.
    EXPECT_EQ(order, (std::vector<int>{10000, 10001, 10002, DEVICE_KEYBOARD}));
    EXPECT_EQ(screen->waits, 1); // only the final, empty take waited
}

TEST_F(KitTest, CodeQueuedByAButtonComesBeforeKeysTypedAfterIt) {
    kittest::RecordingWindow* w = showMain();
    for (int i = 0; i < 5; ++i)
        key(key::TAB); // to the OK button, 20
    ASSERT_EQ(w->current(), find(w, 20));
    // Typed ahead: ENTER on OK, then TAB to Cancel and ENTER there.
    screen->pushKey(key::ENTER);
    screen->pushKey(key::TAB);
    screen->pushKey(key::ENTER);
    KitEvent e;
    std::vector<int> order;
    while (events->getEvent(e, Q_NO_WAIT) == 0) {
        order.push_back(e.type == DEVICE_KEYBOARD ? e.rawCode : e.type);
        windows->handleEvent(e);
    }
    EXPECT_EQ(order, (std::vector<int>{key::ENTER, 10511, key::TAB, key::ENTER, 10512}));
}

TEST_F(KitTest, QueueHoldsItsSizeAndKeepsTextData) {
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(events->putEvent(KitEvent(10000 + i)), 0);
    EXPECT_EQ(events->putEvent(KitEvent(1)), -1);
    KitEvent drain;
    while (events->getEvent(drain, Q_NO_WAIT) == 0) {
    }
    std::string source = "a:";
    KitEvent t(10004);
    t.setText(source.c_str());
    events->putEvent(t);
    source = "zz"; // the queued event keeps its own copy
    KitEvent out;
    ASSERT_EQ(events->getEvent(out, Q_WAIT), 0);
    EXPECT_STREQ(out.text(), "a:");
}

TEST_F(KitTest, HourglassIsSetByTheProgramAndResetWhileIdle) {
    EXPECT_EQ(screen->pointer, PointerShape::wait); // the mouse was created with MOUSE_WAIT
    events->setDeviceState(DEVICE_MOUSE, MOUSE_NORMAL);
    EXPECT_EQ(screen->pointer, PointerShape::normal);
    events->setDeviceState(DEVICE_MOUSE, MOUSE_WAIT);
    EXPECT_EQ(screen->pointer, PointerShape::wait);
    // Polls between the steps of a long task (the meter search) keep it.
    KitEvent e;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(events->getEvent(e, Q_NO_WAIT), NO_EVENT);
    EXPECT_EQ(screen->pointer, PointerShape::wait);
    // Waiting for the user with nothing to do shows the normal pointer.
    events->getEvent(e, Q_WAIT);
    EXPECT_EQ(screen->pointer, PointerShape::normal);
}

// Drawing only changes the frame; each pass of an event loop shows what it drew
// once, when it polls or waits, and a pass that drew nothing shows nothing.
TEST_F(KitTest, EachPassShowsWhatItDrewAsOneFrame) {
    kittest::RecordingWindow* w = showMain();
    EXPECT_EQ(screen->shows, 0) << "drawing alone shows nothing";
    KitEvent e;
    for (int flags : {Q_NO_WAIT, Q_WAIT}) {
        SCOPED_TRACE(flags);
        int before = screen->shows;
        w->handleEvent(KitEvent(EV_REDISPLAY));
        w->handleEvent(KitEvent(EV_REDISPLAY));
        display->setCursor(3, 4, true);
        display->setCursor(5, 4, true);
        EXPECT_EQ(screen->shows, before);
        screen->pushKey('a');
        ASSERT_EQ(events->getEvent(e, flags), 0);
        EXPECT_EQ(screen->shows, before + 1) << "one frame for the pass";
        // The next passes drew nothing: no frame, waiting or polling.
        EXPECT_EQ(events->getEvent(e, Q_NO_WAIT), NO_EVENT);
        EXPECT_EQ(events->getEvent(e, Q_WAIT), NO_EVENT);
        EXPECT_EQ(screen->shows, before + 1);
        display->setCursor(5, 4, true); // where it is already
        EXPECT_EQ(events->getEvent(e, Q_NO_WAIT), NO_EVENT);
        EXPECT_EQ(screen->shows, before + 1);
        display->setCursor(5, 4, false);
    }
    // A busy wait (a delay, a tone) shows what was drawn before it.
    int before = screen->shows;
    w->handleEvent(KitEvent(EV_REDISPLAY));
    pc::beforeBlocking();
    EXPECT_EQ(screen->shows, before + 1);
}

TEST_F(KitTest, SignalsAreTakenIntoTheEventLoop) {
    showMain();
    struct Seen : UIW_WINDOW {
        using UIW_WINDOW::UIW_WINDOW;
        int terminations = 0;
        int handleEvent(const KitEvent& e) override {
            terminations += e.type == EV_TERMINATE;
            return UIW_WINDOW::handleEvent(e);
        }
    };
    auto* seen = new Seen("PLAIN");
    windows->addWindow(seen);
    windows->mainScreenId = seen->screenId;
    KitEvent e;
    // Ctrl+C in the terminal: the close of the program's window.
    std::raise(SIGINT);
    ASSERT_EQ(events->getEvent(e, Q_NO_WAIT), 0);
    EXPECT_EQ(e.type, EV_QUIT);
    EXPECT_FALSE(events->terminating());
    // SIGTERM: every later take, waiting or not, is EV_TERMINATE, and the
    // window manager answers EV_EXIT; the main window hears of it once.
    std::raise(SIGTERM);
    for (int flags : {Q_WAIT, Q_NO_WAIT, Q_WAIT}) {
        ASSERT_EQ(events->getEvent(e, flags), 0);
        EXPECT_EQ(e.type, EV_TERMINATE);
        EXPECT_EQ(windows->handleEvent(e), EV_EXIT);
    }
    EXPECT_EQ(seen->terminations, 1);
    // A loop of its own (the kit's error window) ends at once.
    UI_ERROR_SYSTEM errors;
    errors.reportError(windows, 0, "ERROR: %s", "x");
    EXPECT_EQ(windows->front(), seen);
}

} // namespace
