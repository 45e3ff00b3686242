// kitdemo on SDL's offscreen driver saves its graphics screen as PNG files
// in the build tree (kitdemo-480.png, kitdemo-350.png).
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the demo once per graphics mode, decodes the PNG it wrote into packed RGB bytes and
// compares single pixels and whole areas with the expected picture. Each Shot supplies the mode
// number for the command line and the sizes from which the test works out where to look. The steps
// depend on each other, so a failed run or an unreadable file ends the test before a pixel is
// looked up.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        // Rows follow each other without padding: on a 640 wide image (4, 160) starts at byte (160
        // * 640 + 4) * 3 = 307212.
        const std::uint8_t* p = &rgb.at((static_cast<std::size_t>(y) * width + x) * 3);
        return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

bool readPng(const std::string& path, Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok;
}

struct Shot {
    int mode;
    int height;
    int cellHeight;
    const char* file;
};

class DemoScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(DemoScreenshot, SavesTheTestWindow) {
    const Shot& s = GetParam();
    const std::string path = std::string(PNG_DIR) + "/" + s.file;
    // A picture left by an earlier run would otherwise pass for this run's output.
    std::remove(path.c_str());
    const std::string command = "SDL_VIDEODRIVER=offscreen '" KITDEMO_PATH "' --mode " +
                                std::to_string(s.mode) + " --png '" + path +
                                "' '" KITDEMO_DATA "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Image png;
    ASSERT_TRUE(readPng(path, png)) << path;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, s.height);
    // DEMO_WIN is 70 by 21 cells from cell (1, 1): on a black desktop, a
    // light grey face with a blue title bar in white letters; cells are 8
    // pixels wide and 16 or 14 high, so the window ends higher on 350 lines.
    constexpr std::uint32_t blue = 0x0000AA, grey = 0xAAAAAA, black = 0x000000, white = 0xFFFFFF;
    const int ch = s.cellHeight;
    EXPECT_EQ(png.at(600, s.height / 2), black);
    EXPECT_EQ(png.at(4, 10 * ch), black);
    EXPECT_EQ(png.at(52 * 8 + 4, 16 * ch + ch / 2), grey);
    // The window ends at row 22 * ch, 352 for 16 pixel cells and 308 for 14, so this point lies 8
    // pixels above the edge and the next one 4 below it.
    EXPECT_EQ(png.at(300, 22 * ch - 8), grey);
    EXPECT_EQ(png.at(300, 22 * ch + 4), black);
    int whiteOnTitle = 0, blueOnTitle = 0;
    for (int y = ch + 4; y < 2 * ch; ++y)
        for (int x = 200; x < 440; ++x) {
            whiteOnTitle += png.at(x, y) == white;
            blueOnTitle += png.at(x, y) == blue;
        }
    EXPECT_GT(whiteOnTitle, 20);
    // White and blue together must fill the strip, 12 * 240 = 2880 pixels for 16 pixel cells, so a
    // third colour in it fails.
    EXPECT_EQ(whiteOnTitle + blueOnTitle, (ch - 4) * 240);
    static constexpr std::uint32_t vga[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // Counts pixels that match no palette entry exactly, so even one blended shade fails.
    int foreign = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            foreign += std::find(std::begin(vga), std::end(vga), png.at(x, y)) == std::end(vga);
    EXPECT_EQ(foreign, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoScreenshot,
                         ::testing::Values(Shot{4, 480, 16, "kitdemo-480.png"},
                                           Shot{3, 350, 14, "kitdemo-350.png"}),
                         [](const auto& info) { return "Graphics640x" + std::to_string(info.param.height); });

} // namespace
