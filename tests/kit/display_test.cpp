// One layout on the three screens, owner drawing and the redraw chain.

#include "kit_fixture.h"

#include <filesystem>

using namespace kit;
using kittest::KitTest;

namespace {

class GraphicsKitTest : public KitTest, public ::testing::WithParamInterface<int> {
protected:
    GraphicsKitTest() : KitTest(GetParam()) {}
};

TEST_F(KitTest, TextDisplayFigures) {
    EXPECT_EQ(display->displayInstalled, 1);
    EXPECT_EQ(display->displayIsText, 1);
    EXPECT_EQ(display->displayWidth, 80);
    EXPECT_EQ(display->textLines, 25);
    EXPECT_EQ(display->cellWidth, 1);
    EXPECT_EQ(display->coordinateScale.hDenominator, 1);
}

TEST_P(GraphicsKitTest, OneLayoutInCellsOnEveryScreen) {
    const int cellH = GetParam() == 3 ? 14 : 16;
    EXPECT_EQ(display->displayHeight, GetParam() == 3 ? 350 : 480);
    EXPECT_EQ(display->cellWidth, 8);
    EXPECT_EQ(display->coordinateScale.vDenominator, cellH);
    // As the workstation does on 350 lines: the scale keeps the reported height.
    if (GetParam() == 3)
        display->cellHeight = 18;
    kittest::RecordingWindow* w = showMain();
    UI_WINDOW_OBJECT* ok = find(w, 20);
    UI_WINDOW_OBJECT* cancel = find(w, 21);
    EXPECT_EQ(ok->screen.width(), 10 * 8);
    EXPECT_EQ(cancel->screen.left - ok->screen.left, 13 * 8);
    EXPECT_EQ(ok->screen.top - find(w, 2)->screen.top, 12 * cellH);
    EXPECT_TRUE(screen->contains("Test Window"));
    std::filesystem::create_directories("kit-screens");
    EXPECT_TRUE(screen->savePng("kit-screens/test-window-" +
                                std::to_string(display->displayHeight) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphicsKitTest, ::testing::Values(4, 3), kittest::screenName);

TEST_F(KitTest, SameLayoutOnTheTextScreen) {
    kittest::RecordingWindow* w = showMain();
    EXPECT_EQ(find(w, 20)->screen.width(), 10);
    EXPECT_EQ(find(w, 21)->screen.left - find(w, 20)->screen.left, 13);
    EXPECT_TRUE(screen->savePng("kit-screens-text.png"));
}

// An owner-drawn object that counts its draws.
struct Owner : UI_WINDOW_OBJECT {
    Owner() : UI_WINDOW_OBJECT(0, 0, 0, 0, WOF_NON_FIELD_REGION | WOF_BORDER, WOAF_NON_CURRENT) {
        woStatus |= WOS_OWNERDRAW;
    }
    int draws = 0;
    int draw(const KitEvent&, int ccode) override {
        ++draws;
        display()->beginDraw(screenId, screen);
        display()->text(screen, "owner", mapPalette(ID_BUTTON, PS_NORMAL), true);
        display()->endDraw();
        woStatus &= ~WOS_REDISPLAY;
        return ccode;
    }
    int handleEvent(const KitEvent& e) override {
        int r = UI_WINDOW_OBJECT::handleEvent(e);
        if (e.type == EV_CREATE) // one line at the bottom, like a status line
            screen.top = screen.bottom;
        return r;
    }
};

TEST_F(KitTest, OwnerDrawnObjectsDrawOnRedisplayAndDisplayEventsOnly) {
    kittest::RecordingWindow* w = showMain();
    auto* owner = new Owner();
    w->addObject(owner);
    int before = owner->draws;
    EXPECT_GE(before, 1);
    EXPECT_EQ(owner->screen.height(), 1);
    EXPECT_TRUE(screen->contains("owner"));
    owner->handleEvent(KitEvent(EV_REDISPLAY));
    EXPECT_EQ(owner->draws, before + 1);
    KitEvent show(EV_SHOW_INACTIVE);
    owner->handleEvent(show);
    EXPECT_EQ(owner->draws, before + 2);
    // Typing into the string field redraws the field, not the window (End first:
    // the field opened current, its text marked, and a typed key would replace it).
    key(key::END);
    int presents = screen->presents;
    key('x');
    EXPECT_EQ(owner->draws, before + 2);
    EXPECT_EQ(screen->presents, presents + 1);
    EXPECT_TRUE(screen->contains("abcx"));
    // The fields give the owner's line back: nothing of theirs lies on it.
    EXPECT_LT(find(w, 20)->screen.bottom, owner->screen.top);
    // A window on top is painted again after a draw behind it.
    auto* plain = new UIW_WINDOW("PLAIN");
    windows->addWindow(plain);
    UI_WINDOW_OBJECT* text = find(w, 8);
    ASSERT_FALSE(text->screen.intersect(plain->screen).empty());
    text->handleRequest(REQ_SET_TEXT, const_cast<char*>("behind the dialog"));
    std::string row = screen->textLine(text->screen.top);
    EXPECT_NE(row.find("behind"), std::string::npos) << row;
    EXPECT_EQ(row.find("dialog"), std::string::npos) << row; // covered by the window in front
}

} // namespace

namespace {

// Text (-1) and graphics (4) memory screens.
class AnyScreenKitTest : public KitTest, public ::testing::WithParamInterface<int> {
protected:
    AnyScreenKitTest() : KitTest(GetParam()) {}
};

UIW_WINDOW* gFrontWindow = nullptr;
int openFront(UI_WINDOW_OBJECT*, const KitEvent&, int ccode) {
    if (ccode == EV_SELECT)
        windowManager()->addWindow(gFrontWindow);
    return ccode;
}

TEST_P(AnyScreenKitTest, WindowAddedInFrontIsDrawnWhole) {
    // The front window reaches well past the one behind it, to the right and below.
    enum class Opened { byButtonOfWindowBehind, whileWindowBehindDraws };
    for (Opened how : {Opened::byButtonOfWindowBehind, Opened::whileWindowBehindDraws}) {
        SCOPED_TRACE(static_cast<int>(how));
        auto* behind = new UIW_WINDOW(0, 0, 20, 8);
        behind->addObject(new UIW_BORDER());
        behind->addObject(new UIW_BUTTON(2, 2, 10, "Open", BTF_NO_FLAGS, WOF_NO_FLAGS, openFront));
        windows->addWindow(behind);
        gFrontWindow = new UIW_WINDOW(5, 3, 40, 15);
        gFrontWindow->addObject(new UIW_BORDER());
        if (how == Opened::byButtonOfWindowBehind) {
            key(key::ENTER);
        } else {
            display->beginDraw(behind->screenId, behind->screen);
            windows->addWindow(gFrontWindow);
            display->endDraw();
        }
        ASSERT_EQ(windows->front(), gFrontWindow);
        const Region& r = gFrontWindow->screen;
        ASSERT_GT(r.right, behind->screen.right);
        // Inside the front window's border, beyond the window behind: its background.
        const int in = display->displayIsText ? 1 : 4;
        for (auto [x, y] :
             {std::pair{r.right - in, r.bottom - in}, std::pair{r.right - in, r.top + in},
              std::pair{r.left + in, r.bottom - in}})
            EXPECT_EQ(int{screen->pixel(x, y)}, int{LIGHTGRAY}) << x << "," << y;
        windows->removeWindow(gFrontWindow);
        windows->removeWindow(behind);
        delete gFrontWindow;
        delete behind;
    }
}

TEST_P(AnyScreenKitTest, TheMarkedTextIsDrawnInTheLookOfTheFocus) {
    kittest::RecordingWindow* w = showMain();
    auto* field = find<UIW_STRING>(w, 3);
    ASSERT_TRUE(field->marked); // the window opened with it current
    const bool text = display->displayIsText != 0;
    // Where the text starts and the first cell (or pixel) behind it.
    const Region& f = field->screen;
    const int x = f.left + (text ? 0 : 2), y = f.top + (text ? 0 : 1);
    const int behind = x + (text ? 3 : 3 * 8 + 1);
    const int fieldColour = text ? CYAN : WHITE;
    const MemoryBackend::TextDraw* drawn = screen->findText("abc");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(int{drawn->palette.colorForeground}, int{WHITE});
    EXPECT_EQ(int{drawn->palette.colorBackground}, int{BLUE});
    EXPECT_EQ(int{screen->pixel(x, y)}, int{BLUE}) << "under the marked text";
    EXPECT_EQ(int{screen->pixel(behind, y)}, fieldColour) << "the field beside it";
    if (text) {
        EXPECT_EQ(screen->attribute(x, y), 0x1F);
    }
    key(key::END);
    drawn = screen->findText("abc");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(int{drawn->palette.colorBackground}, fieldColour);
    EXPECT_EQ(int{screen->pixel(x, y)}, fieldColour) << "unmarked";
    // Marked again by Shift+Tab, but shown so only while its window is in front.
    key(key::TAB);
    key(key::SHIFT_TAB);
    ASSERT_TRUE(field->marked);
    EXPECT_EQ(int{screen->pixel(x, y)}, int{BLUE});
    auto* plain = new UIW_WINDOW("PLAIN");
    windows->addWindow(plain);
    EXPECT_EQ(int{screen->pixel(x, y)}, fieldColour) << "in a window behind";
    windows->addWindow(w);
    EXPECT_EQ(int{screen->pixel(x, y)}, int{BLUE}) << "in front again";
}

TEST_P(AnyScreenKitTest, ComboItemsShowTheirBitmapsBesideTheirTextsInGraphics) {
    const UI_BITMAP* dot = storage->bitmap("dot"); // 5 by 3, white in its middle
    ASSERT_NE(dot, nullptr);
    auto* w = new UIW_WINDOW(0, 0, 30, 12);
    auto* combo = new UIW_COMBO_BOX(2, 1, 12, 4);
    for (const char* drive : {"A:", "C:"})
        combo->addObject(new UIW_BUTTON(0, 0, 10, drive, BTF_NO_3D, WOF_PLAIN_TEXT, nullptr, 0,
                                        drive[0] == 'A' ? dot : nullptr));
    w->addObject(combo);
    windows->addWindow(w);
    const bool graphics = display->displayIsText == 0;
    // Whether the bitmap's white middle row stands left of where the text starts.
    auto bitmapBefore = [&](const MemoryBackend::TextDraw& text) {
        int y = text.region.top + (text.region.height() - dot->height) / 2 + 1;
        for (int x = text.region.left - 9; x < text.region.left; ++x)
            if (screen->pixel(x, y) == WHITE)
                return true;
        return false;
    };
    const MemoryBackend::TextDraw* field = screen->findText("A:");
    ASSERT_NE(field, nullptr);
    const int textStart = combo->screen.left + (graphics ? 2 : 0);
    EXPECT_EQ(field->region.left, textStart + (graphics ? dot->width + 4 : 0)) << "in the field";
    EXPECT_EQ(bitmapBefore(*field), graphics);
    key(key::ENTER); // the list drops down
    ASSERT_TRUE(combo->isOpen());
    const UI_WINDOW_OBJECT* a = combo->fields()[0];
    const UI_WINDOW_OBJECT* c = combo->fields()[1];
    const MemoryBackend::TextDraw* rowA = nullptr;
    const MemoryBackend::TextDraw* rowC = nullptr;
    for (const auto& t : screen->textLog()) {
        if (t.text == "A:" && t.region.top == a->screen.top)
            rowA = &t;
        if (t.text == "C:" && t.region.top == c->screen.top)
            rowC = &t;
    }
    ASSERT_NE(rowA, nullptr);
    ASSERT_NE(rowC, nullptr);
    EXPECT_EQ(rowA->region.left, a->screen.left + (graphics ? dot->width + 4 : 0));
    EXPECT_EQ(bitmapBefore(*rowA), graphics) << "in the open list";
    EXPECT_EQ(rowC->region.left, c->screen.left) << "no bitmap: the text where it was";
}

TEST_P(AnyScreenKitTest, AHelpTextLongerThanItsWindowScrollsToItsLastLine) {
    UI_HELP_SYSTEM help("test.dat", windows, 18);
    help.showHelpContext(windows, 8);
    UIW_WINDOW* box = windows->front();
    ASSERT_NE(box, nullptr);
    UIW_TEXT* body = nullptr;
    UIW_SCROLL_BAR* bar = nullptr;
    for (auto* f : box->fields()) {
        body = body ? body : dynamic_cast<UIW_TEXT*>(f);
        bar = bar ? bar : dynamic_cast<UIW_SCROLL_BAR*>(f);
    }
    ASSERT_NE(body, nullptr);
    ASSERT_NE(bar, nullptr);
    // Whether a text was drawn whole inside the help text's region since the log was cleared.
    auto drawnInside = [&](std::string_view s) {
        for (const auto& t : screen->textLog())
            if (t.text == s && body->screen.contains(t.region.left, t.region.top) &&
                body->screen.contains(t.region.left, t.region.bottom))
                return true;
        return false;
    };
    EXPECT_TRUE(drawnInside("Help line 1"));
    EXPECT_FALSE(drawnInside("The last paragraph."));
    EXPECT_GT(bar->info.maximum, 0) << "the bar's range: the first lines the text can show";
    EXPECT_EQ(bar->info.current, 0);
    // The page keys and the arrows move through it; at the end the last line is shown.
    screen->clearLog();
    key(key::PAGE_DOWN);
    EXPECT_EQ(body->topLine, body->rowsShown());
    EXPECT_EQ(bar->info.current, body->topLine) << "the thumb follows";
    for (int i = 0; i < 30; ++i)
        key(key::DOWN);
    EXPECT_EQ(box->current(), body) << "Down at the end stays in the text";
    EXPECT_EQ(body->topLine, body->lastTopLine());
    EXPECT_EQ(bar->info.current, bar->info.maximum);
    EXPECT_TRUE(drawnInside("The last paragraph."));
    key(key::PAGE_UP);
    EXPECT_EQ(body->topLine, body->lastTopLine() - body->rowsShown());
    key(key::HOME);
    EXPECT_EQ(body->topLine, 0);
    // A press on the bar's lower arrow scrolls a line, below its thumb a page.
    const Region& b = bar->screen;
    click(bar, (b.left + b.right) / 2, b.bottom);
    EXPECT_EQ(body->topLine, 1);
    click(bar, (b.left + b.right) / 2, b.bottom - (display->displayIsText ? 1 : 17));
    EXPECT_EQ(body->topLine, 1 + body->rowsShown());
    EXPECT_EQ(bar->info.current, body->topLine);
    key(key::ESC);
    EXPECT_EQ(windows->front(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, AnyScreenKitTest, ::testing::Values(-1, 4), kittest::screenName);

} // namespace
