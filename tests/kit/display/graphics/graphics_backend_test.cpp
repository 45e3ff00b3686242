// The SDL back-end on SDL's offscreen driver: sizes, fonts, drawing and
// clipping read back from the screen, and the wake-up of waitInput.
#include "kit/display_backend.h"
#include "kit/graphics_capture.h"
#include "line_walk.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <cstdlib>
#include <initializer_list>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint32_t rgbOf[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

kit::Palette solid(std::uint8_t foreground, std::uint8_t background) {
    kit::Palette p;
    p.colorForeground = foreground;
    p.colorBackground = background;
    return p;
}

class GraphicsScreen : public ::testing::Test {
protected:
    void open(int mode = 4) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        screen = kit::makeGraphicsBackend(mode);
        ASSERT_TRUE(screen->installed());
        screen->fillRect({0, 0, screen->width() - 1, screen->height() - 1},
                         solid(kit::WHITE, kit::BLUE));
    }

    void capture() {
        int w = 0, h = 0;
        ASSERT_TRUE(kit::captureGraphicsScreen(rgb, w, h));
        ASSERT_EQ(w, screen->width());
        ASSERT_EQ(h, screen->height());
    }

    // The colour index at (x, y) of the last capture, -1 for a foreign colour.
    int at(int x, int y) const {
        std::uint32_t p = rgb.at(static_cast<std::size_t>(y) * screen->width() + x);
        for (int i = 0; i < 16; ++i)
            if (rgbOf[i] == p)
                return i;
        return -1;
    }

    // How many pixels of region r have colour c.
    int count(const kit::Region& r, int c) const {
        int n = 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                n += at(x, y) == c;
        return n;
    }

    std::unique_ptr<kit::DisplayBackend> screen;
    std::vector<std::uint32_t> rgb;
};

struct ModeCase {
    int mode;
    int height;
    int cellHeight;
};

class GraphicsModes : public GraphicsScreen, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(GraphicsModes, LogicalSizeCellsAndFontsThatFit) {
    open(GetParam().mode);
    EXPECT_FALSE(screen->isText());
    EXPECT_EQ(screen->width(), 640);
    EXPECT_EQ(screen->height(), GetParam().height);
    EXPECT_EQ(screen->cellWidth(), 8);
    EXPECT_EQ(screen->cellHeight(), GetParam().cellHeight);
    // Font 0 keeps to the character cell; 1 and 5 are smaller; 3 fits the cell.
    int h0 = screen->textHeight("W", 0);
    EXPECT_LE(h0, GetParam().cellHeight);
    EXPECT_GE(h0, GetParam().cellHeight - 3);
    EXPECT_EQ(screen->textWidth("MMiW", 0), 4 * 8);
    EXPECT_LT(screen->textHeight("W", 1), h0);
    EXPECT_LT(screen->textHeight("W", 5), h0);
    EXPECT_LE(screen->textHeight("W", 3), GetParam().cellHeight);
    EXPECT_LT(screen->textWidth("iiii", 3), screen->textWidth("WWWW", 3)); // proportional
    capture();
    EXPECT_EQ(at(639, GetParam().height - 1), kit::BLUE);
}

// Font 5, of the trend rows: seven pixels a character on both screens, so that
// headings placed once stand over the columns; its text, ascenders to
// descenders, within a row of its height and one pixel more; on 350 lines it
// fits the 9 pixels the status line keeps for its text. Its digits are at least
// 7 pixels tall there (8 on 480 lines).
TEST_P(GraphicsModes, FontFiveIsFixedWidthAndItsTextFitsATrendRow) {
    open(GetParam().mode);
    EXPECT_EQ(screen->textWidth("iiii", 5), 28);
    EXPECT_EQ(screen->textWidth("WWWW", 5), 28);
    const int h = screen->textHeight("W", 5);
    const bool ega = GetParam().height == 350;
    if (ega) {
        EXPECT_LE(h, 9);
    }
    EXPECT_GE(h + 1, ega ? 10 : 14) << "a trend row's height";
    // Where ink falls, drawn in a tall region (y0 is where a row of h + 1 would start).
    auto inkRows = [&](const char* text, int& first, int& last) {
        screen->fillRect({0, 0, 639, 99}, solid(kit::WHITE, kit::BLUE));
        const int y0 = 50 - (60 - h) / 2;
        screen->text({10, y0, 629, y0 + 59}, text, solid(kit::WHITE, kit::BLUE), true, {5});
        capture();
        first = 1000;
        last = -1;
        for (int y = 0; y < 100; ++y)
            if (count({0, y, 639, y}, kit::WHITE) > 0) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
        first -= 50; // rows from the top of a row of h + 1
        last -= 50;
    };
    int first = 0, last = 0;
    inkRows("(|)[]{}_gjpqy0123456789W", first, last);
    EXPECT_GE(first, 0) << "nothing above the row";
    EXPECT_LE(last, h) << "nothing below the row";
    inkRows("0123456789", first, last);
    EXPECT_GE(last - first + 1, ega ? 7 : 8) << "digits tall enough to read";
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphicsModes,
                         ::testing::Values(ModeCase{4, 480, 16}, ModeCase{3, 350, 14}),
                         [](const auto& info) { return "Graphics640x" + std::to_string(info.param.height); });

// The indices of a PNG in the VGA palette; empty when it cannot be read.
std::vector<int> readShot(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    bool ok = png_image_finish_read(&image, nullptr, px.data(), 0, nullptr);
    png_image_free(&image);
    std::vector<int> out;
    for (std::size_t i = 0; ok && i + 2 < px.size(); i += 3) {
        std::uint32_t c = static_cast<std::uint32_t>(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        out.push_back(static_cast<int>(std::find(rgbOf, rgbOf + 16, c) - rgbOf));
    }
    return out;
}

TEST_F(GraphicsScreen, ScreenshotWhenAShowFindsTheFrameChanged) {
    const std::string path = ::testing::TempDir() + "kit-shot-" + std::to_string(getpid()) + ".png";
    auto exists = [](const std::string& p) { return access(p.c_str(), F_OK) == 0; };
    std::remove(path.c_str());
    for (auto [mode, height] : {std::pair{4, 480}, std::pair{3, 350}}) {
        SCOPED_TRACE(height);
        setenv("QL470_SCREENSHOT", path.c_str(), 1);
        screen.reset();
        open(mode); // a blue screen, drawn outside begin/end
        std::remove(path.c_str());
        EXPECT_FALSE(exists(path)) << "drawing alone writes nothing";
        screen->show();
        int w = 0, h = 0;
        std::vector<int> shot = readShot(path, w, h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, height);
        EXPECT_EQ(std::count(shot.begin(), shot.end(), kit::BLUE), 640 * height);
        // An unchanged frame is not written again, nor is a frame not yet shown.
        std::remove(path.c_str());
        screen->show();
        screen->beginDraw({0, 0, 9, 9});
        screen->fillRect({0, 0, 9, 9}, solid(kit::BLACK, kit::BLUE));
        screen->endDraw();
        screen->show();
        EXPECT_FALSE(exists(path));
        screen->beginDraw({0, 0, 639, height - 1});
        screen->beginDraw({10, 20, 19, 29});
        screen->fillRect({0, 0, 100, 100}, solid(kit::BLACK, kit::RED));
        screen->endDraw();
        screen->endDraw();
        screen->fillRect({600, 0, 609, 0}, solid(kit::BLACK, kit::GREEN));
        EXPECT_FALSE(exists(path));
        screen->show();
        shot = readShot(path, w, h);
        ASSERT_EQ(shot.size(), 640u * static_cast<unsigned>(height));
        EXPECT_EQ(shot[20 * 640 + 10], kit::RED);
        EXPECT_EQ(shot[29 * 640 + 19], kit::RED);
        EXPECT_EQ(shot[30 * 640 + 19], kit::BLUE);
        EXPECT_EQ(std::count(shot.begin(), shot.end(), kit::RED), 100);
        EXPECT_EQ(std::count(shot.begin(), shot.end(), kit::GREEN), 10);
        EXPECT_FALSE(exists(path + ".tmp"));
        std::remove(path.c_str());
    }
    // Unset: nothing is written.
    unsetenv("QL470_SCREENSHOT");
    screen.reset();
    open();
    screen->fillRect({0, 0, 9, 9}, solid(kit::BLACK, kit::RED));
    screen->show();
    EXPECT_FALSE(exists(path));
}

// The window shows the frame as it was at the last show, changed parts and all,
// with the text cursor inverted over it.
TEST_F(GraphicsScreen, TheWindowShowsTheFrameAtEachShow) {
    open();
    std::vector<std::uint32_t> window;
    int w = 0, h = 0;
    auto look = [&] {
        ASSERT_TRUE(kit::captureGraphicsWindow(window, w, h));
        ASSERT_EQ(w, 640) << "one window pixel per screen pixel on this display";
        ASSERT_EQ(h, 480);
        capture();
    };
    auto shown = [&](int x, int y) { return window[static_cast<std::size_t>(y) * 640 + x]; };
    screen->show();
    look();
    EXPECT_EQ(window, rgb);
    // Drawn, not yet shown: the window still has the old frame.
    screen->fillRect({10, 20, 19, 29}, solid(kit::BLACK, kit::RED));
    screen->text({100, 300, 199, 315}, "Samples: 12", solid(kit::BLACK, kit::WHITE), true, {});
    screen->line(0, 479, 639, 0, kit::YELLOW);
    look();
    EXPECT_EQ(shown(10, 20), rgbOf[kit::BLUE]);
    screen->show();
    look();
    EXPECT_EQ(window, rgb) << "every change shown";
    EXPECT_EQ(shown(10, 20), rgbOf[kit::RED]);
    // The cursor: inverted where it is, gone from where it was.
    screen->setCursor(400, 100, true);
    screen->show();
    look();
    EXPECT_EQ(shown(400, 100), rgbOf[kit::BLUE] ^ 0xFFFFFFu);
    EXPECT_EQ(shown(401, 115), rgbOf[kit::BLUE] ^ 0xFFFFFFu);
    EXPECT_EQ(shown(402, 100), rgbOf[kit::BLUE]);
    screen->setCursor(500, 100, true);
    screen->fillRect({0, 0, 5, 5}, solid(kit::BLACK, kit::GREEN));
    screen->show();
    look();
    EXPECT_EQ(shown(400, 100), rgbOf[kit::BLUE]);
    EXPECT_EQ(shown(500, 100), rgbOf[kit::BLUE] ^ 0xFFFFFFu);
    screen->setCursor(500, 100, false);
    screen->show();
    look();
    EXPECT_EQ(window, rgb);
}

TEST_F(GraphicsScreen, DrawingIsClippedToTheNestedDrawRegions) {
    open();
    screen->beginDraw({10, 10, 59, 59});
    screen->beginDraw({30, 30, 100, 100}); // the inner region stays inside the outer one
    screen->fillRect({0, 0, 200, 200}, solid(kit::BLACK, kit::RED));
    screen->endDraw();
    screen->line(10, 20, 59, 20, kit::WHITE);
    screen->line(0, 0, 100, 100, kit::YELLOW); // runs out of the region
    screen->border({12, 40, 25, 50}, kit::BLACK);
    screen->endDraw();
    capture();
    EXPECT_EQ(count({30, 30, 59, 59}, kit::RED) + count({30, 30, 59, 59}, kit::YELLOW), 30 * 30);
    EXPECT_EQ(at(29, 31), kit::BLUE);
    EXPECT_EQ(at(60, 31), kit::BLUE);
    EXPECT_EQ(count({10, 20, 59, 20}, kit::WHITE) + count({10, 20, 59, 20}, kit::YELLOW), 50);
    EXPECT_EQ(at(9, 20), kit::BLUE);
    EXPECT_EQ(at(15, 15), kit::YELLOW);
    EXPECT_EQ(at(9, 9), kit::BLUE);
    EXPECT_EQ(at(60, 60), kit::BLUE);
    // The outline: every edge pixel black, the inside untouched.
    EXPECT_EQ(count({12, 40, 25, 40}, kit::BLACK), 14);
    EXPECT_EQ(count({12, 40, 12, 50}, kit::BLACK), 11);
    EXPECT_EQ(count({25, 40, 25, 50}, kit::BLACK), 11);
    EXPECT_EQ(count({13, 41, 24, 49}, kit::BLACK), 0);
}

// Lines of every slope colour the pixels of the screens' one line walk, and only those.
TEST_F(GraphicsScreen, LinesColourTheWalkedPixels) {
    struct Line {
        int x1, y1, x2, y2;
    };
    const Line lines[] = {{10, 10, 60, 10},   {10, 30, 10, 80},   {100, 10, 150, 60},
                          {250, 10, 200, 60}, {300, 10, 400, 40}, {450, 60, 470, 10},
                          {500, 10, 502, 11}, {600, 50, 600, 50}};
    open();
    for (const Line& l : lines)
        screen->line(l.x1, l.y1, l.x2, l.y2, kit::YELLOW);
    capture();
    for (const Line& l : lines) {
        int cells = 0;
        kit::walkLine(l.x1, l.y1, l.x2, l.y2, [&](int x, int y) {
            EXPECT_EQ(at(x, y), kit::YELLOW) << x << "," << y;
            ++cells;
        });
        kit::Region box{std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2),
                        std::max(l.y1, l.y2)};
        EXPECT_EQ(count(box, kit::YELLOW), cells) << l.x1 << "," << l.y1;
    }
}

TEST_F(GraphicsScreen, TextIsPlacedInItsRegionInCrispColours) {
    open();
    const kit::Region left{100, 100, 299, 131}, centre{100, 200, 299, 231};
    kit::TextStyle centred;
    centred.align = kit::HAlign::center;
    screen->beginDraw({0, 0, 639, 479});
    screen->text(left, "HHHH", solid(kit::BLACK, kit::LIGHTGRAY), true, {});
    screen->text(centre, "HHHH", solid(kit::WHITE, kit::BLUE), false, centred);
    screen->text({100, 300, 107, 315}, "WWWWWWWW", solid(kit::YELLOW, kit::BLUE), false, {});
    screen->endDraw();
    capture();
    // Filled text: only the two palette colours inside the region.
    EXPECT_EQ(count(left, kit::BLACK) + count(left, kit::LIGHTGRAY), left.width() * left.height());
    EXPECT_GT(count({100, 100, 131, 131}, kit::BLACK), 20);
    EXPECT_EQ(count({140, 100, 299, 131}, kit::BLACK), 0);
    // Vertically centred: the rows above and below the middle cell are empty.
    EXPECT_EQ(count({100, 100, 299, 107}, kit::BLACK), 0);
    EXPECT_EQ(count({100, 124, 299, 131}, kit::BLACK), 0);
    // Unfilled and centred: the 32 pixels of text sit around x = 200.
    EXPECT_EQ(count({100, 200, 299, 231}, kit::BLUE) + count({100, 200, 299, 231}, kit::WHITE),
              200 * 32);
    EXPECT_EQ(count({100, 200, 179, 231}, kit::WHITE), 0);
    EXPECT_EQ(count({220, 200, 299, 231}, kit::WHITE), 0);
    EXPECT_GT(count({184, 200, 215, 231}, kit::WHITE), 20);
    // Clipped to its region.
    EXPECT_GT(count({100, 300, 107, 315}, kit::YELLOW), 0);
    EXPECT_EQ(count({108, 290, 200, 320}, kit::YELLOW), 0);
}

TEST_F(GraphicsScreen, HotKeysAndUnavailableItemsAndCharsets) {
    open();
    kit::TextStyle hot;
    hot.hotKeys = true;
    kit::TextStyle grey = hot;
    grey.unavailable = true;
    const auto face = solid(kit::BLACK, kit::LIGHTGRAY);
    screen->beginDraw({0, 0, 639, 479});
    screen->text({0, 0, 63, 15}, "&File", face, true, hot);
    screen->text({0, 20, 63, 35}, "F&&x", face, true, hot);
    screen->text({0, 40, 63, 55}, "&Save", face, true, grey);
    kit::TextStyle cp437;
    cp437.charset = kit::Charset::cp437;
    screen->text({0, 60, 7, 75}, "\xEA", face, true, cp437);
    screen->text({8, 60, 15, 75}, "\xEA", face, true, {});
    screen->endDraw();
    capture();
    // "&&" is one "&": three cells of text, the fourth empty.
    EXPECT_GT(count({16, 20, 23, 35}, kit::BLACK), 0);
    EXPECT_EQ(count({24, 20, 63, 35}, kit::BLACK), 0);
    // The hot key is underlined: a run of pixels in a row below the
    // baseline under "F" and nowhere under the rest.
    int underlineRow = -1;
    for (int y = 8; y < 16 && underlineRow < 0; ++y)
        if (count({0, y, 6, y}, kit::BLACK) >= 6)
            underlineRow = y;
    ASSERT_GE(underlineRow, 0);
    EXPECT_LT(count({8, underlineRow, 39, underlineRow}, kit::BLACK), 6);
    // An item that cannot be chosen: dark grey with a white relief, no black.
    EXPECT_EQ(count({0, 40, 63, 55}, kit::BLACK), 0);
    EXPECT_GT(count({0, 40, 63, 55}, kit::DARKGRAY), 10);
    EXPECT_GT(count({0, 40, 63, 55}, kit::WHITE), 10);
    // 0xEA is omega in code page 437 and e-circumflex in ISO 8859-1.
    int differ = 0;
    for (int y = 60; y <= 75; ++y)
        for (int x = 0; x < 8; ++x)
            differ += (at(x, y) == kit::BLACK) != (at(x + 8, y) == kit::BLACK);
    EXPECT_GT(differ, 5);
}

TEST_F(GraphicsScreen, BitmapKeepsToItsClipAndShowsThroughTransparentPixels) {
    open();
    std::vector<std::uint8_t> pixels(16);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i);
    pixels[5] = 255; // transparent
    screen->beginDraw({0, 0, 639, 479});
    screen->bitmap(100, 100, 4, 4, pixels, {100, 100, 102, 103});
    screen->endDraw();
    capture();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(100 + x, 100 + y), y * 4 + x == 5 ? kit::BLUE : y * 4 + x);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(at(103, 100 + y), kit::BLUE);
}

TEST_F(GraphicsScreen, WaitReturnsForAWakeDescriptor) {
    open();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Already readable: no wait at all.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    screen->waitInput(-1, std::span<const int>(fds, 1));
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    // Readable later, from another thread: the unbounded wait ends.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        [[maybe_unused]] auto n = write(fds[1], "y", 1);
    });
    screen->waitInput(-1, std::span<const int>(fds, 1));
    writer.join();
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    kit::InputEvent e;
    EXPECT_FALSE(screen->pollInput(e));
    close(fds[0]);
    close(fds[1]);
}

// Unsets environment variables for its lifetime.
class WithoutEnv {
public:
    explicit WithoutEnv(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (const char* v = std::getenv(n))
                saved_.emplace_back(n, v);
            unsetenv(n);
        }
    }
    ~WithoutEnv() {
        for (const auto& [n, v] : saved_)
            setenv(n.c_str(), v.c_str(), 1);
    }
    WithoutEnv(const WithoutEnv&) = delete;
    WithoutEnv& operator=(const WithoutEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(GraphicsInstall, InvisibleDriversCountOnlyWhenAskedFor) {
    // No graphical session, whatever the machine running the test has.
    WithoutEnv console({"DISPLAY", "WAYLAND_DISPLAY"});
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_TRUE(kit::makeGraphicsBackend(4)->installed());
    unsetenv("SDL_VIDEODRIVER");
    auto none = kit::makeGraphicsBackend(4);
    EXPECT_FALSE(none->installed());
    EXPECT_EQ(none->height(), 480);
    std::vector<std::uint32_t> rgb;
    int w = 0, h = 0;
    EXPECT_FALSE(kit::captureGraphicsScreen(rgb, w, h));
}

TEST(GraphicsInstall, WithoutADisplayServerThereIsNoScreenAndNothingOnStderr) {
    // As in a console login: no X, no Wayland, no runtime directory.
    const char* const names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY",
                                 "XDG_RUNTIME_DIR"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : names) {
        if (const char* v = std::getenv(n))
            saved.emplace_back(n, v);
        unsetenv(n);
    }
    std::FILE* caught = std::tmpfile();
    ASSERT_NE(caught, nullptr);
    std::fflush(stderr);
    int kept = dup(2);
    dup2(fileno(caught), 2);
    bool installed = kit::makeGraphicsBackend(4)->installed();
    std::fflush(stderr);
    dup2(kept, 2);
    close(kept);
    for (const auto& [n, v] : saved)
        setenv(n.c_str(), v.c_str(), 1);
    std::string said;
    std::rewind(caught);
    for (int c; (c = std::fgetc(caught)) != EOF;)
        said += static_cast<char>(c);
    std::fclose(caught);
    EXPECT_FALSE(installed);
    EXPECT_EQ(said, "");
}

} // namespace
