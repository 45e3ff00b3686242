// kitdemo --text in a real terminal: tmux runs it, the test types keys and
// reads the screen back with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (status)
        *status = rc;
    return out;
}

// A tmux server of the test's own (its own socket), one window.
class Tmux {
public:
    static bool available() {
        int rc = -1;
        run("tmux -V >/dev/null 2>&1", &rc);
        return rc == 0;
    }

    explicit Tmux(const std::string& name)
        : socket_("kitdemo-" + name + "-" + std::to_string(getpid())) {}
    ~Tmux() { tmux("kill-server 2>/dev/null"); }

    bool start(const std::string& command, const std::string& term, int columns, int lines) {
        int rc = -1;
        tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
                 std::to_string(lines) + " \"env LC_ALL=C.UTF-8 TERM=" + term + " " + command +
                 "\"",
             &rc);
        return rc == 0;
    }

    void keys(const std::string& keys) { tmux("send-keys " + keys); }
    // Bytes typed as they stand (no key names); they must not hold a quote.
    void literal(const std::string& bytes) { tmux("send-keys -l '" + bytes + "'"); }
    void resize(int columns, int lines) {
        tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(lines));
    }
    std::string screen() { return tmux("capture-pane -p"); }
    std::string screenWithColours() { return tmux("capture-pane -p -e"); }
    bool running() {
        int rc = -1;
        tmux("has-session 2>/dev/null", &rc);
        return rc == 0;
    }

    // Polls the screen until done(screen) holds; the bound only guards
    // against a hung demo.
    bool waitFor(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            last = screen();
            if (done(last))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool waitForText(const std::string& text) {
        return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    bool waitForExit() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (!running())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string last;

private:
    std::string tmux(const std::string& args, int* status = nullptr) {
        return run("env -u TMUX LC_ALL=C.UTF-8 tmux -L " + socket_ + " " + args, status);
    }
    std::string socket_;
};

// A captured screen with colours (capture-pane -e): each line's characters
// with the ANSI background colour they are drawn on (-1: the default).
struct Cells {
    std::vector<std::string> text;            // UTF-8, one string per line
    std::vector<std::vector<int>> background; // per byte of text

    int backgroundOf(const std::string& word) const {
        for (std::size_t l = 0; l < text.size(); ++l)
            if (std::size_t at = text[l].find(word); at != std::string::npos)
                return background[l][at];
        return -2;
    }
};

Cells parseScreen(const std::string& raw) {
    Cells cells;
    cells.text.emplace_back();
    cells.background.emplace_back();
    int bg = -1;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\n') {
            cells.text.emplace_back();
            cells.background.emplace_back();
            bg = -1;
        } else if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
            std::size_t end = raw.find('m', i);
            if (end == std::string::npos)
                break;
            std::string params = raw.substr(i + 2, end - i - 2);
            std::size_t p = 0;
            while (p <= params.size()) {
                std::size_t semi = params.find(';', p);
                std::string n =
                    params.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
                int v = n.empty() ? 0 : std::stoi(n);
                if (v == 0 || v == 49)
                    bg = -1;
                else if (v >= 40 && v <= 47)
                    bg = v - 40;
                else if (v >= 100 && v <= 107)
                    bg = v - 100 + 8;
                else if (v == 38 || v == 48) // extended colour: skip its arguments
                    break;
                if (semi == std::string::npos)
                    break;
                p = semi + 1;
            }
            i = end;
        } else {
            cells.text.back().push_back(raw[i]);
            cells.background.back().push_back(bg);
        }
    }
    return cells;
}

// The column and line of the first place word shows on a plain capture.
bool locate(const std::string& screen, const std::string& word, int& column, int& line) {
    line = 0;
    std::size_t start = 0;
    while (start <= screen.size()) {
        std::size_t end = screen.find('\n', start);
        std::string text = screen.substr(start, end == std::string::npos ? end : end - start);
        if (std::size_t at = text.find(word); at != std::string::npos) {
            column = 0;
            for (std::size_t i = 0; i < at; ++i)
                column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80; // code points
            return true;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
        ++line;
    }
    return false;
}

// The terminal type decides between the 16-colour and the 8-colour looks.
class DemoInTmux : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!Tmux::available())
            GTEST_SKIP() << "tmux is not installed";
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '-';
        tmux = std::make_unique<Tmux>(name);
        ASSERT_TRUE(
            tmux->start("'" KITDEMO_PATH "' --text '" KITDEMO_DATA "'", GetParam(), 80, 25));
    }

    std::unique_ptr<Tmux> tmux;
};

TEST_P(DemoInTmux, ShowsTheTestWindow) {
    ASSERT_TRUE(tmux->waitForText("ready")) << tmux->last;
    for (const char* text : {"Kit demo", "File", "Help", "Name:", "meter", "One", "Two", "Three",
                             "Volts", "Reading 1", "9600 baud",
                             "Range 10 \xCE\xA9",         // cp437 0xEA
                             "Time 1 \xC2\xB5s",          // cp437 0xE6
                             "\xE2\x94\x8C\xE2\x94\x80"}) // the border's corner
        EXPECT_NE(tmux->last.find(text), std::string::npos) << text << "\n" << tmux->last;
}

TEST_P(DemoInTmux, TabMovesTheCurrentFieldAndEnterChooses) {
    ASSERT_TRUE(tmux->waitForText("ready")) << tmux->last;
    // The current field is drawn white on blue (ANSI 4), the others on light grey (7).
    auto currentIs = [&](const char* label, const char* other) {
        return tmux->waitFor([&](const std::string&) {
            Cells cells = parseScreen(tmux->screenWithColours());
            return cells.backgroundOf(label) == 4 && cells.backgroundOf(other) == 7;
        });
    };
    tmux->keys("Tab");
    EXPECT_TRUE(currentIs("One", "Two")) << tmux->screenWithColours();
    tmux->keys("Tab");
    EXPECT_TRUE(currentIs("Two", "One")) << tmux->screenWithColours();
    tmux->keys("BTab");
    EXPECT_TRUE(currentIs("One", "Two")) << tmux->screenWithColours();
    tmux->keys("Enter");
    ASSERT_TRUE(tmux->waitForText("One chosen")) << tmux->last;
    tmux->keys("Tab");
    tmux->keys("Enter");
    ASSERT_TRUE(tmux->waitForText("Two chosen")) << tmux->last;
    tmux->keys("BTab");
    tmux->keys("Enter");
    ASSERT_TRUE(tmux->waitForText("One chosen")) << tmux->last;
    tmux->keys("Right");
    tmux->keys("Right");
    tmux->keys("Enter");
    EXPECT_TRUE(tmux->waitForText("Three chosen")) << tmux->last;
}

TEST_P(DemoInTmux, MenuOpensOnItsHotKeyAndClosesOnEsc) {
    ASSERT_TRUE(tmux->waitForText("ready")) << tmux->last;
    EXPECT_EQ(tmux->last.find("Open"), std::string::npos);
    tmux->keys("M-f");
    ASSERT_TRUE(tmux->waitForText("Open")) << tmux->last;
    EXPECT_NE(tmux->last.find("Save"), std::string::npos) << tmux->last;
    tmux->keys("Escape");
    ASSERT_TRUE(tmux->waitFor([](const std::string& s) {
        return s.find("Open") == std::string::npos;
    })) << tmux->last;
    EXPECT_TRUE(tmux->running());
    tmux->keys("M-f");
    ASSERT_TRUE(tmux->waitForText("Open")) << tmux->last;
    tmux->keys("Enter");
    ASSERT_TRUE(tmux->waitForText("Open chosen")) << tmux->last;
    EXPECT_EQ(tmux->last.find("Save"), std::string::npos) << tmux->last;
    // File, Exit queues EV_EXIT: the demo ends.
    tmux->keys("M-f");
    ASSERT_TRUE(tmux->waitForText("Open")) << tmux->last;
    tmux->keys("Up");
    tmux->keys("Enter");
    EXPECT_TRUE(tmux->waitForExit()) << tmux->last;
}

TEST_P(DemoInTmux, PointerClickChoosesAButton) {
    ASSERT_TRUE(tmux->waitForText("ready")) << tmux->last;
    int column = -1, line = -1;
    ASSERT_TRUE(locate(tmux->last, "Three", column, line)) << tmux->last;
    // An xterm mouse report (press, then release) as the terminal would send it.
    auto report = [&](int button) {
        std::string bytes = "\x1b[M";
        bytes += static_cast<char>(32 + button);
        bytes += static_cast<char>(33 + column + 1);
        bytes += static_cast<char>(33 + line);
        tmux->literal(bytes);
    };
    // send-keys writes the report byte by byte: on a loaded machine the program can
    // find its ESC alone for longer than the escape delay and take it as the Esc key,
    // which a terminal's own report never makes it do. Such a click is sent again.
    bool chosen = false;
    for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
        report(0);
        report(3);
        chosen = tmux->waitFor(
            [](const std::string& s) { return s.find("Three chosen") != std::string::npos; },
            std::chrono::seconds(attempt < 2 ? 3 : 10));
    }
    EXPECT_TRUE(chosen) << tmux->last;
}

TEST_P(DemoInTmux, ResizeRedrawsAndAltF4Closes) {
    ASSERT_TRUE(tmux->waitForText("ready")) << tmux->last;
    // Narrower than the window: its right part is cut off the screen...
    tmux->resize(40, 15);
    ASSERT_TRUE(tmux->waitFor([](const std::string& s) {
        return s.find("Reading 1") == std::string::npos;
    })) << tmux->last;
    // ...and only a redraw after the resize brings it back.
    tmux->resize(100, 30);
    ASSERT_TRUE(tmux->waitFor([](const std::string& s) {
        return s.find("Reading 1") != std::string::npos && s.find("ready") != std::string::npos;
    })) << tmux->last;
    EXPECT_TRUE(tmux->running());
    tmux->keys("M-F4");
    EXPECT_TRUE(tmux->waitForExit()) << tmux->last;
}

INSTANTIATE_TEST_SUITE_P(Terminals, DemoInTmux, ::testing::Values("tmux-256color", "screen"),
                         [](const auto& info) {
                             return std::string(info.param).find("256") != std::string::npos
                                        ? std::string("colours16")
                                        : std::string("colours8");
                         });

} // namespace
