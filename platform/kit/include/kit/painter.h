#pragma once
// Painting on the kit's display: the draw scope of a region, and the kit's
// looks (bevels, frames, the room a control keeps inside its edge) chosen for
// the text or the graphics screen in one place. Every control paints with it.

#include "kit/display.h"

namespace kit {

class UI_WINDOW_OBJECT;

// beginDraw of a region for as long as the scope lives, endDraw after. It is
// inactive (false), and nothing may be drawn, when there is no display, the
// object is not on screen, or the object's screen region or the region is empty.
class DrawScope {
public:
    DrawScope(const UI_WINDOW_OBJECT& object, const Region& region);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    explicit operator bool() const { return active_; }

private:
    bool active_ = false;
};

// The kit's looks on a display, for the text or the graphics screen.
class StylePainter {
public:
    explicit StylePainter(Display& display) : display_(&display) {}

    Display& display() const { return *display_; }
    bool textScreen() const { return display_->displayIsText != 0; }

    void fill(const Region& r, const Palette& p) const { display_->rectangle(r, p); }
    // r filled no further than clip (a list's row stops at the list's edge).
    void fill(const Region& r, const Palette& p, const Region& clip) const {
        display_->rectangle(r, p, 0, false, &clip);
    }
    // One line of text in r, on r filled with p first.
    void textRow(const Region& r, std::string_view text, const Palette& p,
                 const TextStyle& style = {}) const {
        display_->text(r, text, p, true, style);
    }
    // An 8-bit colour bitmap, or a band of one (one colour index per pixel, row
    // by row), at (x, y) and no further than clip.
    void bitmap(int x, int y, int width, int height, std::span<const std::uint8_t> pixels,
                const Region& clip) const {
        display_->bitmap(x, y, width, height, pixels, nullptr, &clip);
    }
    // A one-pixel outline on graphics screens; nothing on text, where it would take a cell.
    void outline(const Region& r, std::uint8_t colour) const;
    // The raised edge of a button: light above and left, dark below and right.
    void raised(const Region& r) const;
    // The sunken edge of a field: dark above and left, light below and right.
    void sunken(const Region& r) const;
    // The frame of a window: a box on text; on graphics a black outline, a
    // raised edge and a light grey line inside it.
    void windowFrame(const Region& r) const;
    // Where a field's text stands: all of r on text, two pixels in from the
    // sides and one from top and bottom on graphics.
    Region content(const Region& r) const;

protected:
    explicit StylePainter(Display* display) : display_(display) {} // null: paints nothing

private:
    Display* display_;
};

// One object's paint: takes the object's redisplay mark and opens the draw
// scope of area (its screen region unless given). Paint only while it is true.
class Painter : public StylePainter {
public:
    explicit Painter(UI_WINDOW_OBJECT& object);
    Painter(UI_WINDOW_OBJECT& object, const Region& area);
    explicit operator bool() const { return static_cast<bool>(scope_); }

private:
    DrawScope scope_;
};

} // namespace kit
