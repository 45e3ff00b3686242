// The test window on the text screen, compared whole with the screens kept in
// data/screens: every character and every colour, in the states a user sees.

#include "kit/charset.h"
#include "kit_fixture.h"

#include <fstream>
#include <map>
#include <sstream>

using namespace kit;
using kittest::KitTest;

namespace {

// The screen as text: its lines in UTF-8 (code page 437 shown as it looks),
// right-trimmed, then its colours, one letter a cell, with the letters' legend.
std::string screenPicture(const MemoryBackend& screen, int width, int height) {
    std::ostringstream out;
    for (int y = 0; y < height; ++y) {
        std::string line = screen.textLine(y);
        line.erase(line.find_last_not_of(' ') + 1);
        out << toUtf8(line, Charset::cp437) << '\n';
    }
    std::map<int, char> letters;
    std::string legend, colours;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int a = screen.attribute(x, y);
            auto [it, added] = letters.emplace(a, static_cast<char>('a' + letters.size()));
            if (added) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%c=%02X ", it->second, a);
                legend += hex;
            }
            colours += it->second;
        }
        colours += '\n';
    }
    legend.erase(legend.find_last_not_of(' ') + 1);
    out << "colours " << legend << '\n' << colours;
    return out.str();
}

std::string kept(const std::string& name) {
    std::ifstream in(kittest::dataPath("screens/" + name + ".txt"), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TextScreenPicture : public KitTest {
protected:
    void expectScreen(const std::string& name) {
        std::string shown = screenPicture(*screen, 80, 25);
        EXPECT_EQ(shown, kept(name)) << "the screen " << name << " is now:\n" << shown;
    }
};

TEST_F(TextScreenPicture, TestWindow) {
    showMain();
    expectScreen("test-window");
}

TEST_F(TextScreenPicture, FileMenuOpen) {
    showMain();
    key(key::F10);
    expectScreen("file-menu");
}

TEST_F(TextScreenPicture, ComboBoxOpen) {
    showMain();
    key(key::TAB);
    key(key::TAB);
    key(key::ENTER);
    expectScreen("combo-open");
}

TEST_F(TextScreenPicture, DialogInFrontOfTheWindow) {
    showMain();
    windows->addWindow(new UIW_WINDOW("PLAIN"));
    expectScreen("dialog-in-front");
}

} // namespace
