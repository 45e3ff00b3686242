// kitdemo: draws a small test screen through a display back-end and runs an
// event loop, in a terminal (--text) or a window; --png saves the graphics
// screen after the first drawing and exits.
#include "kit/display_backend.h"
#include "kit/graphics_capture.h"
#include "png_file.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Options {
    bool text = false;
    int mode = 4;
    std::string png;
    std::string data;
};

const char* const buttonLabels[] = {"&One", "T&wo", "Thr&ee"};
constexpr int buttonCount = 3;

class Demo {
public:
    explicit Demo(kit::DisplayBackend& d) : d_(d) {}

    void draw() {
        const int cw = d_.cellWidth(), ch = d_.cellHeight();
        const int w = d_.width(), h = d_.height();
        kit::Region screen{0, 0, w - 1, h - 1};
        d_.beginDraw(screen);
        kit::Palette desktop;
        desktop.colorAttrib = 0x17;
        desktop.colorBackground = kit::BLUE;
        desktop.colorForeground = kit::LIGHTGRAY;
        d_.fillRect(screen, desktop);

        // The window: frame, title, menu bar, three buttons.
        win_ = {2 * cw, 1 * ch, 2 * cw + 50 * cw - 1, 1 * ch + 12 * ch - 1};
        kit::Palette face; // black on light grey
        d_.fillRect(win_, face);
        d_.border(win_, kit::BLACK);
        kit::Palette title;
        title.colorAttrib = 0x1F;
        title.colorForeground = kit::WHITE;
        title.colorBackground = kit::BLUE;
        kit::TextStyle centred;
        centred.align = kit::HAlign::center;
        d_.text({win_.left + cw, win_.top + ch, win_.right - cw, win_.top + 2 * ch - 1},
                "Kit demo \xB5", title, true, centred);
        kit::TextStyle hot;
        hot.hotKeys = true;
        d_.text({win_.left + 2 * cw, win_.top + 2 * ch, win_.left + 8 * cw - 1, win_.top + 3 * ch - 1},
                "&File", face, true, hot);
        d_.text({win_.left + 9 * cw, win_.top + 2 * ch, win_.left + 15 * cw - 1, win_.top + 3 * ch - 1},
                "&Help", face, true, hot);
        for (int i = 0; i < buttonCount; ++i) {
            kit::Region b{win_.left + (3 + 15 * i) * cw, win_.top + 5 * ch,
                          win_.left + (3 + 15 * i + 12) * cw - 1, win_.top + 8 * ch - 1};
            kit::Palette p;
            if (i == current_) {
                p.colorAttrib = 0x3F;
                p.colorForeground = kit::BLACK;
                p.colorBackground = kit::CYAN;
            }
            d_.fillRect(b, p);
            d_.border(b, kit::BLACK);
            kit::TextStyle s = hot;
            s.align = kit::HAlign::center;
            d_.text({b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, buttonLabels[i], p, false, s);
        }
        kit::TextStyle cp437;
        cp437.charset = kit::Charset::cp437;
        d_.text({win_.left + 3 * cw, win_.top + 9 * ch, win_.right - cw, win_.top + 10 * ch - 1},
                "Range 10 \xEA  1 \xE6s", face, false, cp437);
        d_.line(win_.left + cw, win_.bottom - 1 - ch, win_.right - cw, win_.bottom - 1 - ch,
                kit::DARKGRAY);

        kit::Palette status;
        status.colorAttrib = 0x70;
        d_.text({0, h - ch, w - 1, h - 1}, status_, status, true, {});
        if (menuOpen_)
            drawMenu();
        d_.endDraw();
    }

    // A key or pointer event; false when the demo should end.
    bool handle(const kit::InputEvent& e) {
        if (e.kind == kit::InputEvent::Kind::quit)
            return false;
        if (e.kind == kit::InputEvent::Kind::resize) {
            status_ = "resized " + std::to_string(e.x) + "x" + std::to_string(e.y);
            return true;
        }
        if (e.kind == kit::InputEvent::Kind::pointer) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "pointer %d,%d buttons %u", e.x, e.y, e.buttons);
            status_ = buf;
            return true;
        }
        if (e.kind != kit::InputEvent::Kind::key)
            return true;
        char buf[64];
        std::snprintf(buf, sizeof buf, "key 0x%04X mods 0x%X", e.rawCode, e.modifiers);
        status_ = buf;
        switch (e.rawCode) {
        case 0x011B: // ESC closes the menu, then the demo
            if (!menuOpen_)
                return false;
            menuOpen_ = false;
            break;
        case 0x2100: // Alt+F
            menuOpen_ = true;
            break;
        case 0x2D00: // Alt+X
        case 0x6B00: // Alt+F4
            return false;
        case 0x0F09: // Tab
        case 0x4D00: // right
            current_ = (current_ + 1) % buttonCount;
            break;
        case 0x0F00: // Shift+Tab
        case 0x4B00: // left
            current_ = (current_ + buttonCount - 1) % buttonCount;
            break;
        default:
            break;
        }
        return true;
    }

private:
    void drawMenu() {
        const int cw = d_.cellWidth(), ch = d_.cellHeight();
        kit::Region m{win_.left + 2 * cw, win_.top + 3 * ch, win_.left + 14 * cw - 1,
                      win_.top + 7 * ch - 1};
        kit::Palette p;
        d_.fillRect(m, p);
        d_.border(m, kit::BLACK);
        kit::TextStyle hot;
        hot.hotKeys = true;
        d_.text({m.left + cw, m.top + ch, m.right - cw, m.top + 2 * ch - 1}, "&Open", p, false, hot);
        kit::TextStyle grey = hot;
        grey.unavailable = true;
        d_.text({m.left + cw, m.top + 2 * ch, m.right - cw, m.top + 3 * ch - 1}, "&Save", p, false,
                grey);
    }

    kit::DisplayBackend& d_;
    kit::Region win_;
    int current_ = 0;
    bool menuOpen_ = false;
    std::string status_ = "ready";
};

int usage() {
    std::fprintf(stderr, "usage: kitdemo [--text] [--mode 3|4] [--png out.png] [data-file]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--text"))
            o.text = true;
        else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc)
            o.mode = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
            o.png = argv[++i];
        else if (argv[i][0] != '-' && o.data.empty())
            o.data = argv[i];
        else
            return usage();
    }
    if (o.mode != 3 && o.mode != 4)
        return usage();
    if (o.text && !o.png.empty()) {
        std::fprintf(stderr, "kitdemo: --png needs the graphics screen\n");
        return 2;
    }
    auto display = o.text ? kit::makeTerminalBackend() : kit::makeGraphicsBackend(o.mode);
    if (!display->installed()) {
        std::fprintf(stderr, "kitdemo: the %s screen could not be set up\n",
                     o.text ? "terminal" : "graphics");
        return 1;
    }
    Demo demo(*display);
    demo.draw();
    if (!o.png.empty()) {
        std::vector<std::uint32_t> rgb;
        int w = 0, h = 0;
        if (!kit::captureGraphicsScreen(rgb, w, h) || !kitdemo::writePng(o.png, rgb, w, h)) {
            std::fprintf(stderr, "kitdemo: cannot write %s\n", o.png.c_str());
            return 1;
        }
        return 0;
    }
    for (;;) {
        display->waitInput(-1, {});
        kit::InputEvent e;
        bool keepGoing = true;
        while (keepGoing && display->pollInput(e))
            keepGoing = demo.handle(e);
        if (!keepGoing)
            break;
        demo.draw();
    }
    return 0;
}
