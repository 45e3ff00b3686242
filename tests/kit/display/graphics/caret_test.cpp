// The caret of a string field in a real window (SDL's offscreen driver): what
// the window shows after a dialog with a current field has gone is what it
// showed before the dialog opened, and the caret never stands over what was
// drawn over its place.
#include "kit/graphics_capture.h"
#include "kit/kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace kit;

namespace {

class GraphicsCaret : public ::testing::Test {
public:
    GraphicsCaret() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        display = &session.openDisplay(4);
        events = &session.startEvents(100);
        events->addDevice(new KeyboardDevice(DEVICE_ON));
        windows = &session.startWindows();
        auto* main = new UIW_WINDOW(0, 0, 0, 0);
        main->windowStatus |= WNS_MAXIMIZED;
        main->addObject(new UIW_BORDER());
        main->addObject(new UIW_TITLE("Main"));
        main->addObject(new UIW_PROMPT(2, 3, 30, "Under the dialog"));
        windows->addWindow(main);
        windows->mainScreenId = main->screenId;
    }

    bool installed() const { return display->displayInstalled != 0; }

    // What the window shows once what was drawn is shown.
    std::vector<std::uint32_t> shown() {
        display->show();
        std::vector<std::uint32_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(captureGraphicsWindow(rgb, w, h));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return rgb;
    }
    // The frame alone, without the caret laid over it.
    std::vector<std::uint32_t> frame() {
        display->show();
        std::vector<std::uint32_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(captureGraphicsScreen(rgb, w, h));
        return rgb;
    }

    // A dialog with a name field (current, "abc" typed into it) and a Cancel button.
    UIW_WINDOW* openDialog(unsigned advancedFlags = 0) {
        auto* d = new UIW_WINDOW(10, 5, 40, 8, WOF_NO_FLAGS, advancedFlags);
        d->addObject(new UIW_BORDER());
        d->addObject(new UIW_TITLE("Open"));
        field = new UIW_STRING(2, 1, 30, "", 40);
        d->addObject(field);
        d->addObject(new UIW_BUTTON(12, 4, 12, "Cancel", BTF_CANCEL, WOF_NO_FLAGS, nullptr,
                                    EV_CLOSE));
        windows->addWindow(d);
        for (int k : {0x1E61, 0x3062, 0x2E63})
            key(k);
        return d;
    }

    void key(int raw, int modifier = 0) {
        KitEvent e(DEVICE_KEYBOARD, raw);
        e.modifier = modifier;
        windows->handleEvent(e);
        KitEvent queued;
        while (events->getEvent(queued, Q_NO_WAIT) == 0)
            windows->handleEvent(queued);
    }

    Session session;
    Display* display = nullptr;
    EventManager* events = nullptr;
    WindowManager* windows = nullptr;
    UIW_STRING* field = nullptr;
};

TEST_F(GraphicsCaret, GoesWithItsDialogHoweverTheDialogEnds) {
    ASSERT_TRUE(installed());
    struct Case {
        const char* how;
        unsigned advancedFlags;
        void (*close)(GraphicsCaret&, UIW_WINDOW*);
    } cases[] = {
        {"ESC on its cancel button", 0, [](GraphicsCaret& t, UIW_WINDOW*) { t.key(key::ESC); }},
        {"the kit's close key", 0,
         [](GraphicsCaret& t, UIW_WINDOW*) { t.key(key::ALT_F4, MOD_ALT); }},
        {"removed, kept by its owner", WOAF_NO_DESTROY,
         [](GraphicsCaret& t, UIW_WINDOW* d) {
             t.windows->removeWindow(d);
             delete d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::uint32_t> before = shown();
        ASSERT_EQ(before, frame()) << "no caret before the dialog";
        UIW_WINDOW* dialog = openDialog(c.advancedFlags);
        ASSERT_NE(shown(), frame()) << "the caret shows in the field while the dialog is open";
        c.close(*this, dialog);
        ASSERT_EQ(windows->windows().size(), 1u);
        EXPECT_EQ(shown(), before) << "the window looks as it did before the dialog";
    }
}

TEST_F(GraphicsCaret, LeavesTheFieldThatIsNoLongerCurrentOrInFront) {
    ASSERT_TRUE(installed());
    UIW_WINDOW* dialog = openDialog();
    ASSERT_NE(shown(), frame());
    key(key::TAB); // to Cancel
    EXPECT_EQ(shown(), frame()) << "no caret once the field is not current";
    key(key::TAB, MOD_SHIFT); // back to the field
    ASSERT_NE(shown(), frame());

    // A window in front, over the field: no caret on it, and back with the dialog.
    auto* over = new UIW_WINDOW(5, 5, 50, 5);
    over->addObject(new UIW_BORDER());
    windows->addWindow(over);
    EXPECT_EQ(shown(), frame()) << "the caret is not drawn over the window in front";
    windows->removeWindow(over);
    delete over;
    EXPECT_NE(shown(), frame()) << "the field is current in front again";

    // Drawn over by something else: gone until its field draws itself again.
    display->beginDraw(0, field->screen);
    display->rectangle(field->screen, mapPalette(ID_WINDOW, PS_NORMAL));
    display->endDraw();
    EXPECT_EQ(shown(), frame()) << "no caret over what was drawn on its place";
    field->redisplay();
    EXPECT_NE(shown(), frame());
    windows->removeWindow(dialog);
    delete dialog;
}

} // namespace
