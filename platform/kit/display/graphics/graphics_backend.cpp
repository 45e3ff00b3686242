// The graphics screen: a 16-colour indexed framebuffer of 640 by 480 (or
// 350) pixels, drawn by the kit and shown scaled in an SDL window.
#include "../absent_backend.h"
#include "../fd_wait.h"
#include "../screen_backend.h"
#include "font_files.h"
#include "kit/charset.h"
#include "kit/graphics_capture.h"
#include "kit/screen_image.h"
#include "kit/shown_text.h"
#include "pc/clock.h"
#include "sdl_keys.h"

#include <SDL.h>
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
#include <vector>

namespace kit {
namespace {

constexpr int screenWidth = 640;

// Watches the wake-up descriptors on a thread of its own while the main
// thread sleeps in SDL_WaitEventTimeout, and posts an SDL event when one of
// them becomes readable.
class WakeWatcher {
public:
    explicit WakeWatcher(std::uint32_t eventType) : eventType_(eventType) {
        if (pipe2(control_, O_CLOEXEC | O_NONBLOCK) != 0) {
            control_[0] = control_[1] = -1;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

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
            gen = ++generation_;
        }
        poke();
        return gen;
    }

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
        [[maybe_unused]] auto n = write(control_[1], &b, 1);
    }

    void run() {
        std::vector<pollfd> set;
        for (;;) {
            std::int32_t gen = 0;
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
            int n = ::poll(set.data(), set.size(), -1);
            if (n <= 0)
                continue; // EINTR
            if (set[0].revents) {
                char buf[64];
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
                if (armed_ && generation_ == gen)
                    armed_ = false; // one notice per wait; the fd stays readable
            }
            SDL_Event e{};
            e.type = eventType_;
            e.user.code = gen;
            SDL_PushEvent(&e);
        }
    }

    std::uint32_t eventType_;
    int control_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int> fds_;
    bool armed_ = false;
    bool stop_ = false;
    std::int32_t generation_ = 0;
};

struct Glyph {
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<std::uint8_t> mask; // 1 where the glyph's pixel is set
};

struct Font {
    TTF_Font* ttf = nullptr;
    int height = 0;
    int ascent = 0;
    int fixedAdvance = 0; // the cell width for the monospaced font, else 0
};

class GraphicsBackend;
GraphicsBackend* liveBackend = nullptr;

class GraphicsBackend : public ScreenBackend {
public:
    explicit GraphicsBackend(int mode)
        : ScreenBackend({0, 0, screenWidth - 1, (mode == 3 ? 350 : 480) - 1}),
          height_(mode == 3 ? 350 : 480), cellHeight_(mode == 3 ? 14 : 16),
          frame_(static_cast<std::size_t>(screenWidth) * height_, BLACK) {
        installed_ = open();
        if (installed_)
            liveBackend = this;
        if (const char* shot = std::getenv("QL470_SCREENSHOT"); shot && *shot)
            screenshotPath_ = shot;
    }

    ~GraphicsBackend() override {
        if (liveBackend == this)
            liveBackend = nullptr;
        watcher_.reset();
        for (Font& f : fonts_)
            if (f.ttf)
                TTF_CloseFont(f.ttf);
        if (ttfStarted_)
            TTF_Quit();
        for (SDL_Cursor* c : {arrow_, hourglass_})
            if (c)
                SDL_FreeCursor(c);
        if (texture_)
            SDL_DestroyTexture(texture_);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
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
        fill(clip_.intersect(r), p.colorBackground & 0x0F);
        afterOp();
    }

    void line(int x1, int y1, int x2, int y2, std::uint8_t colour) override {
        int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int err = dx + dy;
        for (int x = x1, y = y1;;) {
            plot(x, y, colour & 0x0F, clip_);
            if (x == x2 && y == y2)
                break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
        afterOp();
    }

    void border(const Region& r, std::uint8_t colour) override {
        if (r.empty())
            return;
        std::uint8_t c = colour & 0x0F;
        fill(clip_.intersect({r.left, r.top, r.right, r.top}), c);
        fill(clip_.intersect({r.left, r.bottom, r.right, r.bottom}), c);
        fill(clip_.intersect({r.left, r.top, r.left, r.bottom}), c);
        fill(clip_.intersect({r.right, r.top, r.right, r.bottom}), c);
        afterOp();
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
        int y0 = r.top + (r.height() - font.height) / 2;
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
        afterOp();
    }

    void bitmap(int x, int y, int w, int h, std::span<const std::uint8_t> pixels,
                const Region& clip) override {
        Region area = clip_.intersect(clip);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                std::size_t i = static_cast<std::size_t>(row) * w + col;
                if (i < pixels.size() && pixels[i] != 255) // 255 is transparent
                    plot(x + col, y + row, pixels[i] & 0x0F, area);
            }
        afterOp();
    }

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
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (invisible)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screenWidth * scale, height_ * scale, SDL_WINDOW_RESIZABLE);
        if (!window_)
            return false;
        // Nothing is shown on an invisible driver: no GPU context to set up.
        renderer_ = SDL_CreateRenderer(window_, -1, invisible ? SDL_RENDERER_SOFTWARE : 0);
        if (!renderer_)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_)
            return false;
        SDL_RenderSetLogicalSize(renderer_, screenWidth, height_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, screenWidth, height_);
        if (!texture_)
            return false;
        arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        hourglass_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
        wakeEvent_ = SDL_RegisterEvents(1);
        if (wakeEvent_ == static_cast<std::uint32_t>(-1))
            return false;
        watcher_ = std::make_unique<WakeWatcher>(wakeEvent_);
        SDL_StartTextInput();
        present();
        return true;
    }

    // Font 0 is monospaced and fills the 8-pixel cell; 3 is proportional at
    // the same height; 1 and 5 are the smaller proportional fonts.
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
            bool fixed;
        };
        const Want wants[4] = {
            {&mono, cellHeight_, true},      // font 0
            {&sans, cellHeight_ - 3, false}, // font 1
            {&sans, cellHeight_, false},     // font 3
            {&sans, cellHeight_ - 5, false}, // font 5: fits the status line of 350-line screens
        };
        for (int i = 0; i < 4; ++i) {
            Font& f = fonts_[i];
            f.ttf = TTF_OpenFont(wants[i].file->c_str(), 16);
            if (!f.ttf)
                return false;
            for (int size = 16; size >= 6; --size) {
                TTF_SetFontSize(f.ttf, size);
                int advance = 0;
                TTF_GlyphMetrics32(f.ttf, U'M', nullptr, nullptr, nullptr, nullptr, &advance);
                if (TTF_FontHeight(f.ttf) <= wants[i].maxHeight &&
                    (!wants[i].fixed || advance <= cellWidth()))
                    break;
            }
            TTF_SetFontHinting(f.ttf, TTF_HINTING_MONO);
            f.height = TTF_FontHeight(f.ttf);
            f.ascent = TTF_FontAscent(f.ttf);
            f.fixedAdvance = wants[i].fixed ? cellWidth() : 0;
        }
        return true;
    }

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

    const Glyph& glyph(int font, char32_t c) const {
        int slot = slotOf(font);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            c = U' ';
        std::uint64_t key = (static_cast<std::uint64_t>(slot) << 32) | c;
        auto it = glyphs_.find(key);
        if (it != glyphs_.end())
            return it->second;
        Glyph g;
        const Font& f = fonts_[slot];
        if (f.ttf) {
            char32_t shown = TTF_GlyphIsProvided32(f.ttf, c) ? c : U'?';
            int advance = 0;
            TTF_GlyphMetrics32(f.ttf, shown, nullptr, nullptr, nullptr, nullptr, &advance);
            g.advance = f.fixedAdvance ? f.fixedAdvance : advance;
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
        return glyphs_.emplace(key, std::move(g)).first->second;
    }

    void plot(int x, int y, std::uint8_t colour, const Region& area) {
        if (area.contains(x, y) && x >= 0 && y >= 0 && x < screenWidth && y < height_)
            frame_[static_cast<std::size_t>(y) * screenWidth + x] = colour;
    }

    void fill(const Region& r, std::uint8_t colour) {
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

    void present() override {
        if (!texture_)
            return;
        saveScreenshot();
        // Whole multiples keep pixels sharp; a window smaller than the
        // screen is scaled down instead of cropped.
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        SDL_RenderSetIntegerScale(renderer_,
                                  ow >= screenWidth && oh >= height_ ? SDL_TRUE : SDL_FALSE);
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0)
            return;
        for (int y = 0; y < height_; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * pitch);
            const std::uint8_t* src = frame_.data() + static_cast<std::size_t>(y) * screenWidth;
            for (int x = 0; x < screenWidth; ++x)
                row[x] = 0xFF000000u | pcColours[src[x] & 0x0F];
        }
        if (cursorVisible_) {
            // The insertion cursor: a bar the height of a cell, inverted.
            for (int y = cursorY_; y < cursorY_ + cellHeight_; ++y)
                for (int x = cursorX_; x < cursorX_ + 2; ++x)
                    if (x >= 0 && y >= 0 && x < screenWidth && y < height_) {
                        auto* row = reinterpret_cast<std::uint32_t*>(
                            static_cast<std::uint8_t*>(pixels) +
                            static_cast<std::ptrdiff_t>(y) * pitch);
                        row[x] ^= 0x00FFFFFFu;
                    }
        }
        SDL_UnlockTexture(texture_);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // QL470_SCREENSHOT: the frame as a PNG whenever a present finds it changed.
    void saveScreenshot() {
        if (screenshotPath_.empty() || frame_ == shotFrame_)
            return;
        std::vector<std::uint32_t> rgb;
        capture(rgb);
        if (writePng(screenshotPath_, rgb, screenWidth, height_))
            shotFrame_ = frame_;
    }

    void readInput() override {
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
            gfx::decodeSdlText(e.text.text, static_cast<std::uint16_t>(SDL_GetModState()), keys);
            queue_.insert(queue_.end(), keys.begin(), keys.end());
            break;
        }
        case SDL_MOUSEMOTION:
            pointer(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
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
                present();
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
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hourglass_ = nullptr;
    std::uint32_t wakeEvent_ = 0;
    std::unique_ptr<WakeWatcher> watcher_;
    Font fonts_[4];
    mutable std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::vector<std::uint8_t> frame_;
    std::string screenshotPath_;
    std::vector<std::uint8_t> shotFrame_; // the frame last written to screenshotPath_
    std::uint8_t buttons_ = 0;
};

} // namespace

std::unique_ptr<DisplayBackend> makeGraphicsBackend(int mode) {
    if (liveBackend == nullptr) { // one window per process
        auto g = std::make_unique<GraphicsBackend>(mode);
        if (g->installed())
            return g;
    }
    return std::make_unique<AbsentBackend>(false, screenWidth, mode == 3 ? 350 : 480, 8,
                                           mode == 3 ? 14 : 16);
}

bool captureGraphicsScreen(std::vector<std::uint32_t>& rgb, int& width, int& height) {
    if (!liveBackend)
        return false;
    liveBackend->capture(rgb);
    width = liveBackend->width();
    height = liveBackend->height();
    return true;
}

} // namespace kit
