// The style painter's plain operations on the in-memory screens: a fill kept
// inside its clip, a text row on its own fill, a bitmap band kept inside its clip.

#include "kit/memory_display.h"
#include "kit/painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kit;

namespace {

// Sets the colour for both kinds of screen: the graphics tests read colorBackground back as
// pixels, the text test reads colorAttrib.
Palette solid(std::uint8_t background, std::uint8_t attrib = 0x70) {
    Palette p;
    p.colorBackground = background;
    p.colorForeground = BLACK;
    p.colorAttrib = attrib;
    return p;
}

struct Screen {
    // The raw pointer and isText() are both taken before the move, which leaves backend empty.
    explicit Screen(std::unique_ptr<MemoryBackend> backend) : memory(backend.get()) {
        bool text = backend->isText();
        if (text)
            display =
                std::make_unique<TextDisplay>(std::shared_ptr<DisplayBackend>(std::move(backend)));
        else
            display = std::make_unique<GraphicsDisplay>(
                std::shared_ptr<DisplayBackend>(std::move(backend)));
    }
    // Not owned: the display keeps the backend alive, so this is valid only as long as the
    // display.
    MemoryBackend* memory;
    std::unique_ptr<Display> display;
};

struct ClipCase {
    const char* name;
    Region clip;
    int firstColumn, lastColumn; // of row 12 that take the colour; first > last: none
};

// Both tests paint columns 10 to 50, and region ends are inclusive. A clip ending at 30 leaves 10
// to 30; one starting at 60 misses the area, so 1 and 0 give a range that no column meets.
const ClipCase clipCases[] = {
    {"clip wider than the area", {0, 0, 99, 99}, 10, 50},
    {"clip cuts the right end", {0, 0, 30, 99}, 10, 30},
    {"clip cuts the left end", {20, 0, 99, 99}, 20, 50},
    {"clip beside the area", {60, 0, 99, 99}, 1, 0},
};

TEST(StylePainter, AFillStaysInsideItsClip) {
    for (const ClipCase& c : clipCases) {
        // A new screen for each case, so no colour is left over from the one before.
        Screen s(MemoryBackend::graphics());
        StylePainter(*s.display).fill({10, 10, 50, 20}, solid(RED), c.clip);
        // Goes past column 50 to catch paint outside the area as well as gaps within it.
        for (int x = 0; x < 70; ++x)
            EXPECT_EQ(s.memory->pixel(x, 12) == RED, x >= c.firstColumn && x <= c.lastColumn)
                << c.name << ", column " << x;
    }
}

TEST(StylePainter, ABitmapBandStaysInsideItsClip) {
    for (const ClipCase& c : clipCases) {
        Screen s(MemoryBackend::graphics());
        // 41 columns from 10 reach column 50, as in the fill. Four rows from 10 are 10 to 13, so
        // row 12 is painted and row 14 is not.
        std::vector<std::uint8_t> band(41 * 4, YELLOW);
        StylePainter(*s.display).bitmap(10, 10, 41, 4, band, c.clip);
        for (int x = 0; x < 70; ++x)
            EXPECT_EQ(s.memory->pixel(x, 12) == YELLOW, x >= c.firstColumn && x <= c.lastColumn)
                << c.name << ", column " << x;
        EXPECT_NE(s.memory->pixel(c.firstColumn, 14), YELLOW) << c.name << ": four rows, no more";
    }
}

TEST(StylePainter, ATextRowStandsOnItsOwnFill) {
    Screen text(MemoryBackend::text(80, 25));
    // A different colour underneath shows where the row's fill ends.
    text.memory->fillRect({0, 0, 79, 24}, solid(BLUE, 0x1F));
    StylePainter(*text.display).textRow({2, 24, 40, 24}, "Samples: 12", solid(LIGHTGRAY, 0x70));
    // Two untouched columns, 11 characters of text, then three blanks make 16.
    EXPECT_EQ(text.memory->textLine(24).substr(0, 16), "  Samples: 12   ");
    EXPECT_EQ(text.memory->attribute(2, 24), 0x70);
    EXPECT_EQ(text.memory->attribute(40, 24), 0x70) << "the rest of the row filled";
    EXPECT_EQ(text.memory->attribute(41, 24), 0x1F);

    Screen graphics(MemoryBackend::graphics());
    TextStyle small;
    small.font = 5;
    StylePainter(*graphics.display)
        .textRow({8, 460, 400, 475}, "Samples: 12", solid(LIGHTGRAY), small);
    const MemoryBackend::TextDraw* drawn = graphics.memory->findText("Samples: 12");
    ASSERT_NE(drawn, nullptr);
    // The text is drawn with the whole row as its region, not just the width of its letters.
    EXPECT_EQ(drawn->region, (Region{8, 460, 400, 475}));
    EXPECT_EQ(drawn->style.font, 5);
    EXPECT_EQ(graphics.memory->pixel(400, 460), LIGHTGRAY);
    // Column 400 still belongs to the row, 401 does not.
    EXPECT_EQ(graphics.memory->pixel(401, 460), BLACK);
}

} // namespace
