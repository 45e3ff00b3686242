// Get picture from the menu command to the picture drawn: the workstation on the
// in-memory graphics screen, against the simulator on a pseudo-terminal paced at
// 19200 baud. Prints the time against the wire time of the reply (acknowledge and
// 7215 bytes) and the CPU time of the whole fetch, decode and draw.
// Usage: bench_get_picture [runs]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/connection.h"
#include "bench_support.h"
#include "bench_workstation.h"
#include "kit/memory_display.h"
#include "views/codes.h"
#include "views/picture.h"

namespace {

using bench::seconds;

// The memory screen outlives the display that owns it.
class Screen : public kit::DisplayBackend {
public:
    explicit Screen(kit::MemoryBackend* m) : m_(m) {}
    bool installed() const override { return true; }
    bool isText() const override { return false; }
    int width() const override { return m_->width(); }
    int height() const override { return m_->height(); }
    int cellWidth() const override { return m_->cellWidth(); }
    int cellHeight() const override { return m_->cellHeight(); }
    void beginDraw(const kit::Region& c) override { m_->beginDraw(c); }
    void endDraw() override { m_->endDraw(); }
    void show() override { m_->show(); }
    void fillRect(const kit::Region& r, const kit::Palette& p) override { m_->fillRect(r, p); }
    void line(int a, int b, int c, int d, std::uint8_t col) override { m_->line(a, b, c, d, col); }
    void border(const kit::Region& r, std::uint8_t c) override { m_->border(r, c); }
    void text(const kit::Region& r, std::string_view t, const kit::Palette& p, bool f,
              const kit::TextStyle& s) override {
        m_->text(r, t, p, f, s);
    }
    void bitmap(int x, int y, int w, int h, std::span<const std::uint8_t> px,
                const kit::Region& c) override {
        m_->bitmap(x, y, w, h, px, c);
    }
    int textWidth(std::string_view t, int f) const override { return m_->textWidth(t, f); }
    int textHeight(std::string_view t, int f) const override { return m_->textHeight(t, f); }
    void setPointer(kit::PointerShape s) override { m_->setPointer(s); }
    void setCaption(std::string_view c) override { m_->setCaption(c); }
    void setCursor(int x, int y, bool v) override { m_->setCursor(x, y, v); }
    bool pollInput(kit::InputEvent& out) override { return m_->pollInput(out); }
    void waitInput(int ms, std::span<const int> fds) override { m_->waitInput(ms, fds); }

private:
    kit::MemoryBackend* m_;
};

// True when the drawn picture is the decoded bitmap, dot for dot.
bool drawnAsDecoded(const kit::MemoryBackend& screen, const kit::UI_WINDOW_OBJECT& picture) {
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            bool dot = (PictureBitmap[y * PICTURE_ROW_BYTES + x / 8] & (0x80 >> (x % 8))) != 0;
            if (screen.pixel(picture.screen.left + x, picture.screen.top + y) !=
                (dot ? kit::BLACK : kit::WHITE)) {
                return false;
            }
        }
    }
    return true;
}

// The runs of Get picture on the workstation as main builds it, on a 640 by 480
// memory screen: 0, or 1 when one failed.
int getPictures(int runs, std::int32_t baud) {
    int rc = 0;
    auto memory = kit::MemoryBackend::graphics(4);
    bench::Workstation ws(new kit::GraphicsDisplay(std::make_unique<Screen>(memory.get())),
                          PROGRAM_DIR);
    ws.windows->exitFunction = exitRequest;
    MAIN_WIN* w = ws.main;
    ws.windows->mainScreenId = w->screenId;
    w->commSettings = CommSettings{0, baud, 0};

    ensureConnected(*w);
    if (w->connected == 0) {
        std::fprintf(stderr, "no meter\n");
        rc = 1;
    }
    // The command and its CR out, the acknowledge "0" CR and the stream back.
    const double wire = (5.0 + 2.0 + static_cast<double>(PICTURE_STREAM_SIZE)) * 10.0 / baud;
    double worst = 0, cpuWorst = 0;
    for (int i = 0; rc == 0 && i < runs; ++i) {
        w->savedFlag = 1; // no question before the command
        double t0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        w->handleEvent(kit::KitEvent(CMD_GET_PICTURE, 0));
        double t1 = seconds(CLOCK_MONOTONIC), c1 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        if (w->pictureObject == nullptr || !w->pictureWindow->hasChild(w->pictureObject) ||
            !drawnAsDecoded(*memory, *w->pictureObject)) {
            std::fprintf(stderr, "run %d: no picture drawn\n", i + 1);
            rc = 1;
            break;
        }
        double ratio = (t1 - t0) / wire;
        worst = std::max(worst, ratio);
        cpuWorst = std::max(cpuWorst, c1 - c0);
        std::printf("run %d: command to drawn %.3f s, wire %.3f s, ratio %.4f, CPU %.4f s\n", i + 1,
                    t1 - t0, wire, ratio, c1 - c0);
    }
    if (rc == 0)
        std::printf("worst ratio %.4f (target <= 1.02), worst CPU %.4f s\n", worst, cpuWorst);
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::int32_t baud = 19200;
    char dir[] = "/tmp/ql470-bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    std::string link = std::string(dir) + "/com1";
    pid_t pid = bench::startMeter(METERSIM_PATH, link.c_str(), baud);
    if (pid < 0)
        return 1;
    setenv("QL470_COM1", link.c_str(), 1);
    setenv("QL470_SOUND", "0", 1);

    int rc = getPictures(runs, baud);
    bench::stopMeter(pid);
    unlink(link.c_str());
    rmdir(dir);
    return rc;
}
