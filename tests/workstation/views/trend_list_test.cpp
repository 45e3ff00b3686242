// The trend list over a file of lines: rows, moves, pages, the scroll bar's scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/controls.h"
#include "views/trend_list.h"
#include "workbench.h"

namespace {

using namespace kit;

// A list five rows high (text screen, 40 columns) in a window of its own.
class TrendListView : public apptest::Workbench {
protected:
    void SetUp() override {
        Workbench::SetUp();
        box = new UIW_WINDOW(0, 0, 40, boxLines);
        list = new TrendList(0, 0, 0, 0, WOF_NON_FIELD_REGION);
        box->addObject(list);
        windowManager->addWindow(box);
    }
    static std::string line(int k) { return "line " + std::to_string(k); }
    // A trend file of n lines "line 1" ... behind 47 header bytes, opened with count.
    void open(int n, int count) {
        std::string bytes(47, '\0');
        for (int k = 1; k <= n; ++k) {
            bytes += line(k) + "\n";
        }
        openBytes(bytes, count);
    }
    void openBytes(const std::string& bytes, int count) {
        drive->write("t.47t", bytes);
        ASSERT_EQ(list->openTrendList("c:\\t.47t", nullptr, 100, count, 47), 1);
    }
    // As the recorder does: append, count, tell the list.
    void append(int k) {
        const std::string text = line(k) + "\n";
        ASSERT_TRUE(list->trendFile->appendText(text.data(), text.size()));
        list->handleEvent(KitEvent(TREND_LINE_ADDED));
    }
    void send(int code) { list->handleEvent(KitEvent(code)); }
    std::string rowText(int i) { return list->row(i) != nullptr ? list->row(i)->rowText : "?"; }
    // Rows 0..4 show lines first..first+4.
    void expectRows(int first) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(rowText(i), line(first + i)) << "row " << i;
        }
        EXPECT_EQ(list->topLine, first);
        EXPECT_EQ(list->bottomLine, first + 4);
        EXPECT_EQ(list->currentRowIndex(), list->currentLine - list->topLine);
    }
    int thumb() { return list->trendScrollBar->info.current; }
    void click(int column, int lineOnScreen) {
        KitEvent e(DEVICE_MOUSE, M_LEFT_DOWN);
        e.position = {column, lineOnScreen};
        windowManager->handleEvent(e);
    }

    void pointer(int raw, int column, int lineOnScreen) {
        KitEvent e(DEVICE_MOUSE, raw);
        e.position = {column, lineOnScreen};
        windowManager->handleEvent(e);
    }

    int boxLines = 5;
    UIW_WINDOW* box = nullptr;
    TrendList* list = nullptr;
};

// A taller list on the 640 by 480 graphics screen, where the thumb is a box of pixels.
class TrendListDrag : public TrendListView {
protected:
    TrendListDrag() {
        graphicsScreen = true;
        boxLines = 20;
    }
};

TEST_F(TrendListView, AnEmptyFileHasOneEmptyExtraRowAndTheThumbAtOne) {
    open(0, 0);
    EXPECT_EQ(list->rowsVisible, 5);
    EXPECT_EQ(list->rowsShown, 0);
    EXPECT_EQ(list->rowObjects, 1);
    EXPECT_EQ(list->bottomLine, 0);
    EXPECT_EQ(list->currentLine, 0);
    EXPECT_EQ(rowText(0), "");
    EXPECT_FALSE(list->row(0)->isSelectable());
    EXPECT_EQ(thumb(), 1);
    send(EV_BOTTOM);
    send(EV_TOP);
    EXPECT_EQ(list->bottomLine, 0);
}

TEST_F(TrendListView, ARecordingGrowsTheRowsThenFollowsTheNewestLine) {
    open(0, 0);
    for (int k = 1; k <= 3; ++k) {
        append(k);
    }
    EXPECT_EQ(list->rowsShown, 3);
    EXPECT_EQ(list->rowObjects, 4) << "three lines and an empty extra row";
    EXPECT_EQ(rowText(2), line(3));
    EXPECT_EQ(rowText(3), "");
    EXPECT_FALSE(list->row(3)->isSelectable());
    EXPECT_EQ(list->currentRowIndex(), 2);
    for (int k = 4; k <= 20; ++k) {
        append(k);
        if (k == 5) {
            EXPECT_EQ(list->rowObjects, 5);
            EXPECT_EQ(list->lastRowFull, 1);
        }
    }
    expectRows(16);
    EXPECT_EQ(list->currentLine, 20);
    EXPECT_EQ(thumb(), 30000);

    send(EV_TOP);
    expectRows(1);
    EXPECT_EQ(list->currentLine, 1);
    EXPECT_EQ(thumb(), 1);
    send(EV_BOTTOM);
    expectRows(16);
    EXPECT_EQ(list->currentLine, 20);
    EXPECT_EQ(thumb(), 30000);
}

TEST_F(TrendListView, MovesAndPagesKeepTheCurrentLineInTheRows) {
    open(20, 20);
    send(EV_DOWN);
    EXPECT_EQ(list->currentLine, 2);
    EXPECT_EQ(thumb(), 1578) << "(1 / 19) x 30000";
    send(EV_PAGE_DOWN); // to the last row
    EXPECT_EQ(list->currentLine, 5);
    send(EV_DOWN);
    send(EV_DOWN);
    expectRows(3);
    EXPECT_EQ(list->currentLine, 7);
    send(EV_PAGE_UP); // to the first row
    EXPECT_EQ(list->currentLine, 3);
    send(EV_PAGE_UP); // a page back from line 3 stops at line 1
    expectRows(1);
    EXPECT_EQ(list->currentLine, 1);
    send(EV_UP);
    expectRows(1);
    send(EV_PAGE_DOWN);
    send(EV_PAGE_DOWN);
    expectRows(6);
    EXPECT_EQ(list->currentLine, 10);
    send(EV_UP);
    send(EV_PAGE_UP);
    send(EV_UP);
    expectRows(5);
    EXPECT_EQ(list->currentLine, 5);
}

TEST_F(TrendListView, TheThumbUsesSinglePrecision) {
    open(4, 4);
    send(EV_DOWN);
    EXPECT_EQ(list->currentLine, 2);
    EXPECT_EQ(thumb(), 10000) << "(1/3) x 30000 rounded to single precision first";
}

TEST_F(TrendListView, AScrollOverTheWholeScaleReachesTheLastLine) {
    open(1000, 1000);
    KitEvent e(EV_SCROLL);
    e.scroll.delta = 30000;
    list->handleEvent(e);
    EXPECT_EQ(list->currentLine, 1000);
    expectRows(996);
    EXPECT_EQ(thumb(), 30000);
    e.scroll.delta = -15000;
    list->handleEvent(e);
    EXPECT_EQ(list->currentLine, 500);
    EXPECT_EQ(list->topLine, 500);
    EXPECT_EQ(rowText(0), line(500));
}

TEST_F(TrendListView, ALongLineIsOneRowAndAnUnknownCountIsCounted) {
    std::string bytes(47, '\0');
    bytes += line(1) + "\n" + std::string(99, 'a') + std::string(20, 'b') + "\n\n" + line(4) + "\n";
    openBytes(bytes, -1);
    EXPECT_EQ(list->lineCount(), 4) << "the empty third line counts";
    EXPECT_EQ(rowText(0), line(1));
    EXPECT_EQ(rowText(1), std::string(99, 'a')) << "as much of the line as the row holds";
    EXPECT_EQ(rowText(2), "");
    EXPECT_EQ(rowText(3), line(4));
    EXPECT_EQ(rowText(4), "") << "the extra row: the rest of the long line is no row";
    send(EV_BOTTOM);
    EXPECT_EQ(list->currentLine, 4);
    EXPECT_EQ(list->currentRowIndex(), 3);
    send(EV_TOP);
    EXPECT_EQ(rowText(1), std::string(99, 'a'));
}

// Line k of a file whose lines are all `length` characters before their line end (a
// length below 0: each line its own length, 0 to 300): a letter that changes from
// line to line, the line's number, then filler.
std::string lineOf(int k, int length) {
    int n = length >= 0 ? length : (k * 37) % 301;
    std::string s = std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k) + "-";
    s.resize(static_cast<std::size_t>(n), static_cast<char>('A' + k % 26));
    return s;
}

TEST_F(TrendListView, EveryLineIsOneRowAndReachableWhateverItsLength) {
    constexpr int N = 40;
    for (int length : {1, 99, 100, 101, 120, 300, -1}) {
        SCOPED_TRACE("lines of " + std::to_string(length));
        std::string bytes(47, '\0');
        for (int k = 1; k <= N; ++k) {
            bytes += lineOf(k, length) + "\n";
        }
        openBytes(bytes, N);
        // The rows show lines top to top + 4, each as much of it as a row holds (99
        // characters), and the highlighted row is the current line's.
        auto view = [&](int top, int current) {
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(rowText(i), lineOf(top + i, length).substr(0, 99)) << "row " << i;
            }
            EXPECT_EQ(list->topLine, top);
            EXPECT_EQ(list->bottomLine, top + 4);
            EXPECT_EQ(list->currentLine, current);
            ASSERT_NE(list->row(current - top), nullptr);
            EXPECT_TRUE(list->row(current - top)->isCurrent());
        };
        send(EV_BOTTOM);
        view(N - 4, N);
        pointer(M_LEFT_DOWN, 5, 1); // a pick on the second row
        pointer(M_LEFT_UP, 5, 1);
        view(N - 4, N - 3);
        send(EV_PAGE_UP);
        view(N - 4, N - 4);
        send(EV_PAGE_UP);
        view(N - 9, N - 9);
        send(EV_PAGE_DOWN);
        view(N - 9, N - 5);
        send(EV_PAGE_DOWN);
        view(N - 4, N);
        for (int k = N - 1; k >= 1; --k) {
            send(EV_UP);
            view(std::min(k, N - 4), k);
        }
        for (int k = 2; k <= N; ++k) {
            send(EV_DOWN);
            view(std::max(1, k - 4), k);
        }
        send(EV_TOP);
        view(1, 1);
    }
}

TEST_F(TrendListView, AJumpBackOverMegabytesOfLongLinesReachesTheFirstLine) {
    // Far more bytes than one read back takes, however often the reads have grown.
    constexpr int N = 40000;
    std::string bytes(47, '\0');
    for (int k = 1; k <= N; ++k) {
        bytes += lineOf(k, 300) + "\n";
    }
    openBytes(bytes, N);
    send(EV_BOTTOM);
    ASSERT_EQ(rowText(4), lineOf(N, 300).substr(0, 99));
    KitEvent e(EV_SCROLL);
    e.scroll.delta = -30000;
    list->handleEvent(e);
    EXPECT_EQ(list->currentLine, 1);
    EXPECT_EQ(list->topLine, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rowText(i), lineOf(1 + i, 300).substr(0, 99)) << "row " << i;
    }
}

TEST_F(TrendListView, APickOnARowMakesItsLineCurrentAndOnTheScrollBarScrolls) {
    open(20, 20);
    click(5, 2);
    EXPECT_EQ(list->currentLine, 3);
    EXPECT_EQ(list->currentRowIndex(), 2);
    EXPECT_EQ(list->trendScrollBar->screen.left, 39);
    click(39, 3); // the track below the thumb: a page on
    EXPECT_EQ(list->currentLine, 8) << "the scroll bar's page, not a row's line";
    EXPECT_EQ(list->currentRowIndex(), list->currentLine - list->topLine);
}

TEST_F(TrendListDrag, TheDraggedThumbLandsOnTheLineItsPlaceStandsFor) {
    constexpr int N = 200000;
    open(N, N);
    UIW_SCROLL_BAR* bar = list->trendScrollBar;
    const UIW_SCROLL_BAR::Track track = bar->track();
    ASSERT_GT(track.span, 100);
    ASSERT_GT(track.length, 2);
    const int x = (bar->screen.left + bar->screen.right) / 2;
    const int grip = track.length / 2; // held by its middle
    // The list puts its thumb at (line - 1) / (N - 1) x 30000: the line a value stands for.
    auto lineFor = [&](int value) {
        return 1 + static_cast<int>(std::lround(static_cast<double>(value) * (N - 1) / 30000.0));
    };
    auto expectView = [&] {
        for (int i = 0; i < list->rowsShown; ++i) {
            EXPECT_EQ(rowText(i), line(list->topLine + i)) << "row " << i;
        }
        EXPECT_EQ(list->currentRowIndex(), list->currentLine - list->topLine);
        EXPECT_EQ(thumb(), list->thumbPosition() < 1 ? 1 : list->thumbPosition());
    };

    pointer(M_LEFT_DOWN, x, bar->thumbAt() + grip);
    EXPECT_EQ(list->currentLine, 1) << "a press on the thumb takes hold of it, it does not page";
    for (int k : {track.span / 2, track.span / 4, track.span - 3, 7, track.span / 3}) {
        int place = track.first + k;
        SCOPED_TRACE("thumb dragged to " + std::to_string(k));
        // Along the bar, then beside it in the rows: the thumb stays held.
        pointer(M_MOVE, k % 2 == 0 ? x : list->screen.left + 30, place + grip);
        EXPECT_NEAR(list->currentLine, lineFor(bar->valueAt(place)), 2 + N / 30000);
        EXPECT_NEAR(bar->thumbAt(), place, 1) << "the thumb is drawn where it was dragged";
        expectView();
    }
    pointer(M_MOVE, x, bar->screen.bottom + 100);
    EXPECT_EQ(list->currentLine, N);
    EXPECT_EQ(list->bottomLine, N);
    EXPECT_EQ(thumb(), 30000);
    expectView();
    pointer(M_MOVE, x, 0);
    EXPECT_EQ(list->currentLine, 1);
    EXPECT_EQ(list->topLine, 1);
    expectView();
    pointer(M_MOVE, x, track.first + track.span / 2 + grip);
    int middle = list->currentLine;
    EXPECT_NEAR(middle, N / 2, N / 100);
    pointer(M_LEFT_UP, x, track.first + track.span / 2 + grip);
    pointer(M_MOVE, x, track.first + grip);
    EXPECT_EQ(list->currentLine, middle) << "released: the pointer moves alone";

    // Beside the thumb a click still pages, an arrow steps.
    pointer(M_LEFT_DOWN, x, bar->screen.bottom - track.length - 2);
    pointer(M_LEFT_UP, x, bar->screen.bottom - track.length - 2);
    EXPECT_EQ(list->currentLine, middle + list->rowsShown);
    pointer(M_LEFT_DOWN, x, bar->screen.top + 1);
    pointer(M_LEFT_UP, x, bar->screen.top + 1);
    EXPECT_EQ(list->currentLine, middle + list->rowsShown - 1);
    expectView();
}

} // namespace
