// The one line walk of the screens: the cells of each kind of line, and the
// in-memory screen drawing exactly those.
#include "line_walk.h"

#include "kit/memory_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells walk(int x1, int y1, int x2, int y2) {
    Cells cells;
    kit::walkLine(x1, y1, x2, y2, [&](int x, int y) { cells.emplace_back(x, y); });
    return cells;
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    Cells cells; // in the order walked
};

const LineCase lineCases[] = {
    {"single point", 4, 7, 4, 7, {{4, 7}}},
    {"horizontal", 2, 3, 5, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"horizontal leftwards", 5, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"vertical", 1, 1, 1, 4, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"vertical upwards", 1, 4, 1, 1, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"diagonal down", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"diagonal up", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {"diagonal up, given from its right end", 3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {"shallow", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {"shallow, given from its right end", 4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {"shallow rising", 0, 1, 4, 0, {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}}},
    {"steep", 0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"steep, given from its lower end", 1, 4, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"steep rising", 0, 4, 1, 0, {{0, 4}, {0, 3}, {1, 2}, {1, 1}, {1, 0}}},
    {"halfway tie", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
    {"negative coordinates", -2, -1, 1, -1, {{-2, -1}, {-1, -1}, {0, -1}, {1, -1}}},
};

TEST(LineWalk, CellsOfEachKindOfLine) {
    for (const LineCase& c : lineCases)
        EXPECT_EQ(walk(c.x1, c.y1, c.x2, c.y2), c.cells) << c.name;
}

// Every line from the middle of a 9 by 9 square and between its corners and
// edges: one cell per step of the longer axis, each next to the last, from
// one end to the other, the same cells from either end.
TEST(LineWalk, EveryLineIsConnectedEndToEndAndTheSameBothWays) {
    for (int x1 = -4; x1 <= 4; x1 += 2)
        for (int y1 = -4; y1 <= 4; y1 += 4)
            for (int x2 = -4; x2 <= 4; ++x2)
                for (int y2 = -4; y2 <= 4; ++y2) {
                    SCOPED_TRACE(testing::Message()
                                 << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
                    Cells cells = walk(x1, y1, x2, y2);
                    ASSERT_EQ(cells.size(),
                              static_cast<std::size_t>(
                                  std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
                    std::pair<int, int> a{x1, y1}, b{x2, y2};
                    EXPECT_TRUE((cells.front() == a && cells.back() == b) ||
                                (cells.front() == b && cells.back() == a));
                    for (std::size_t i = 1; i < cells.size(); ++i) {
                        EXPECT_LE(std::abs(cells[i].first - cells[i - 1].first), 1);
                        EXPECT_LE(std::abs(cells[i].second - cells[i - 1].second), 1);
                        EXPECT_NE(cells[i], cells[i - 1]);
                    }
                    EXPECT_EQ(walk(x2, y2, x1, y1), cells);
                }
}

// The in-memory graphics screen colours the walk's pixels and no other.
TEST(LineWalk, TheMemoryScreenDrawsTheWalkedPixels) {
    for (const LineCase& c : lineCases) {
        auto screen = kit::MemoryBackend::graphics();
        screen->beginDraw({0, 0, 639, 479});
        screen->line(c.x1 + 10, c.y1 + 10, c.x2 + 10, c.y2 + 10, kit::YELLOW);
        screen->endDraw();
        Cells drawn;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (screen->pixel(x, y) == kit::YELLOW)
                    drawn.emplace_back(x - 10, y - 10);
        Cells expected = c.cells;
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
            return std::pair(a.second, a.first) < std::pair(b.second, b.first);
        });
        EXPECT_EQ(drawn, expected) << c.name;
    }
}

} // namespace
