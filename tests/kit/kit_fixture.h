/*
 * Gives each test a whole kit that needs neither a real screen nor real time. The fixture's
 * constructor puts a memory backend behind the display and starts events, windows and storage in
 * one session. Tests script keys and pointer presses into the backend, pump() takes them through
 * the event queue into the window manager, and assertions read the backend or what RecordingWindow
 * and the recorder kept. The list behind calls() outlives a test, so the constructor empties it.
 */
#pragma once
// A kit on the memory display, on virtual time, with the test data file.

#include "kit/kit.h"
#include "kit/memory_display.h"
#include "pc/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kittest {

inline std::string dataPath(const std::string& name) {
    return std::string(KIT_TEST_DATA) + "/" + name;
}

// What the "recorder" user function saw.
struct Call {
    kit::UI_WINDOW_OBJECT* object;
    int ccode;
};
inline std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}
inline int recorder(kit::UI_WINDOW_OBJECT* o, const kit::KitEvent&, int ccode) {
    calls().push_back({o, ccode});
    return ccode;
}

// A window that keeps the program codes (10000 and above) that reach it.
class RecordingWindow : public kit::UIW_WINDOW {
public:
    using UIW_WINDOW::UIW_WINDOW;
    std::vector<int> codes;
    // Returns the code itself without asking UIW_WINDOW, so a recorded code has no other effect in
    // the window.
    int handleEvent(const kit::KitEvent& e) override {
        if (e.type >= 10000) {
            codes.push_back(e.type);
            return e.type;
        }
        return UIW_WINDOW::handleEvent(e);
    }
};

class KitTest : public ::testing::Test {
protected:
    explicit KitTest(int mode = -1) {
        calls().clear();
        auto mem = mode < 0 ? kit::MemoryBackend::text(80, 25) : kit::MemoryBackend::graphics(mode);
        // Taken before mem is moved into the display, because mem no longer holds the backend
        // afterwards.
        screen = mem.get();
        if (mode < 0)
            display = &session.adoptDisplay(new kit::TextDisplay(std::move(mem)));
        else
            display = &session.adoptDisplay(new kit::GraphicsDisplay(std::move(mem)));
        events = &session.startEvents(100);
        events->addDevice(new kit::KeyboardDevice(kit::DEVICE_ON));
        events->addDevice(new kit::MouseDevice(kit::DEVICE_ON, kit::MOUSE_WAIT));
        events->addDevice(new kit::CursorDevice(kit::DEVICE_OFF, kit::CURSOR_INSERT));
        windows = &session.startWindows();
        // Set before a test loads a window: a user function named in the data file but not in this
        // table is a load error.
        kit::setUserTable({{"recorder", recorder}});
        storage = &session.openStorage(dataPath("test.dat").c_str());
    }
    ~KitTest() override {
        session.end();
        kit::setUserTable({});
    }

    // Shows MAIN as the main window.
    RecordingWindow* showMain() {
        auto* w = new RecordingWindow("MAIN");
        EXPECT_EQ(w->loadError(), "");
        windows->addWindow(w);
        windows->mainScreenId = w->screenId;
        return w;
    }
    // Takes every queued event (and the scripted input) through the window manager.
    int pump() {
        // Returns the answer to the last event, or 0 if there was none. Codes that a handler
        // queues meanwhile are taken in the same call.
        kit::KitEvent e;
        int r = 0;
        while (events->getEvent(e, kit::Q_NO_WAIT) == 0)
            r = windows->handleEvent(e);
        return r;
    }
    void key(int raw, int modifiers = 0) {
        screen->pushKey(static_cast<std::uint16_t>(raw), static_cast<std::uint16_t>(modifiers));
        pump();
    }
    void click(const kit::UI_WINDOW_OBJECT* o) {
        click(o, (o->screen.left + o->screen.right) / 2, (o->screen.top + o->screen.bottom) / 2);
    }
    void click(const kit::UI_WINDOW_OBJECT*, int x, int y) {
        screen->pushPointer(x, y, 1);
        screen->pushPointer(x, y, 0);
        pump();
    }
    // Null also when the object with that number is not a T.
    template <class T = kit::UI_WINDOW_OBJECT> T* find(kit::UI_WINDOW_OBJECT* w, int number) {
        return dynamic_cast<T*>(static_cast<kit::UI_WINDOW_OBJECT*>(
            w->handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, number)));
    }

    // Members are destroyed in reverse order, so the clock outlasts both useClock and the session.
    pc::ManualClock clock{0};
    pc::ScopedClock useClock{clock};
    kit::MemoryBackend* screen;
    kit::Session session; // owns the four below
    kit::Display* display;
    kit::EventManager* events;
    kit::WindowManager* windows;
    kit::UI_STORAGE* storage;
};

// A parameterised KitTest's name for its screen mode (-1: the text screen).
inline std::string screenName(const ::testing::TestParamInfo<int>& info) {
    switch (info.param) {
    case -1:
        return "Text80x25";
    case 3:
        return "Graphics640x350";
    case 4:
        return "Graphics640x480";
    default:
        return "Mode" + std::to_string(info.param);
    }
}

} // namespace kittest
