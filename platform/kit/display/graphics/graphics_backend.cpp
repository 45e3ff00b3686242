// The graphics screen: a 16-colour indexed framebuffer of 640 by 480 (or
// 350) pixels, drawn by the kit and shown scaled in an SDL window.
#include "../absent_backend.h"
#include "../fd_wait.h"
#include "../line_walk.h"
#include "../screen_backend.h"
#include "font_files.h"
#include "kit/charset.h"
#include "kit/graphics_capture.h"
#include "kit/screen_image.h"
#include "kit/shown_text.h"
#include "pc/clock.h"
#include "sdl_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kit {
namespace {

constexpr int screenWidth = 640;
constexpr int trendAdvance = 7; // pixels a character of font 5

// Where SDL does not draw through X: watches the wake-up descriptors on a
// thread of its own while the main thread sleeps in SDL_WaitEventTimeout, and
// posts an SDL event when one of them becomes readable.
class WakeWatcher {
public:
    explicit WakeWatcher(std::uint32_t eventType) : eventType_(eventType) {
        // Non-blocking at both ends: poke() must not stall on a full pipe, and the draining loop
        // in run() has to end once the pipe is empty.
        if (pipe2(control_, O_CLOEXEC | O_NONBLOCK) != 0) {
            control_[0] = control_[1] = -1;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    // The order matters: stop_ is set before the poke so that the thread finds it when it wakes,
    // and the pipe is closed only after the join because run() polls it until then.
    ~WakeWatcher() {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        poke();
        thread_.join();
        close(control_[0]);
        close(control_[1]);
    }

    bool usable() const { return thread_.joinable(); }

    // Start watching fds; a wake event carries the returned generation.
    std::int32_t arm(std::span<const int> fds) {
        std::int32_t gen;
        {
            std::lock_guard lock(mutex_);
            fds_.assign(fds.begin(), fds.end());
            armed_ = true;
            // The number tells one wait from the next. If wait 7 times out just as its notice is
            // being posted, wait 8 later receives an event with code 7 and ignores it.
            gen = ++generation_;
        }
        // The thread may be asleep in poll with the old set; the byte makes it build a new one.
        poke();
        return gen;
    }

    // Once run() has given its notice armed_ is already false, and there is no need to wake the
    // thread again.
    void disarm() {
        {
            std::lock_guard lock(mutex_);
            if (!armed_)
                return;
            armed_ = false;
        }
        poke();
    }

private:
    void poke() {
        char b = 1;
        // On a full pipe the write fails, but the bytes already in it wake the thread just the
        // same.
        [[maybe_unused]] auto n = write(control_[1], &b, 1);
    }

    void run() {
        std::vector<pollfd> set;
        for (;;) {
            std::int32_t gen = 0;
            // Slot 0 is the control pipe. The watched descriptors follow only while armed, so an
            // idle thread sleeps until it is poked.
            set.assign(1, pollfd{control_[0], POLLIN, 0});
            {
                std::lock_guard lock(mutex_);
                if (stop_)
                    return;
                if (armed_)
                    for (int fd : fds_)
                        set.push_back({fd, POLLIN, 0});
                gen = generation_;
            }
            // Polls a private copy with the mutex released, so arm() and disarm() can take it
            // while the thread sleeps.
            int n = ::poll(set.data(), set.size(), -1);
            if (n <= 0)
                continue; // EINTR
            if (set[0].revents) {
                char buf[64];
                // Takes out all waiting bytes, so several pokes in a row cost one rebuild of the
                // set.
                while (read(control_[0], buf, sizeof buf) > 0) {
                }
                continue; // the set changed
            }
            bool ready = false;
            for (std::size_t i = 1; i < set.size(); ++i)
                ready = ready || (set[i].revents != 0);
            if (!ready)
                continue;
            {
                std::lock_guard lock(mutex_);
                // If arm() was called after this set was built, the generation has moved on and
                // the new wait must stay armed.
                if (armed_ && generation_ == gen)
                    armed_ = false; // one notice per wait; the fd stays readable
            }
            SDL_Event e{};
            e.type = eventType_;
            e.user.code = gen;
            // SDL accepts events from other threads, and this one ends the main thread's wait. It
            // is sent even if the wait has just been disarmed; the code in it lets waitInput sort
            // that out.
            SDL_PushEvent(&e);
        }
    }

    std::uint32_t eventType_;
    // Read end, then write end; both stay -1 when the pipe could not be made.
    int control_[2] = {-1, -1};
    std::thread thread_;
    // Guards fds_, armed_, stop_ and generation_, which both threads use.
    std::mutex mutex_;
    std::vector<int> fds_;
    bool armed_ = false;
    bool stop_ = false;
    // The first arm() returns 1, which leaves -1 free in waitInput to mean that nothing is being
    // watched.
    std::int32_t generation_ = 0;
};

// One rendered character, its mask stored row by row, width bytes to a row. advance is the
// distance to the next character and can differ from width.
struct Glyph {
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<std::uint8_t> mask; // 1 where the glyph's pixel is set
};

struct Font {
    TTF_Font* ttf = nullptr;
    int height = 0; // of a line of text
    int ascent = 0;
    int top = 0;          // rendered rows above the line (empty for the text it is used for)
    int fixedAdvance = 0; // the character width of a fixed-width font, else 0
};

class GraphicsBackend;
// The back-end that holds the window, or null. It is set only after open() succeeds, and the
// capture functions at the end reach the screen through it.
GraphicsBackend* liveBackend = nullptr;

class GraphicsBackend : public ScreenBackend {
public:
    explicit GraphicsBackend(int mode)
        : ScreenBackend({0, 0, screenWidth - 1, (mode == 3 ? 350 : 480) - 1}),
          height_(mode == 3 ? 350 : 480), cellHeight_(mode == 3 ? 14 : 16),
          frame_(static_cast<std::size_t>(screenWidth) * height_, BLACK),
          rows_(static_cast<std::size_t>(height_)) {
        // open() can stop halfway. The flags and pointers set up to then tell the destructor what
        // has to be undone.
        installed_ = open();
        if (installed_)
            liveBackend = this;
        if (const char* shot = std::getenv("QL470_SCREENSHOT"); shot && *shot)
            screenshotPath_ = shot;
    }

    ~GraphicsBackend() override {
        if (liveBackend == this)
            liveBackend = nullptr;
        // The watcher goes first because its thread posts SDL events. Fonts must be closed before
        // TTF_Quit, and cursors and window before the video subsystem shuts down.
        watcher_.reset();
        for (Font& f : fonts_)
            if (f.ttf)
                TTF_CloseFont(f.ttf);
        if (ttfStarted_)
            TTF_Quit();
        for (SDL_Cursor* c : {arrow_, hourglass_})
            if (c)
                SDL_FreeCursor(c);
        if (window_)
            SDL_DestroyWindow(window_);
        if (videoStarted_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool installed() const override { return installed_; }
    bool isText() const override { return false; }
    int width() const override { return screenWidth; }
    int height() const override { return height_; }
    int cellWidth() const override { return 8; }
    int cellHeight() const override { return cellHeight_; }

    void fillRect(const Region& r, const Palette& p) override {
        Region a = clip_.intersect(r);
        // Only the low four bits of a colour count, so 0x1F is drawn as colour 15. That keeps the
        // indices in frame_ below 16.
        fill(a, p.colorBackground & 0x0F);
        touched(a);
    }

    void line(int x1, int y1, int x2, int y2, std::uint8_t colour) override {
        // The whole line is walked and each pixel is clipped by itself, so clipping does not
        // change which pixels a slanted line passes through.
        walkLine(x1, y1, x2, y2, [&](int x, int y) { plot(x, y, colour & 0x0F, clip_); });
        touched(clip_.intersect({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                                 std::max(y1, y2)}));
    }

    void border(const Region& r, std::uint8_t colour) override {
        if (r.empty())
            return;
        std::uint8_t c = colour & 0x0F;
        for (const Region& edge : {Region{r.left, r.top, r.right, r.top},
                                   Region{r.left, r.bottom, r.right, r.bottom},
                                   Region{r.left, r.top, r.left, r.bottom},
                                   Region{r.right, r.top, r.right, r.bottom}}) {
            fill(clip_.intersect(edge), c);
            touched(clip_.intersect(edge)); // the edges only: what they enclose is as it was
        }
    }

    void text(const Region& r, std::string_view s, const Palette& p, bool fillFirst,
              const TextStyle& style) override {
        Region area = clip_.intersect(r);
        if (fillFirst)
            fill(area, p.colorBackground & 0x0F);
        const Font& font = fontFor(style.font);
        auto glyphOf = [&](std::uint8_t code) -> const Glyph& {
            return glyph(style.font, toUnicode(code, style.charset));
        };
        ShownText shown =
            layoutText(s, style.hotKeys, [&](std::uint8_t code) { return glyphOf(code).advance; });
        int x0 = shown.left(r, style.align);
        int y0 = r.top + (r.height() - font.height) / 2 - font.top;
        auto draw = [&](int dx, int dy, std::uint8_t colour) {
            for (const ShownChar& c : shown.chars) {
                const Glyph& g = glyphOf(c.code);
                stamp(g, x0 + c.x + dx, y0 + dy, colour, area);
                if (c.hot) {
                    int uy = y0 + dy + font.ascent + 1;
                    for (int x = 0; x < g.advance - 1; ++x)
                        plot(x0 + c.x + dx + x, uy, colour, area);
                }
            }
        };
        if (style.unavailable) {
            draw(1, 1, WHITE); // the engraved look of an item that cannot be chosen
            draw(0, 0, DARKGRAY);
        } else {
            draw(0, 0, p.colorForeground & 0x0F);
        }
        touched(area);
    }

    void bitmap(int x, int y, int w, int h, std::span<const std::uint8_t> pixels,
                const Region& clip) override {
        Region area = clip_.intersect(clip);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                std::size_t i = static_cast<std::size_t>(row) * w + col;
                // Pixels missing from a short span are left undrawn. The test for 255 must come
                // before the mask, which would turn it into colour 15.
                if (i < pixels.size() && pixels[i] != 255) // 255 is transparent
                    plot(x + col, y + row, pixels[i] & 0x0F, area);
            }
        touched(area.intersect({x, y, x + w - 1, y + h - 1}));
    }

    // Bytes are taken as ISO 8859-1. A character not met before is rendered and cached on the way,
    // although the method is const.
    int textWidth(std::string_view s, int font) const override {
        int w = 0;
        for (char c : s)
            w += glyph(font, toUnicode(static_cast<std::uint8_t>(c), Charset::latin1)).advance;
        return w;
    }

    int textHeight(std::string_view, int font) const override { return fontFor(font).height; }

    void setPointer(PointerShape shape) override {
        SDL_Cursor* c = shape == PointerShape::wait ? hourglass_ : arrow_;
        if (c)
            SDL_SetCursor(c);
    }

    void setCaption(std::string_view latin1) override {
        if (window_)
            SDL_SetWindowTitle(window_, toUtf8(latin1).c_str());
    }

    void waitInput(int timeoutMs, std::span<const int> wakeFds) override {
        if (!installed_) {
            if (!wakeFds.empty() || timeoutMs >= 0)
                pollReadable(wakeFds, timeoutMs);
            return;
        }
        if (xDisplay_) {
            waitX11(timeoutMs, wakeFds);
            return;
        }
        readInput();
        if (!queue_.empty())
            return;
        if (!wakeFds.empty() && pollReadable(wakeFds, 0) > 0)
            return;
        const std::int64_t deadline = timeoutMs < 0 ? -1 : pc::runtimeClock().nowMs() + timeoutMs;
        std::int32_t gen = -1;
        if (!wakeFds.empty() && watcher_ && watcher_->usable())
            gen = watcher_->arm(wakeFds);
        for (;;) {
            int left = -1;
            if (deadline >= 0) {
                std::int64_t rest = deadline - pc::runtimeClock().nowMs();
                if (rest <= 0)
                    break;
                left = static_cast<int>(rest);
            }
            SDL_Event e;
            if (!(left < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, left)))
                break;
            if (e.type == wakeEvent_) {
                if (e.user.code == gen)
                    break;
                continue; // a notice from an earlier wait
            }
            handle(e);
            if (!queue_.empty())
                break;
        }
        if (gen >= 0)
            watcher_->disarm();
    }

    // On X the wait is one poll on the connection and the wake-up descriptors,
    // and SDL's events are pumped only when the server may have sent something:
    // a pump asks the connection several times even when it holds nothing.
    void waitX11(int timeoutMs, std::span<const int> wakeFds) {
        // What Xlib holds to send goes before the sleep; the flush also reads what
        // the server sent, into Xlib's queue.
        XFlush(xDisplay_);
        xLookedEmpty_ = true;
        if (!xQuiet()) {
            pumpX11();
            if (!queue_.empty())
                return;
        }
        PollExtra x{ConnectionNumber(xDisplay_), true};
        int n = pollReadable(wakeFds, timeoutMs, &x);
        if (n < 0)
            return; // a signal
        if (n == 0 || (!x.ready && !x.hangup)) {
            xLookedEmpty_ = true; // the time is up or a wake-up came: the server sent nothing
            return;
        }
        pumpX11();
    }

    // Nothing waits from the server: no event Xlib or SDL already took off the
    // connection, and none on it (not looked at again right after a look).
    bool xQuiet() {
        if (QLength(xDisplay_) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return false;
        if (std::exchange(xLookedEmpty_, false))
            return true;
        pollfd p{ConnectionNumber(xDisplay_), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

    void pumpX11() {
        xLookedEmpty_ = false;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type != wakeEvent_)
                handle(e);
    }

    // Reads back the window's surface, scaled and with its surround, as 0xRRGGBB values. The
    // insertion cursor shows here but not in capture(), because paint() adds it to the surface and
    // never to frame_.
    bool captureWindow(std::vector<std::uint32_t>& rgb, int& w, int& h) const {
        SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
        if (!surface || SDL_LockSurface(surface) != 0)
            return false;
        w = surface->w;
        h = surface->h;
        rgb.assign(static_cast<std::size_t>(w) * h, 0);
        const int bpp = surface->format->BytesPerPixel;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto* p = static_cast<const std::uint8_t*>(surface->pixels) +
                                static_cast<std::ptrdiff_t>(y) * surface->pitch + x * bpp;
                std::uint32_t v = 0;
                std::memcpy(&v, p, static_cast<std::size_t>(bpp));
                std::uint8_t r = 0, g = 0, b = 0;
                SDL_GetRGB(v, surface->format, &r, &g, &b);
                rgb[static_cast<std::size_t>(y) * w + x] =
                    static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
            }
        SDL_UnlockSurface(surface);
        return true;
    }

    void capture(std::vector<std::uint32_t>& rgb) const {
        rgb.resize(frame_.size());
        for (std::size_t i = 0; i < frame_.size(); ++i)
            rgb[i] = pcColours[frame_[i] & 0x0F];
    }

private:
    bool open() {
        // Debian's SDL falls back to an invisible driver when there is no
        // graphical session; that is no screen unless it was asked for.
        const char* requested = std::getenv("SDL_VIDEODRIVER");
        // Without a display server to talk to there is no graphical session; SDL
        // would try each driver anyway, and the Wayland library says so on stderr.
        auto set = [](const char* name) {
            const char* v = std::getenv(name);
            return v && *v;
        };
        if (!(requested && *requested) && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
            return false;
        // SIGINT and SIGTERM are the event manager's, not SDL's quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        videoStarted_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver)
            return false;
        bool invisible = strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0;
        if (invisible && !(requested && strcasestr(requested, driver)))
            return false;
        if (TTF_Init() != 0)
            return false;
        ttfStarted_ = true;
        if (!loadFonts())
            return false;

        int scale = 1;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
            scale = std::max(1, std::min(usable.w / screenWidth, (usable.h - 64) / height_));
        // A 16-colour screen of 640 by 480 is drawn straight into the window's own
        // surface, changed rectangles only: no GPU renderer (which falls back to a
        // software rasteriser with a thread per core where there is no GPU).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screenWidth * scale, height_ * scale, SDL_WINDOW_RESIZABLE);
        if (!window_ || !SDL_GetWindowSurface(window_))
            return false;
        arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        hourglass_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
        wakeEvent_ = SDL_RegisterEvents(1);
        if (wakeEvent_ == static_cast<std::uint32_t>(-1))
            return false;
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11)
            xDisplay_ = wm.info.x11.display;
        else
            watcher_ = std::make_unique<WakeWatcher>(wakeEvent_);
        SDL_StartTextInput();
        repaint();
        return true;
    }

    // Font 0 is monospaced and fills the 8-pixel cell; 3 is proportional at
    // the same height; 1 is the smaller proportional font. Font 5, of the trend
    // rows (and the status line of 350-line screens), is fixed-width too, seven
    // pixels a character on both screen sizes, so that the rows' columns stand
    // under headings placed once for both.
    bool loadFonts() {
        std::string mono = gfx::findFontFile("DejaVu Sans Mono",
                                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        std::string sans =
            gfx::findFontFile("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (mono.empty() || sans.empty())
            return false;
        struct Want {
            const std::string* file;
            int maxHeight;
            int advance; // fixed-width: pixels a character; 0 proportional
        };
        const bool ega = height_ == 350;
        const Want wants[4] = {
            {&mono, cellHeight_, cellWidth()}, // font 0
            {&sans, cellHeight_ - 3, 0},       // font 1
            {&sans, cellHeight_, 0},           // font 3
            // Font 5 on 350 lines fits the status line's 9 pixels of text.
            {&mono, ega ? cellHeight_ - 5 : cellHeight_ - 3, trendAdvance},
        };
        for (int i = 0; i < 4; ++i) {
            Font& f = fonts_[i];
            f.ttf = TTF_OpenFont(wants[i].file->c_str(), 16);
            if (!f.ttf)
                return false;
            if (i == 3) {
                fitByInk(f, wants[i].maxHeight, wants[i].advance);
            } else {
                for (int size = 16; size >= 6; --size) {
                    TTF_SetFontSize(f.ttf, size);
                    int advance = 0;
                    TTF_GlyphMetrics32(f.ttf, U'M', nullptr, nullptr, nullptr, nullptr, &advance);
                    if (TTF_FontHeight(f.ttf) <= wants[i].maxHeight &&
                        (!wants[i].advance || advance <= wants[i].advance))
                        break;
                }
                TTF_SetFontHinting(f.ttf, TTF_HINTING_MONO);
                f.height = TTF_FontHeight(f.ttf);
            }
            f.ascent = TTF_FontAscent(f.ttf);
            f.fixedAdvance = wants[i].advance;
        }
        return true;
    }

    // The largest size whose characters fit the advance and whose printable
    // ASCII, from its highest ink to its lowest, takes at most maxHeight rows
    // and one more: a descender may reach into the pixel a trend row keeps
    // below its text. The line starts at the highest ink, not at the font's
    // ascent, whose empty rows would only make the text smaller.
    void fitByInk(Font& f, int maxHeight, int advance) {
        TTF_SetFontHinting(f.ttf, TTF_HINTING_MONO);
        for (int size = 16; size >= 6; --size) {
            TTF_SetFontSize(f.ttf, size);
            int natural = 0;
            TTF_GlyphMetrics32(f.ttf, U'M', nullptr, nullptr, nullptr, nullptr, &natural);
            int top = 0, bottom = 0;
            inkRows(f.ttf, top, bottom);
            f.top = top;
            f.height = std::min(bottom - top + 1, maxHeight);
            if (natural <= advance && bottom - top + 1 <= maxHeight + 1)
                return;
        }
    }

    // The first and last rows of the rendered glyphs that hold ink, over printable ASCII.
    static void inkRows(TTF_Font* ttf, int& top, int& bottom) {
        top = TTF_FontHeight(ttf);
        bottom = 0;
        for (char32_t c = U'!'; c <= U'~'; ++c) {
            SDL_Surface* s = TTF_RenderGlyph32_Solid(ttf, c, SDL_Color{255, 255, 255, 255});
            if (!s)
                continue;
            SDL_LockSurface(s);
            for (int y = 0; y < s->h; ++y) {
                const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
                if (std::any_of(row, row + s->w, [](std::uint8_t v) { return v != 0; })) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
        if (top > bottom)
            top = bottom = 0;
    }

    // Maps font numbers to places in fonts_, which follow the order of wants in loadFonts. An
    // unknown number gets the monospaced font.
    static int slotOf(int font) {
        switch (font) {
        case 1:
            return 1;
        case 3:
            return 2;
        case 5:
            return 3;
        default:
            return 0;
        }
    }

    const Font& fontFor(int font) const { return fonts_[slotOf(font)]; }

    // Renders a character on first use and keeps it as long as the back-end lives. Measuring and
    // drawing share this cache, so the widths used for layout are those drawn.
    const Glyph& glyph(int font, char32_t c) const {
        int slot = slotOf(font);
        // Control characters, 0x00 to 0x1F and 0x7F to 0x9F, are shown as blanks.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            c = U' ';
        // The slot sits above the 32 bits of the character: 'A' in slot 2 has the key 0x200000041.
        std::uint64_t key = (static_cast<std::uint64_t>(slot) << 32) | c;
        auto it = glyphs_.find(key);
        if (it != glyphs_.end())
            return it->second;
        Glyph g;
        const Font& f = fonts_[slot];
        if (f.ttf) {
            // A character the font lacks looks like a question mark but is cached under its own
            // key, so the font is asked only once.
            char32_t shown = TTF_GlyphIsProvided32(f.ttf, c) ? c : U'?';
            int advance = 0;
            TTF_GlyphMetrics32(f.ttf, shown, nullptr, nullptr, nullptr, nullptr, &advance);
            g.advance = f.fixedAdvance ? f.fixedAdvance : advance;
            // If rendering fails the mask stays empty: the character takes up its advance and
            // draws nothing.
            if (SDL_Surface* s =
                    TTF_RenderGlyph32_Solid(f.ttf, shown, SDL_Color{255, 255, 255, 255})) {
                // An 8-bit surface: index 0 is the background.
                g.width = s->w;
                g.height = s->h;
                g.mask.resize(static_cast<std::size_t>(s->w) * s->h);
                SDL_LockSurface(s);
                for (int y = 0; y < s->h; ++y) {
                    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
                    for (int x = 0; x < s->w; ++x)
                        g.mask[static_cast<std::size_t>(y) * s->w + x] = row[x] != 0;
                }
                SDL_UnlockSurface(s);
                SDL_FreeSurface(s);
            }
        }
        // The reference survives later insertions, because an unordered_map does not move its
        // elements when it grows.
        return glyphs_.emplace(key, std::move(g)).first->second;
    }

    void plot(int x, int y, std::uint8_t colour, const Region& area) {
        // area may reach past the screen, and a write with x out of range would land in a
        // neighbouring row, so the frame's own limits are tested as well.
        if (area.contains(x, y) && x >= 0 && y >= 0 && x < screenWidth && y < height_)
            frame_[static_cast<std::size_t>(y) * screenWidth + x] = colour;
    }

    void fill(const Region& r, std::uint8_t colour) {
        // Region edges are inclusive, hence the -1 here and the <= in the loop.
        Region a = r.intersect({0, 0, screenWidth - 1, height_ - 1});
        for (int y = a.top; y <= a.bottom; ++y)
            std::fill_n(frame_.begin() + static_cast<std::ptrdiff_t>(y) * screenWidth + a.left,
                        std::max(0, a.width()), colour);
    }

    void stamp(const Glyph& g, int x, int y, std::uint8_t colour, const Region& area) {
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (g.mask[static_cast<std::size_t>(gy) * g.width + gx])
                    plot(x + gx, y + gy, colour, area);
    }

    void damage(const Region& area) override {
        Region a = area.intersect({0, 0, screenWidth - 1, height_ - 1});
        for (int y = a.top; y <= a.bottom; ++y) {
            Span& row = rows_[static_cast<std::size_t>(y)];
            // A row keeps a single span. Changes at 10..20 and then 100..110 leave 10..110, so the
            // gap is repainted too, in exchange for simple bookkeeping.
            if (row.left > row.right) {
                row = {a.left, a.right};
            } else {
                row.left = std::min(row.left, a.left);
                row.right = std::max(row.right, a.right);
            }
        }
    }

    // The insertion cursor: a bar two pixels wide and a cell high.
    Region cursorArea() const override {
        return {cursorX_, cursorY_, cursorX_ + 1, cursorY_ + cellHeight_ - 1};
    }

    void cursorMoved() override {
        if (cursorVisible_)
            damage(cursorArea());
    }

    // The whole window again (exposed, resized, first shown).
    void repaint() {
        damage({0, 0, screenWidth - 1, height_ - 1});
        // No real window has an empty geometry, so present() is bound to take its path for a new
        // size, which clears the surround and sends everything.
        geometry_ = {};
        present();
    }

    // Where the screen lies in a window of w by h: whole multiples keep pixels
    // sharp; a window smaller than the screen is scaled down instead of cropped.
    struct Geometry {
        int windowW = 0, windowH = 0, x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Geometry&) const = default;
    };
    Geometry geometryFor(int w, int h) const {
        Geometry g{w, h, 0, 0, 0, 0};
        if (w >= screenWidth && h >= height_) {
            // A window of 1400 by 1000 with 480 lines gives k = 2: a picture of 1280 by 960,
            // placed at (60, 20).
            int k = std::min(w / screenWidth, h / height_);
            g.w = screenWidth * k;
            g.h = height_ * k;
        } else if (static_cast<long>(w) * height_ <= static_cast<long>(h) * screenWidth) {
            g.w = w;
            // The width is the tighter limit here: 320 by 480 gives a picture of 320 by 240. The
            // minimum of 1 matters because paint() divides by both sizes.
            g.h = std::max(1, w * height_ / screenWidth);
        } else {
            g.h = h;
            g.w = std::max(1, h * screenWidth / height_);
        }
        g.x = (w - g.w) / 2;
        g.y = (h - g.h) / 2;
        return g;
    }

    void present() override {
        if (!window_)
            return;
        saveScreenshot();
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->format->BytesPerPixel < 2)
            return;
        Geometry g = geometryFor(surface->w, surface->h);
        if (!(g == geometry_) || surface != surface_) {
            // A new size or surface: everything again, on a black surround.
            geometry_ = g;
            surface_ = surface;
            for (int i = 0; i < 32; ++i) {
                std::uint32_t rgb = pcColours[i & 0x0F] ^ (i >= 16 ? 0x00FFFFFFu : 0u);
                mapped_[i] = SDL_MapRGB(surface->format, static_cast<std::uint8_t>(rgb >> 16),
                                        static_cast<std::uint8_t>(rgb >> 8),
                                        static_cast<std::uint8_t>(rgb));
            }
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            damage({0, 0, screenWidth - 1, height_ - 1});
            full_ = true;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
            return;
        if (full_ || shown_.size() != frame_.size()) {
            shown_ = frame_;
        } else {
            narrowToChanges();
        }
        // Bands of consecutive changed rows, each one rectangle.
        std::vector<SDL_Rect> rects;
        for (int y = 0; y < height_;) {
            if (rows_[static_cast<std::size_t>(y)].left > rows_[static_cast<std::size_t>(y)].right) {
                ++y;
                continue;
            }
            int top = y, left = screenWidth, right = -1;
            for (; y < height_ && rows_[static_cast<std::size_t>(y)].left <=
                                      rows_[static_cast<std::size_t>(y)].right;
                 ++y) {
                Span& row = rows_[static_cast<std::size_t>(y)];
                left = std::min(left, row.left);
                right = std::max(right, row.right);
                row = {};
            }
            SDL_Rect r = paint(surface, g, {left, top, right, y - 1});
            if (r.w > 0 && r.h > 0) // a sliver that a smaller window leaves out
                rects.push_back(r);
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        if (full_)
            SDL_UpdateWindowSurface(window_);
        else if (!rects.empty())
            SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        full_ = false;
        shownCursor_ = {cursorVisible_, cursorX_, cursorY_};
    }

    // Redrawing often puts back what was there (a list's rows drawn again with one
    // line moved up, their blank ends unchanged): each changed row is cut to the
    // pixels that differ from what the window shows, and a row with none is left.
    // Rows that the insertion cursor covers now or covered at the last present are
    // sent as damaged, since the cursor is not part of the frame.
    void narrowToChanges() {
        auto cursorRow = [&](const CursorMark& c, int y) {
            return c.visible && y >= c.y && y < c.y + cellHeight_;
        };
        const CursorMark now{cursorVisible_, cursorX_, cursorY_};
        for (int y = 0; y < height_; ++y) {
            Span& row = rows_[static_cast<std::size_t>(y)];
            if (row.left > row.right || cursorRow(now, y) || cursorRow(shownCursor_, y)) {
                continue;
            }
            const std::size_t base = static_cast<std::size_t>(y) * screenWidth;
            const std::uint8_t* f = frame_.data() + base;
            std::uint8_t* shown = shown_.data() + base;
            int l = row.left, r = row.right;
            while (l <= r && f[l] == shown[l])
                ++l;
            while (r >= l && f[r] == shown[r])
                --r;
            if (l > r) {
                row = {};
                continue;
            }
            std::memcpy(shown + l, f + l, static_cast<std::size_t>(r - l + 1));
            row = {l, r};
        }
    }

    // Converts the screen's area r into the window's pixels; returns the window's rectangle.
    SDL_Rect paint(SDL_Surface* surface, const Geometry& g, const Region& r) {
        auto first = [](int v, int to, int from) {
            return static_cast<int>((static_cast<long>(v) * to + from - 1) / from);
        };
        const int x0 = first(r.left, g.w, screenWidth), x1 = first(r.right + 1, g.w, screenWidth);
        const int y0 = first(r.top, g.h, height_), y1 = first(r.bottom + 1, g.h, height_);
        const int bpp = surface->format->BytesPerPixel;
        const bool cursor = cursorVisible_;
        if (columnOf_.size() != static_cast<std::size_t>(g.w) || columnsFor_ != g.w) {
            // The screen column of each window column, worked out once per size.
            columnOf_.resize(static_cast<std::size_t>(g.w));
            for (int wx = 0; wx < g.w; ++wx)
                columnOf_[static_cast<std::size_t>(wx)] =
                    static_cast<int>(static_cast<long>(wx) * screenWidth / g.w);
            columnsFor_ = g.w;
        }
        const int* columnOf = columnOf_.data();
        for (int wy = y0; wy < y1; ++wy) {
            const int sy = static_cast<int>(static_cast<long>(wy) * height_ / g.h);
            const std::uint8_t* src = frame_.data() + static_cast<std::size_t>(sy) * screenWidth;
            const bool cursorRow = cursor && sy >= cursorY_ && sy < cursorY_ + cellHeight_;
            auto* dst = static_cast<std::uint8_t*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(g.y + wy) * surface->pitch +
                        static_cast<std::ptrdiff_t>(g.x) * bpp;
            if (bpp == 4 && !cursorRow) {
                // The usual case: a 32-bit surface, a row without the cursor.
                for (int wx = x0; wx < x1; ++wx) {
                    std::uint32_t v = mapped_[src[columnOf[wx]] & 0x0F];
                    std::memcpy(dst + static_cast<std::ptrdiff_t>(wx) * 4, &v, 4);
                }
                continue;
            }
            for (int wx = x0; wx < x1; ++wx) {
                const int sx = columnOf[wx];
                // The insertion cursor: a bar two pixels wide, inverted.
                int index = src[sx] & 0x0F;
                if (cursorRow && sx >= cursorX_ && sx < cursorX_ + 2)
                    index += 16;
                std::uint32_t v = mapped_[index];
                std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(wx) * bpp;
                if (bpp == 4)
                    std::memcpy(d, &v, 4);
                else if (bpp == 2) {
                    auto v16 = static_cast<std::uint16_t>(v);
                    std::memcpy(d, &v16, 2);
                } else {
                    d[0] = static_cast<std::uint8_t>(v);
                    d[1] = static_cast<std::uint8_t>(v >> 8);
                    d[2] = static_cast<std::uint8_t>(v >> 16);
                }
            }
        }
        return SDL_Rect{g.x + x0, g.y + y0, x1 - x0, y1 - y0};
    }

    // QL470_SCREENSHOT: the frame as a PNG whenever a present finds it changed.
    void saveScreenshot() {
        // shotFrame_ starts out empty, so the first present writes a file.
        if (screenshotPath_.empty() || frame_ == shotFrame_)
            return;
        std::vector<std::uint32_t> rgb;
        capture(rgb);
        // The frame is remembered only after a successful write; after a failure the next present
        // tries again.
        if (writePng(screenshotPath_, rgb, screenWidth, height_))
            shotFrame_ = frame_;
    }

    void readInput() override {
        if (xDisplay_) {
            if (!xQuiet())
                pumpX11();
            return;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type != wakeEvent_)
                handle(e);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: {
            InputEvent q;
            q.kind = InputEvent::Kind::quit;
            queue_.push_back(q);
            break;
        }
        case SDL_KEYDOWN: {
            InputEvent k;
            if (gfx::decodeSdlKey(e.key.keysym.sym, e.key.keysym.mod, k))
                queue_.push_back(k);
            break;
        }
        case SDL_TEXTINPUT: {
            std::vector<InputEvent> keys;
            // One text event can hold several characters, so the result is a list.
            gfx::decodeSdlText(e.text.text, static_cast<std::uint16_t>(SDL_GetModState()), keys);
            queue_.insert(queue_.end(), keys.begin(), keys.end());
            break;
        }
        case SDL_MOUSEMOTION:
            pointer(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Each button has its own bit and others are ignored. Left held while right is pressed
            // makes 1 | 2 = 3; letting go of left leaves 2.
            std::uint8_t bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                               : e.button.button == SDL_BUTTON_RIGHT  ? 2
                               : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                      : 0;
            if (!bit)
                break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                buttons_ |= bit;
            else
                buttons_ &= static_cast<std::uint8_t>(~bit);
            pointer(e.button.x, e.button.y);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_EXPOSED)
                repaint();
            break;
        default:
            break;
        }
    }

    void pointer(int x, int y) {
        InputEvent p;
        p.kind = InputEvent::Kind::pointer;
        p.x = std::clamp(x, 0, screenWidth - 1);
        p.y = std::clamp(y, 0, height_ - 1);
        p.buttons = buttons_;
        p.modifiers = gfx::modifierBits(static_cast<std::uint16_t>(SDL_GetModState()));
        queue_.push_back(p);
    }

    int height_;
    int cellHeight_;
    bool installed_ = false;
    bool videoStarted_ = false;
    bool ttfStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hourglass_ = nullptr;
    std::uint32_t wakeEvent_ = 0;
    std::unique_ptr<WakeWatcher> watcher_;
    Display* xDisplay_ = nullptr; // the X connection SDL uses, when it uses X
    bool xLookedEmpty_ = false;   // the wait just found nothing from the server
    Font fonts_[4];
    mutable std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::vector<std::uint8_t> frame_;
    // The changed part of each row since it was last shown (left > right: none).
    struct Span {
        int left = 0, right = -1;
    };
    std::vector<Span> rows_;
    std::vector<std::uint8_t> shown_; // the frame as the window last got it
    struct CursorMark {
        bool visible = false;
        int x = 0, y = 0;
    };
    CursorMark shownCursor_; // the insertion cursor as the window last got it
    std::vector<int> columnOf_;
    int columnsFor_ = -1;
    Geometry geometry_;
    // Owned by SDL and kept only to notice when the window has been given another one.
    SDL_Surface* surface_ = nullptr;
    std::uint32_t mapped_[32] = {}; // the 16 colours and their inverses in the surface's format
    // Stays set until the whole window has been sent.
    bool full_ = false;
    std::string screenshotPath_;
    std::vector<std::uint8_t> shotFrame_; // the frame last written to screenshotPath_
    std::uint8_t buttons_ = 0;
};

} // namespace

std::unique_ptr<DisplayBackend> makeGraphicsBackend(int mode) {
    if (liveBackend == nullptr) { // one window per process
        // If it could not be set up, it is destroyed at the end of this block, which undoes
        // whatever had been started.
        auto g = std::make_unique<GraphicsBackend>(mode);
        if (g->installed())
            return g;
    }
    // Has the measures the real screen would have had, so layouts made for this mode still hold.
    return std::make_unique<AbsentBackend>(false, screenWidth, mode == 3 ? 350 : 480, 8,
                                           mode == 3 ? 14 : 16);
}

bool captureGraphicsWindow(std::vector<std::uint32_t>& rgb, int& width, int& height) {
    // Without a window this is false and the arguments are left as they were.
    return liveBackend && liveBackend->captureWindow(rgb, width, height);
}

bool captureGraphicsScreen(std::vector<std::uint32_t>& rgb, int& width, int& height) {
    if (!liveBackend)
        return false;
    // Fills in only the pixels, as 0xRRGGBB at the unscaled size; the dimensions are added below.
    liveBackend->capture(rgb);
    width = liveBackend->width();
    height = liveBackend->height();
    return true;
}

} // namespace kit
