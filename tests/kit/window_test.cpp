// Windows built from the test data file, driven by scripted keys and clicks.

#include "kit/shown_text.h"
#include "kit_fixture.h"

#include <algorithm>

using namespace kit;
using kittest::KitTest;
using kittest::RecordingWindow;

namespace {

TEST_F(KitTest, BuildsEveryControlOfTheTestWindow) {
    RecordingWindow* w = showMain();
    EXPECT_NE(find<UIW_PULL_DOWN_MENU>(w, 1), nullptr);
    EXPECT_NE(find<UIW_PROMPT>(w, 2), nullptr);
    EXPECT_NE(find<UIW_STRING>(w, 3), nullptr);
    EXPECT_NE(find<UIW_VT_LIST>(w, 5), nullptr);
    EXPECT_NE(find<UIW_COMBO_BOX>(w, 11), nullptr);
    EXPECT_NE(find<UIW_BUTTON>(w, 755), nullptr); // a combo item
    EXPECT_NE(find<UIW_TEXT>(w, 8), nullptr);
    EXPECT_NE(find<UIW_BIGNUM>(w, 9), nullptr);
    EXPECT_NE(find<UIW_POP_UP_ITEM>(w, 18), nullptr); // down in the menus
    EXPECT_NE(find<UIW_TITLE>(w, NUMID_TITLE), nullptr);
    EXPECT_NE(find<UIW_SCROLL_BAR>(find<UIW_VT_LIST>(w, 7), 0), nullptr);
    EXPECT_EQ(w->handleRequest(REQ_FIND_BY_NAME, const_cast<char*>("NAME_FIELD")), find(w, 3));
    EXPECT_EQ(w->helpContext, 18);
    EXPECT_TRUE(find<UIW_BUTTON>(w, 51)->isSelected());
    ASSERT_NE(find<UIW_BUTTON>(w, 23)->bitmap, nullptr);
    EXPECT_EQ(find<UIW_BUTTON>(w, 23)->bitmap->width, 5);
    // Drawn: the title (hot-key mark removed), the prompt, the string's text, the list rows.
    EXPECT_TRUE(screen->contains("Test Window"));
    EXPECT_TRUE(screen->contains("Name:"));
    EXPECT_TRUE(screen->contains("abc"));
    EXPECT_TRUE(screen->contains("three"));
    EXPECT_TRUE(screen->contains("42"));
    EXPECT_TRUE(screen->contains("File"));
}

TEST_F(KitTest, TabAndArrowsMoveTheCurrentFieldAndEnterSelects) {
    RecordingWindow* w = showMain();
    // The first selectable field starts current; the prompt and the view-only number are skipped.
    EXPECT_EQ(w->current(), find(w, 3));
    key(key::TAB);
    EXPECT_EQ(w->current(), find(w, 5));
    key(key::TAB);
    EXPECT_EQ(w->current(), find(w, 11));
    key(key::TAB);
    key(key::TAB);
    EXPECT_EQ(w->current(), find(w, 8));
    key(key::TAB);
    EXPECT_EQ(w->current(), find(w, 20));
    key(key::RIGHT);
    EXPECT_EQ(w->current(), find(w, 21));
    key(key::RIGHT); // the unavailable button is skipped
    EXPECT_EQ(w->current(), find(w, 23));
    key(key::SHIFT_TAB);
    key(key::ENTER);
    EXPECT_EQ(w->codes, std::vector<int>{10512});
    key(key::TAB);
    key(key::TAB); // wraps round to the first field
    EXPECT_EQ(w->current(), find(w, 3));
}

TEST_F(KitTest, RadioListMovesAndSelectsOneButton) {
    RecordingWindow* w = showMain();
    auto* list = find<UIW_VT_LIST>(w, 5);
    key(key::TAB);
    key(key::DOWN);
    key(key::DOWN);
    EXPECT_EQ(list->current(), find(w, 53));
    key(key::SPACE);
    EXPECT_TRUE(find<UIW_BUTTON>(w, 53)->isSelected());
    EXPECT_FALSE(find<UIW_BUTTON>(w, 51)->isSelected());
    EXPECT_EQ(w->codes, std::vector<int>{10525});
    key(key::DOWN); // stays on the last row
    EXPECT_EQ(list->current(), find(w, 53));
    EXPECT_TRUE(screen->contains("(*) 9600"));
}

TEST_F(KitTest, StringFieldEditsItsOwnBuffer) {
    RecordingWindow* w = showMain();
    auto* s = find<UIW_STRING>(w, 3);
    key(key::END); // the window opened with the field current: End unmarks its text
    key('d');
    key(key::BACKSPACE);
    key(key::BACKSPACE);
    key('X');
    key(key::SPACE);
    EXPECT_EQ(s->text, "abX ");
    char* text = static_cast<char*>(s->handleRequest(REQ_GET_TEXT));
    EXPECT_EQ(text, s->text.data());
    text[0] = 'Z'; // in place: the field holds the change
    char* through = nullptr;
    s->handleRequest(REQ_GET_TEXT, &through);
    EXPECT_STREQ(through, "ZbX ");
    s->handleRequest(REQ_SET_TEXT, const_cast<char*>("0123456789abcdef"));
    EXPECT_EQ(s->text, "0123456789"); // cut to the maximum length
    key(key::ENTER);
    ASSERT_EQ(kittest::calls().size(), 1u);
    EXPECT_EQ(kittest::calls()[0].ccode, EV_SELECT);
    EXPECT_TRUE(w->codes.empty());
}

TEST_F(KitTest, AFieldThatOpensCurrentHasItsTextMarkedAndTheFirstKeyActsOnTheMark) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* text;
    } cases[] = {
        {"a typed character replaces it", {'x', 'y'}, "xy"},
        {"Backspace removes it", {key::BACKSPACE}, ""},
        {"Delete removes it", {key::DEL}, ""},
        {"Left unmarks it, the cursor at its start", {key::LEFT, 'x'}, "xabc"},
        {"Right unmarks it, the cursor at its end", {key::RIGHT, 'x'}, "abcx"},
        {"Home", {key::HOME, 'x'}, "xabc"},
        {"End", {key::END, 'x'}, "abcx"},
        {"End, then Backspace takes one character", {key::END, key::BACKSPACE}, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWindow* w = showMain();
        auto* s = find<UIW_STRING>(w, 3);
        EXPECT_TRUE(s->marked);
        for (int k : c.keys)
            key(k);
        EXPECT_EQ(s->text, c.text);
        EXPECT_FALSE(s->marked);
        EXPECT_EQ(w->current(), s) << "the key acted in the field";
        windows->removeWindow(w);
        delete w;
    }
}

TEST_F(KitTest, TabShiftTabAClickAndTheProgramsTextMarkTheFieldAgain) {
    RecordingWindow* w = showMain();
    auto* s = find<UIW_STRING>(w, 3);
    key(key::END);
    key(key::TAB);
    EXPECT_FALSE(s->marked) << "not current";
    key(key::SHIFT_TAB);
    EXPECT_TRUE(s->marked);
    key('q');
    EXPECT_EQ(s->text, "q");
    // Back by Tab all round.
    key(key::TAB);
    for (int i = 0; i < 20 && w->current() != s; ++i)
        key(key::TAB);
    ASSERT_EQ(w->current(), s);
    EXPECT_TRUE(s->marked);
    // A click that brings the focus marks; a click in the field it is in places the cursor.
    key(key::TAB);
    click(s);
    EXPECT_EQ(w->current(), s);
    EXPECT_TRUE(s->marked);
    click(s);
    EXPECT_FALSE(s->marked);
    key('z');
    EXPECT_EQ(s->text, "qz");
    // A text the program sets: marked in the current field, not in another.
    s->handleRequest(REQ_SET_TEXT, const_cast<char*>("*.47s"));
    EXPECT_TRUE(s->marked);
    key('p');
    EXPECT_EQ(s->text, "p");
    key(key::TAB);
    s->handleRequest(REQ_SET_TEXT, const_cast<char*>("b.47s"));
    EXPECT_FALSE(s->marked);
}

TEST_F(KitTest, DataFileTextsMarkHotKeysAndTheProgramsDataShowsAsItStands) {
    RecordingWindow* w = showMain();
    auto shown = [this](const char* s) {
        const MemoryBackend::TextDraw* d = screen->findText(s);
        return d ? shownCharacters(d->text, d->style.hotKeys) : std::string("<not drawn>");
    };
    EXPECT_EQ(shown("Test &Window"), "Test Window") << "the data file's title";
    // A title the program sets: a setup's or a file's name, as it stands.
    w->handleRequest(REQ_SET_TEXT, const_cast<char*>("Configuration 1 - R&D 3"));
    EXPECT_EQ(shown("R&D 3"), "Configuration 1 - R&D 3");
    EXPECT_TRUE(screen->contains("Configuration 1 - R&D 3")) << "on the cells";
    // A row the program builds for a file's name: no hot key, Alt+D does nothing.
    auto* row = new UIW_BUTTON(1, 14, 20, "r&d.47s", BTF_NO_3D, WOF_PLAIN_TEXT, nullptr, 10530);
    w->addObject(row);
    EXPECT_EQ(row->hotKey(), 0);
    EXPECT_EQ(find<UIW_BUTTON>(w, 23)->hotKey(), 'r') << "the data file's \"&Rows\"";
    EXPECT_TRUE(screen->contains("r&d.47s"));
    key(key::altLetter('d'));
    EXPECT_TRUE(w->codes.empty());
    // A prompt marked plainText in the data file shows the path put into it as it is;
    // another keeps the kit's marks ("&&" one "&") in what the program writes.
    UIW_WINDOW texts("TEXTS");
    ASSERT_EQ(texts.loadError(), "");
    windows->addWindow(&texts);
    find(&texts, 4)->handleRequest(REQ_SET_TEXT, const_cast<char*>("C:\\R&D"));
    find(&texts, 2)->handleRequest(REQ_SET_TEXT, const_cast<char*>("DC && AC"));
    EXPECT_EQ(shown("C:\\R&D"), "C:\\R&D");
    EXPECT_EQ(shown("DC && AC"), "DC & AC");
    windows->removeWindow(&texts);
}

TEST_F(KitTest, OtherObjectsAnswerGetTextWithTheirOwnBuffers) {
    RecordingWindow* w = showMain();
    for (int number : {2, 8, 9, 20, 4}) {
        UI_WINDOW_OBJECT* o = find(w, number);
        ASSERT_NE(o, nullptr) << number;
        char* a = static_cast<char*>(o->handleRequest(REQ_GET_TEXT));
        char* b = static_cast<char*>(o->handleRequest(REQ_GET_TEXT));
        ASSERT_NE(a, nullptr) << number;
        EXPECT_EQ(a, b) << number;
    }
    EXPECT_STREQ(static_cast<char*>(find(w, 9)->handleRequest(REQ_GET_TEXT)), "42");
    find<UIW_BIGNUM>(w, 9)->setValue(UI_BIGNUM{70000});
    EXPECT_STREQ(static_cast<char*>(find(w, 9)->handleRequest(REQ_GET_TEXT)), "70000");
    w->handleRequest(REQ_SET_TEXT, const_cast<char*>("New title"));
    EXPECT_STREQ(static_cast<char*>(w->handleRequest(REQ_GET_TEXT)), "New title");
    EXPECT_TRUE(screen->contains("New title"));
    find(w, 8)->handleRequest(REQ_SET_TEXT, const_cast<char*>("first\nsecond"));
    EXPECT_EQ(find<UIW_TEXT>(w, 8)->wrappedLines(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(KitTest, AltAndAButtonsHotKeyMakeItCurrentAndSelectIt) {
    RecordingWindow* w = showMain();
    key(key::altLetter('c'));
    EXPECT_EQ(w->current(), find(w, 21));
    EXPECT_EQ(w->codes, std::vector<int>{10512});
    key(key::altLetter('g')); // unavailable: nothing
    EXPECT_EQ(w->current(), find(w, 21));
    EXPECT_EQ(w->codes, std::vector<int>{10512});
    key(key::altLetter('t')); // a menu's letter opens the menu first
    EXPECT_TRUE(w->menuBar()->isOpen());
    EXPECT_EQ(w->current(), find(w, 21));
}

TEST_F(KitTest, AWindowsTextIsItsTitlesWhereverItsTitleButtonsStand) {
    auto* w = new UIW_WINDOW(0, 0, 30, 8);
    w->addObject(new UIW_BORDER());
    w->addObject(new UIW_SYSTEM_BUTTON()); // before the title, in the row it lays out
    w->addObject(new UIW_TITLE("Built"));
    w->addObject(new UIW_MAXIMIZE_BUTTON());
    EXPECT_STREQ(static_cast<char*>(w->handleRequest(REQ_GET_TEXT)), "Built");
    w->handleRequest(REQ_SET_TEXT, const_cast<char*>("Renamed"));
    EXPECT_EQ(w->title()->text, "Renamed");
    windows->addWindow(w);
    EXPECT_EQ(screen->caption, "Renamed");
    EXPECT_TRUE(screen->contains("[x]"));
    EXPECT_TRUE(screen->contains("Renamed"));
    EXPECT_TRUE(screen->contains("[^]"));

    UIW_WINDOW untitled(0, 0, 10, 4);
    char* text = untitled.stringID.data();
    EXPECT_EQ(untitled.handleRequest(REQ_GET_TEXT, &text), &text);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(untitled.handleRequest(REQ_GET_TEXT), nullptr);
}

TEST_F(KitTest, MenuItemQueuesItsCodeAndAnUnavailableItemCannotBeChosen) {
    RecordingWindow* w = showMain();
    auto* menu = find<UIW_PULL_DOWN_MENU>(w, 1);
    key(key::F10);
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->highlighted(), find(w, 4));
    // Save As is drawn unavailable.
    const MemoryBackend::TextDraw* saveAs = screen->findText("Save &As...");
    ASSERT_NE(saveAs, nullptr);
    EXPECT_TRUE(saveAs->style.unavailable);
    EXPECT_EQ(screen->attribute(saveAs->region.left + 1, saveAs->region.top) & 0x0F, DARKGRAY);
    key(key::DOWN); // over Save As and the separator to Exit
    EXPECT_EQ(menu->highlighted(), find(w, 30));
    key(key::ENTER);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(w->codes, std::vector<int>{10105});

    // Alt+T opens the Trend menu; its unavailable Stop cannot be clicked nor reached by its letter.
    key(key::altLetter('t'));
    ASSERT_TRUE(menu->isOpen());
    click(find(w, 18));
    key('t');
    EXPECT_EQ(w->codes, std::vector<int>{10105});
    // Enabled again through the flag and REQ_FLAGS_CHANGED, it can be chosen.
    find(w, 18)->woFlags &= ~WOF_NON_SELECTABLE;
    find(w, 18)->handleRequest(REQ_FLAGS_CHANGED);
    click(find(w, 18));
    EXPECT_EQ(w->codes, (std::vector<int>{10105, 10202}));
    EXPECT_FALSE(menu->isOpen());
    // ESC closes an open menu and is not a close of the window.
    key(key::F10);
    key(key::ESC);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(windows->contains(w));
}

TEST_F(KitTest, MenuSeparatorJoinsTheSideBordersOnText) {
    RecordingWindow* w = showMain();
    auto* menu = find<UIW_PULL_DOWN_MENU>(w, 1);
    key(key::F10);
    ASSERT_TRUE(menu->isOpen());
    auto* file = dynamic_cast<UIW_PULL_DOWN_ITEM*>(menu->fields()[0]);
    ASSERT_NE(file, nullptr);
    Region popUp = file->popUpRegion();
    const Region& sep = file->fields()[2]->screen;
    std::string row = screen->textLine(sep.top);
    std::string expected(1, '\xC3');
    expected.append(static_cast<std::size_t>(popUp.width() - 2), '\xC4');
    expected += '\xB4';
    EXPECT_EQ(row.substr(static_cast<std::size_t>(popUp.left), expected.size()), expected);
}

TEST_F(KitTest, ComboBoxDropsDownAndChoosesAnItem) {
    RecordingWindow* w = showMain();
    auto* combo = find<UIW_COMBO_BOX>(w, 11);
    EXPECT_STREQ(static_cast<char*>(combo->handleRequest(REQ_GET_TEXT)), "*.47t");
    key(key::TAB);
    key(key::TAB);
    key(key::ENTER);
    ASSERT_TRUE(combo->isOpen());
    EXPECT_TRUE(screen->contains("*.47s"));
    key(key::DOWN);
    key(key::DOWN);
    key(key::ENTER);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(combo->current(), find(w, 794));
    EXPECT_STREQ(static_cast<char*>(combo->handleRequest(REQ_GET_TEXT)), "*.*");
    ASSERT_FALSE(kittest::calls().empty());
    EXPECT_EQ(kittest::calls().back().object, find(w, 794));
    EXPECT_EQ(kittest::calls().back().ccode, EV_SELECT);
    // addObject of an item already in the list makes it current.
    combo->addObject(find(w, 755));
    EXPECT_STREQ(static_cast<char*>(combo->handleRequest(REQ_GET_TEXT)), "*.47s");
    EXPECT_EQ(combo->fields().size(), 3u);
}

TEST_F(KitTest, DoubleClickIsASecondClickWithin500Ms) {
    RecordingWindow* w = showMain();
    auto* rows = find(w, 23);
    auto count = [&](int code) {
        int n = 0;
        for (const auto& c : kittest::calls())
            n += c.object == rows && c.ccode == code;
        return n;
    };
    click(rows);
    clock.advance(400); // and the 20 ms the idle take waits
    click(rows);
    EXPECT_EQ(count(EV_DOUBLE_CLICK), 1);
    clock.advance(501);
    click(rows);
    EXPECT_EQ(count(EV_DOUBLE_CLICK), 1);
    EXPECT_EQ(count(EV_SELECT), 3);
}

TEST_F(KitTest, FindByNumberSearchesMenusBeforeFields) {
    RecordingWindow* w = showMain();
    auto* data = new UIW_WINDOW("DATA");
    w->addObject(data);
    ASSERT_NE(find(data, 4), nullptr);
    UI_WINDOW_OBJECT* four = find(w, 4);
    EXPECT_NE(dynamic_cast<UIW_POP_UP_ITEM*>(four), nullptr);
    EXPECT_EQ(find(w, 999), nullptr);
}

TEST_F(KitTest, ClearKeepsSupportObjects) {
    RecordingWindow* w = showMain();
    auto* list = find<UIW_VT_LIST>(w, 7);
    ASSERT_NE(list->scrollBar(), nullptr);
    list->handleRequest(REQ_CLEAR);
    EXPECT_TRUE(list->fields().empty());
    EXPECT_NE(list->scrollBar(), nullptr);
    EXPECT_EQ(find(w, 72), nullptr);
}

TEST_F(KitTest, ScrollBarTakesItsRangeAndReportsClicksToItsList) {
    struct Probe : UIW_VT_LIST {
        using UIW_VT_LIST::UIW_VT_LIST;
        std::vector<int> deltas;
        int handleEvent(const KitEvent& e) override {
            if (e.type == EV_SCROLL)
                deltas.push_back(e.scroll.delta);
            return UIW_VT_LIST::handleEvent(e);
        }
    };
    auto* w = new UIW_WINDOW(0, 0, 30, 12);
    auto* list = new Probe(0, 0, 20, 10);
    auto* bar = new UIW_SCROLL_BAR(0, 0, 0, 0, SBF_VERTICAL, 0x224);
    list->addObject(bar);
    w->addObject(list);
    windows->addWindow(w);
    KitEvent range(EV_SCROLL_RANGE);
    range.scroll = {1, 1, 30000, 5, 1};
    bar->handleEvent(range);
    EXPECT_EQ(bar->info.maximum, 30000);
    KitEvent move(EV_SCROLL);
    move.scroll.current = 40000;
    bar->handleEvent(move);
    EXPECT_EQ(bar->info.current, 30000); // clamped
    for (int y : {bar->screen.top, bar->screen.top + 3, bar->screen.bottom}) {
        screen->pushPointer(bar->screen.left, y,
                            1); // the upper arrow, above the thumb, the lower arrow
        screen->pushPointer(bar->screen.left, y, 0);
    }
    pump();
    EXPECT_EQ(list->deltas, (std::vector<int>{-1, -5, 1}));
    EXPECT_EQ(bar->screen.right, list->screen.right); // at the right edge of the list
}

TEST_F(KitTest, ListRefilledTwiceOnScreenShowsItsNewRowsInOrder) {
    RecordingWindow* w = showMain();
    auto* list = find<UIW_VT_LIST>(w, 7);
    w->setCurrent(list);
    // Rows as the file and trend lists make them: cleared, added, one made current, redisplayed.
    auto refill = [&](const std::vector<std::string>& texts, std::size_t currentRow, bool prompts) {
        list->handleRequest(REQ_CLEAR);
        std::vector<UI_WINDOW_OBJECT*> rows;
        for (const auto& t : texts) {
            UI_WINDOW_OBJECT* row =
                prompts ? static_cast<UI_WINDOW_OBJECT*>(new UIW_PROMPT(0, 0, 10, t.c_str()))
                        : new UIW_BUTTON(0, 0, 10, t.c_str(), BTF_NO_3D);
            list->addObject(row);
            rows.push_back(row);
        }
        list->addObject(rows[currentRow]);
        list->handleEvent(KitEvent(EV_REDISPLAY));
        return rows;
    };
    auto rows = refill({"alpha", "bravo", "charlie", "delta"}, 2, false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->screen.top, list->clientRegion().top + static_cast<int>(i)) << i;
        std::string line = screen->textLine(rows[i]->screen.top);
        EXPECT_NE(line.find(static_cast<UIW_BUTTON*>(rows[i])->text), std::string::npos) << line;
    }
    EXPECT_EQ(list->current(), rows[2]);
    EXPECT_TRUE(rows[2]->isCurrent());
    EXPECT_FALSE(rows[0]->isCurrent());
    // The current row is drawn in its own colours, the others alike.
    int x = rows[0]->screen.left;
    EXPECT_NE(screen->attribute(x, rows[2]->screen.top), screen->attribute(x, rows[1]->screen.top));
    EXPECT_EQ(screen->attribute(x, rows[0]->screen.top), screen->attribute(x, rows[1]->screen.top));

    auto prompts = refill({"one", "two", "six"}, 0, true);
    for (std::size_t i = 0; i < prompts.size(); ++i)
        EXPECT_EQ(prompts[i]->screen.top, list->clientRegion().top + static_cast<int>(i)) << i;
    EXPECT_NE(screen->textLine(prompts[2]->screen.top).find("six"), std::string::npos);
    EXPECT_EQ(screen->textLine(prompts[2]->screen.top + 1).find("delta"), std::string::npos);
    EXPECT_EQ(list->fields().size(), 3u);

    // A row taken out closes its gap; one added later goes below the last.
    delete list->removeObject(prompts[0]);
    EXPECT_EQ(prompts[1]->screen.top, list->clientRegion().top);
    auto* last = list->addObject(new UIW_PROMPT(0, 0, 10, "ten"));
    EXPECT_EQ(last->screen.top, prompts[2]->screen.top + 1);
}

TEST_F(KitTest, OpenComboListOrMenuPassesOnCodesMeantForTheMainWindow) {
    RecordingWindow* main = showMain();
    auto* dialog = new UIW_WINDOW("MAIN"); // a dialog in front with a combo box and a menu
    windows->addWindow(dialog);
    auto* combo = find<UIW_COMBO_BOX>(dialog, 11);
    dialog->setCurrent(combo);
    key(key::ENTER);
    ASSERT_TRUE(combo->isOpen());
    events->putEvent(KitEvent(10202)); // what the trend recorder queues after a write failure
    pump();
    EXPECT_EQ(main->codes, (std::vector<int>{10202}));
    EXPECT_TRUE(combo->isOpen()); // the list stays open and still takes its keys
    key(key::DOWN);
    key(key::ENTER);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(combo->current(), find(dialog, 755));

    main->codes.clear();
    dialog->menuBar()->openMenu(0);
    events->putEvent(KitEvent(19994));
    pump();
    EXPECT_EQ(main->codes, (std::vector<int>{19994}));
    EXPECT_TRUE(dialog->menuBar()->isOpen());
    key(key::ENTER); // the menu still chooses: Open queues 10101, which the dialog passes on
    EXPECT_FALSE(dialog->menuBar()->isOpen());
    EXPECT_EQ(main->codes, (std::vector<int>{19994, 10101}));
}

} // namespace

namespace {

// Text (-1) and graphics (4) memory screens.
class ScrollBarDrag : public KitTest, public ::testing::WithParamInterface<int> {
protected:
    ScrollBarDrag() : KitTest(GetParam()) {}
};

TEST_P(ScrollBarDrag, APressOnTheThumbTakesHoldOfItAndMovesReportTheValueUnderIt) {
    // A list that moves by the deltas it hears of and puts the thumb where it went.
    struct Follower : UIW_VT_LIST {
        using UIW_VT_LIST::UIW_VT_LIST;
        std::vector<int> deltas;
        int at = 0;
        int handleEvent(const KitEvent& e) override {
            if (e.type != EV_SCROLL)
                return UIW_VT_LIST::handleEvent(e);
            deltas.push_back(e.scroll.delta);
            at = std::clamp(at + e.scroll.delta, 0, 100);
            KitEvent moved(EV_SCROLL);
            moved.scroll.current = at;
            scrollBar()->handleEvent(moved);
            return EV_SCROLL;
        }
    };
    bool text = GetParam() < 0;
    auto* w = new UIW_WINDOW(0, 0, 30, 20);
    auto* list = new Follower(0, 0, 20, 18);
    auto* bar = new UIW_SCROLL_BAR(0, 0, 0, 0, SBF_VERTICAL, 0x224);
    list->addObject(bar);
    w->addObject(list);
    windows->addWindow(w);
    KitEvent range(EV_SCROLL_RANGE);
    range.scroll = {0, 0, 100, 10, 1};
    bar->handleEvent(range);
    const UIW_SCROLL_BAR::Track track = bar->track();
    ASSERT_GT(track.span, 4);
    int x = bar->screen.left + (bar->screen.right - bar->screen.left) / 2;
    int grip = track.length / 2; // the thumb's middle, not its first unit
    auto pointer = [&](int px, int py, std::uint8_t buttons) {
        screen->pushPointer(px, py, buttons);
        pump();
    };

    pointer(x, bar->thumbAt() + grip, 1);
    EXPECT_TRUE(list->deltas.empty()) << "a press on the thumb does not page";
    EXPECT_TRUE(bar->holdsThumb());
    int half = track.first + track.span / 2;
    pointer(x, half + grip, 1);
    EXPECT_EQ(list->deltas, (std::vector<int>{bar->valueAt(half)}));
    EXPECT_NEAR(bar->info.current, 50, 100 / track.span + 1);
    EXPECT_EQ(bar->thumbAt(), half) << "the thumb stands where it was dragged to";
    // Off the bar, even off the window, the drag goes on; past the end it stops at the end.
    pointer(text ? 2 : 16, track.first + track.span + 40, 1);
    EXPECT_EQ(bar->info.current, 100);
    EXPECT_EQ(bar->thumbAt(), track.first + track.span);
    pointer(x, track.first - 40, 1);
    EXPECT_EQ(bar->info.current, 0);
    std::size_t reported = list->deltas.size();
    pointer(x, track.first - 40, 0);
    EXPECT_FALSE(bar->holdsThumb());
    pointer(x, half, 0);
    EXPECT_EQ(list->deltas.size(), reported) << "after the release a move scrolls nothing";

    // Beside the thumb a click pages, on an arrow it steps, as before.
    pointer(x, bar->thumbAt() + track.length + 1, 1);
    pointer(x, bar->thumbAt() + track.length + 1, 0);
    pointer(x, bar->screen.bottom, 1);
    pointer(x, bar->screen.bottom, 0);
    EXPECT_EQ(
        std::vector<int>(list->deltas.begin() + static_cast<long>(reported), list->deltas.end()),
        (std::vector<int>{10, 1}));
    EXPECT_EQ(bar->info.current, 11);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScrollBarDrag, ::testing::Values(-1, 4), kittest::screenName);

// The caret is the string field's own: shown while the field is current in the
// front window, gone whenever it is not, and gone when drawn over.
class Caret : public KitTest, public ::testing::WithParamInterface<int> {
protected:
    Caret() : KitTest(GetParam()) {}
};

TEST_P(Caret, GoesWithItsField) {
    RecordingWindow* w = showMain();
    auto* s = find<UIW_STRING>(w, 3);
    pump();
    ASSERT_TRUE(screen->cursorVisible) << "the window opens with the field current";
    EXPECT_TRUE(s->screen.contains(screen->cursorX, screen->cursorY));
    EXPECT_EQ(display->cursorOwner(), s);

    key(key::TAB);
    EXPECT_FALSE(screen->cursorVisible) << "the field is no longer current";
    key(key::SHIFT_TAB);
    EXPECT_TRUE(screen->cursorVisible);

    auto* front = new UIW_WINDOW(2, 2, 30, 6);
    front->addObject(new UIW_BORDER());
    windows->addWindow(front);
    EXPECT_FALSE(screen->cursorVisible) << "its window is behind another";
    windows->removeWindow(front);
    delete front;
    EXPECT_TRUE(screen->cursorVisible) << "in front again";

    display->beginDraw(0, s->screen);
    display->rectangle(s->screen, mapPalette(ID_WINDOW, PS_NORMAL));
    display->endDraw();
    EXPECT_FALSE(screen->cursorVisible) << "drawn over";
    s->redisplay();
    EXPECT_TRUE(screen->cursorVisible) << "drawn again by its field";

    w->removeObject(s);
    EXPECT_FALSE(screen->cursorVisible) << "taken out of its window";
    w->addObject(s);
    w->addObject(s); // current again
    EXPECT_TRUE(screen->cursorVisible);

    windows->removeWindow(w);
    EXPECT_FALSE(screen->cursorVisible) << "its window removed";
    EXPECT_EQ(display->cursorOwner(), nullptr);
    windows->addWindow(w);
    ASSERT_TRUE(screen->cursorVisible);
    w->handleRequest(REQ_CLEAR); // its fields deleted while it shows its caret
    EXPECT_FALSE(screen->cursorVisible);
    EXPECT_EQ(display->cursorOwner(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, Caret, ::testing::Values(-1, 4),
                         [](const auto& info) { return info.param < 0 ? "text" : "graphics"; });

} // namespace

namespace {

TEST_F(KitTest, AFieldDrawnUnderAnOpenMenuStaysBeneathIt) {
    // A field that shows something new while a menu is down (a clock, a count) is
    // drawn under the open list, not over it.
    RecordingWindow* w = showMain();
    auto* menu = find<UIW_PULL_DOWN_MENU>(w, 1);
    key(key::F10);
    ASSERT_TRUE(menu->isOpen());
    const Region popUp = dynamic_cast<UIW_PULL_DOWN_ITEM*>(menu->fields()[0])->popUpRegion();
    UI_WINDOW_OBJECT* under = nullptr;
    for (UI_WINDOW_OBJECT* f : w->fields())
        if (f != menu && !f->screen.intersect(popUp).empty() &&
            (f->classID == ID_STRING || f->classID == ID_PROMPT || f->classID == ID_BIGNUM))
            under = f;
    ASSERT_NE(under, nullptr) << "a field of the test window lies under the File menu";
    auto shownInPopUp = [&] {
        std::string cells;
        for (int y = popUp.top; y <= popUp.bottom; ++y)
            cells += screen->textLine(y).substr(static_cast<std::size_t>(popUp.left),
                                                static_cast<std::size_t>(popUp.width())) +
                     "\n";
        return cells;
    };
    const std::string before = shownInPopUp();
    under->handleRequest(REQ_SET_TEXT, const_cast<char*>("########"));
    EXPECT_EQ(shownInPopUp(), before);
    EXPECT_TRUE(screen->contains("####")) << "the field shows its text beside the list";
}

} // namespace
