/*
 * Keeps a text or graphics screen in plain arrays, so that a program can be driven and its output
 * examined without a terminal or window. Drawing calls pass through a stack of clip regions into
 * the arrays and mark the frame changed; show() then reports one frame through a counter and a
 * callback. Input goes the other way: the push methods queue events, pollInput hands them out in
 * order, and a resize takes effect only when it is polled. Text calls are also logged, because
 * graphics glyphs are mere blocks and the wording could not be read back from the pixels.
 */
#include "kit/memory_display.h"

#include "../fd_wait.h"
#include "../line_walk.h"

#include "kit/screen_image.h"
#include "kit/shown_text.h"

#include "pc/clock.h"

#include <algorithm>
#include <cstdio>

namespace kit {

namespace {
int charWidth(int font) {
    return font == 5 ? 7 : 8;
}
} // namespace

std::unique_ptr<MemoryBackend> MemoryBackend::text(int columns, int lines) {
    return std::unique_ptr<MemoryBackend>(new MemoryBackend(true, columns, lines, 1));
}

// Mode 3 gives 640 by 350 with 14-pixel cells; every other mode gives 640 by 480 with 16-pixel
// cells.
std::unique_ptr<MemoryBackend> MemoryBackend::graphics(int mode) {
    bool ega = mode == 3;
    return std::unique_ptr<MemoryBackend>(
        new MemoryBackend(false, 640, ega ? 350 : 480, ega ? 14 : 16));
}

// pixels_ has two meanings: character codes on a text screen, colour numbers on a graphics one.
// attrs_ stays empty on graphics, so test text_ before indexing it.
MemoryBackend::MemoryBackend(bool text, int width, int height, int cellH)
    : text_(text), width_(width), height_(height), cellH_(cellH),
      pixels_(static_cast<std::size_t>(width * height), text ? ' ' : 0),
      attrs_(text ? static_cast<std::size_t>(width * height) : 0, 0x07) {}

// A point must lie on the screen and inside every region on the stack, so a nested clip can narrow
// the area but not widen it. With no clip open the whole screen counts.
bool MemoryBackend::inClip(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    for (const Region& c : clips_)
        if (!c.contains(x, y))
            return false;
    return true;
}

void MemoryBackend::put(int x, int y, std::uint8_t v) {
    if (inClip(x, y))
        pixels_[static_cast<std::size_t>(y * width_ + x)] = v;
}

// As on the screens: what is drawn over the text cursor takes it away (a cell on
// text, a bar two pixels wide and a cell high on graphics).
void MemoryBackend::covered(Region r) {
    if (!cursorVisible)
        return;
    // Cut to the clips first, so that drawing which is clipped away leaves the cursor alone.
    for (const Region& c : clips_)
        r = r.intersect(c);
    Region bar = text_ ? Region{cursorX, cursorY, cursorX, cursorY}
                       : Region{cursorX, cursorY, cursorX + 1, cursorY + cellH_ - 1};
    if (!r.intersect(bar).empty()) {
        cursorVisible = false;
        changed_ = true;
    }
}

void MemoryBackend::beginDraw(const Region& clip) {
    clips_.push_back(clip);
}

// Nested pairs count as one present, since the counter moves only when the stack is empty. An
// extra call pops nothing.
void MemoryBackend::endDraw() {
    if (!clips_.empty())
        clips_.pop_back();
    if (clips_.empty())
        ++presents;
}

void MemoryBackend::show() {
    if (!changed_)
        return;
    // Cleared before the callback runs, so anything drawn inside onShow marks the next frame
    // instead of being lost.
    changed_ = false;
    ++shows;
    if (onShow)
        onShow();
}

void MemoryBackend::fillRect(const Region& r, const Palette& p) {
    changed_ = true;
    covered(r);
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            if (!inClip(x, y))
                continue;
            std::size_t i = static_cast<std::size_t>(y * width_ + x);
            if (text_) {
                pixels_[i] = p.fillCharacter;
                attrs_[i] = p.colorAttrib;
            } else {
                pixels_[i] = p.colorBackground;
            }
        }
}

void MemoryBackend::line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    changed_ = true;
    // The cursor test uses the bounding box, so a slanted line takes the cursor away even when it
    // passes beside it.
    covered({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    walkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (!text_) {
            put(x, y, colour);
        } else if (inClip(x, y)) {
            std::size_t i = static_cast<std::size_t>(y * width_ + x);
            pixels_[i] = y == y2 ? '-' : '|';
            // Only the foreground changes: attribute 0x17 drawn over with colour 4 becomes 0x14.
            attrs_[i] = static_cast<std::uint8_t>((attrs_[i] & 0xF0) | colour);
        }
    });
}

void MemoryBackend::border(const Region& r, std::uint8_t colour) {
    changed_ = true;
    // Tested edge by edge, not as a whole box, so that a cursor standing inside the frame
    // survives.
    for (const Region& edge : {Region{r.left, r.top, r.right, r.top},
                               Region{r.left, r.bottom, r.right, r.bottom},
                               Region{r.left, r.top, r.left, r.bottom},
                               Region{r.right, r.top, r.right, r.bottom}})
        covered(edge);
    if (!text_) {
        line(r.left, r.top, r.right, r.top, colour);
        line(r.right, r.top, r.right, r.bottom, colour);
        line(r.right, r.bottom, r.left, r.bottom, colour);
        line(r.left, r.bottom, r.left, r.top, colour);
        return;
    }
    // Text borders replace characters only and leave the attributes as they are. The corners are
    // set last because both the horizontal and the vertical runs write to those cells.
    auto set = [&](int x, int y, char c) {
        if (inClip(x, y))
            pixels_[static_cast<std::size_t>(y * width_ + x)] = static_cast<std::uint8_t>(c);
    };
    for (int x = r.left; x <= r.right; ++x) {
        set(x, r.top, '-');
        set(x, r.bottom, '-');
    }
    for (int y = r.top; y <= r.bottom; ++y) {
        set(r.left, y, '|');
        set(r.right, y, '|');
    }
    set(r.left, r.top, '+');
    set(r.right, r.top, '+');
    set(r.left, r.bottom, '+');
    set(r.right, r.bottom, '+');
}

void MemoryBackend::text(const Region& r, std::string_view t, const Palette& p, bool fill,
                         const TextStyle& style) {
    changed_ = true;
    covered(r);
    // Logged before any clipping, so findText also finds text that never reached the screen.
    log_.push_back({r, std::string(t), p, style});
    if (fill)
        fillRect(r, p);
    int cw = text_ ? 1 : charWidth(style.font);
    int ch = text_ ? 1 : textHeight(t, style.font);
    ShownText shown = layoutText(t, style.hotKeys, [cw](std::uint8_t) { return cw; });
    int x0 = shown.left(r, style.align);
    // Centres the text vertically: a 16-pixel font in a region 20 high starts 2 rows below its
    // top.
    int y = r.top + (r.height() - ch) / 2;
    std::uint8_t fg = style.unavailable ? static_cast<std::uint8_t>(DARKGRAY) : p.colorForeground;
    for (const ShownChar& c : shown.chars) {
        int x = x0 + c.x;
        if (text_) {
            if (!inClip(x, y) || x > r.right)
                continue;
            std::size_t i = static_cast<std::size_t>(y * width_ + x);
            pixels_[i] = c.code;
            // Without a fill the cell keeps its own background: 0x1F under a palette attribute of
            // 0x70 gives 0x10.
            std::uint8_t attr =
                fill ? p.colorAttrib
                     : static_cast<std::uint8_t>((attrs_[i] & 0xF0) | (p.colorAttrib & 0x0F));
            if (style.unavailable)
                attr = static_cast<std::uint8_t>((attr & 0xF0) | DARKGRAY);
            attrs_[i] = attr;
        } else if (c.code != ' ') {
            // A glyph is a solid block: enough to see where text stands.
            for (int gy = y + 2; gy < y + ch - 2; ++gy)
                for (int gx = x + 1; gx < x + cw - 1 && gx <= r.right; ++gx)
                    put(gx, gy, fg);
        }
    }
}

void MemoryBackend::bitmap(int x, int y, int w, int h, std::span<const std::uint8_t> px,
                           const Region& clip) {
    changed_ = true;
    // Pushed directly so that put, inClip and covered all respect the bitmap's clip, and popped
    // directly at the end, since endDraw could count a present.
    clips_.push_back(clip);
    covered({x, y, x + w - 1, y + h - 1});
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // px must hold w * h values, row by row; the value 255 is transparent.
            std::uint8_t v = px[static_cast<std::size_t>(j * w + i)];
            if (v == 255)
                continue;
            if (text_) {
                // On text a pixel becomes the cell's background and the foreground turns to 0,
                // while the character stays: value 1 gives 0x10.
                if (inClip(x + i, y + j))
                    attrs_[static_cast<std::size_t>((y + j) * width_ + x + i)] =
                        static_cast<std::uint8_t>(v << 4);
            } else {
                put(x + i, y + j, v);
            }
        }
    clips_.pop_back();
}

int MemoryBackend::textWidth(std::string_view t, int font) const {
    // Every byte counts, hot-key marks included: four bytes in font 5 measure 28 pixels.
    return static_cast<int>(t.size()) * (text_ ? 1 : charWidth(font));
}

int MemoryBackend::textHeight(std::string_view, int font) const {
    if (text_)
        return 1;
    switch (font) {
    case 1:
        return 12;
    case 5:
        return 10;
    default:
        return cellH_;
    }
}

void MemoryBackend::setCursor(int x, int y, bool visible) {
    // Setting the same cursor again does not mark the frame changed, so it causes no extra show.
    if (x != cursorX || y != cursorY || visible != cursorVisible)
        changed_ = true;
    cursorX = x;
    cursorY = y;
    cursorVisible = visible;
}

bool MemoryBackend::pollInput(InputEvent& out) {
    if (input_.empty())
        return false;
    out = input_.front();
    input_.pop_front();
    // The new size applies here, not in pushResize, so events queued earlier are still handled at
    // the old size. The contents are wiped, and onInput already sees the new screen.
    if (out.kind == InputEvent::Kind::resize) {
        width_ = out.x;
        height_ = out.y;
        pixels_.assign(static_cast<std::size_t>(width_ * height_), text_ ? ' ' : 0);
        if (text_)
            attrs_.assign(static_cast<std::size_t>(width_ * height_), 0x07);
    }
    if (onInput)
        onInput(out);
    return true;
}

void MemoryBackend::waitInput(int timeoutMs, std::span<const int> wakeFds) {
    // Counted and recorded even when queued input makes the call return at once.
    ++waits;
    lastWaitMs = timeoutMs;
    if (!input_.empty())
        return;
    pc::Clock& clock = pc::runtimeClock();
    // On a virtual clock the wait moves time forward by the timeout and does not look at wakeFds.
    // A zero or negative timeout returns at once.
    if (clock.isVirtual()) {
        if (timeoutMs > 0)
            clock.sleepUntil(clock.nowMs() + timeoutMs);
        return;
    }
    // On a real clock it waits only when there are descriptors to watch; otherwise it returns
    // immediately.
    if (timeoutMs > 0 && !wakeFds.empty())
        pollReadable(wakeFds, timeoutMs);
}

// Gives the full width, trailing blanks included, or an empty string for a graphics screen or a
// line out of range.
std::string MemoryBackend::textLine(int line) const {
    if (!text_ || line < 0 || line >= height_)
        return {};
    auto b = pixels_.begin() + line * width_;
    return std::string(b, b + width_);
}

std::string MemoryBackend::screenText() const {
    std::string s;
    for (int y = 0; y < height_; ++y) {
        if (y)
            s += '\n';
        s += textLine(y);
    }
    return s;
}

std::uint8_t MemoryBackend::attribute(int x, int y) const {
    if (!text_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return attrs_[static_cast<std::size_t>(y * width_ + x)];
}

std::uint8_t MemoryBackend::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    std::size_t i = static_cast<std::size_t>(y * width_ + x);
    // On text this is the cell's background colour: attribute 0x17 gives 1.
    return text_ ? static_cast<std::uint8_t>(attrs_[i] >> 4) : pixels_[i];
}

// The log is searched as well, so text since drawn over can still be found.
bool MemoryBackend::contains(std::string_view s) const {
    if (text_ && screenText().find(s) != std::string::npos)
        return true;
    return findText(s) != nullptr;
}

// Searches from the newest entry back, matching either the characters as shown or the raw string
// with its hot-key marks. The pointer refers to an entry inside log_, not to a copy.
const MemoryBackend::TextDraw* MemoryBackend::findText(std::string_view s) const {
    for (auto it = log_.rbegin(); it != log_.rend(); ++it)
        if (shownCharacters(it->text, it->style.hotKeys).find(s) != std::string::npos ||
            it->text.find(s) != std::string::npos)
            return &*it;
    return nullptr;
}

void MemoryBackend::pushKey(std::uint16_t rawCode, std::uint16_t modifiers) {
    InputEvent e;
    e.kind = InputEvent::Kind::key;
    e.rawCode = rawCode;
    e.modifiers = modifiers;
    input_.push_back(e);
}

void MemoryBackend::pushPointer(int x, int y, std::uint8_t buttons) {
    InputEvent e;
    e.kind = InputEvent::Kind::pointer;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    input_.push_back(e);
}

void MemoryBackend::pushResize(int w, int h) {
    InputEvent e;
    e.kind = InputEvent::Kind::resize;
    e.x = w;
    e.y = h;
    input_.push_back(e);
}

void MemoryBackend::pushQuit() {
    InputEvent e;
    e.kind = InputEvent::Kind::quit;
    input_.push_back(e);
}

bool MemoryBackend::savePng(const std::string& path) const {
    // A text cell is 8 by 16 pixels, its character a block in the foreground colour.
    const int cw = text_ ? 8 : 1, ch = text_ ? 16 : 1;
    // A text screen of 80 by 25 becomes an image of 640 by 400.
    const int W = width_ * cw, H = height_ * ch;
    std::vector<std::uint32_t> rgb(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t c;
            if (text_) {
                std::size_t i = static_cast<std::size_t>((y / ch) * width_ + x / cw);
                // The block fills columns 1 to 6 and rows 4 to 12 of the cell, leaving a margin
                // that keeps neighbouring characters apart.
                bool glyph = pixels_[i] != ' ' && (x % cw) > 0 && (x % cw) < 7 && (y % ch) > 3 &&
                             (y % ch) < 13;
                c = glyph ? (attrs_[i] & 0x0F) : (attrs_[i] >> 4);
            } else {
                // Masked to the low four bits, as a stored pixel can be any byte and the result
                // indexes the colour table.
                c = pixels_[static_cast<std::size_t>(y * width_ + x)] & 0x0F;
            }
            rgb[static_cast<std::size_t>(y) * W + x] = pcColours[c];
        }
    return writePng(path, rgb, W, H);
}

} // namespace kit
