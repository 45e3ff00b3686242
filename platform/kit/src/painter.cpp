/*
 * Ties a span of drawing to the life of an object and draws the kit's frames on top of it. A
 * DrawScope begins drawing only for an object on screen with a non-empty area, and its destructor
 * ends only what was begun. The frame helpers use display_ without a test, so callers check the
 * painter first.
 */
#include "kit/painter.h"

#include "internal.h"

#include "kit/globals.h"
#include "kit/window_object.h"

namespace kit {

DrawScope::DrawScope(const UI_WINDOW_OBJECT& o, const Region& r) {
    if (display() && o.isOnScreen() && !o.screen.empty() && !r.empty()) {
        display()->beginDraw(o.screenId, r);
        active_ = true;
    }
}

DrawScope::~DrawScope() {
    if (active_)
        display()->endDraw();
}

Painter::Painter(UI_WINDOW_OBJECT& o) : Painter(o, o.screen) {}

namespace {
// The display a painter draws on, null for none (its scope is then inactive).
Display* displayFor(UI_WINDOW_OBJECT& o) {
    // Runs before scope_ is built, as the base class is constructed first, and clears the flag
    // even when nothing can be drawn.
    o.woStatus &= ~WOS_REDISPLAY;
    return display();
}
} // namespace

Painter::Painter(UI_WINDOW_OBJECT& o, const Region& area)
    : StylePainter(displayFor(o)), scope_(o, area) {}

void StylePainter::outline(const Region& r, std::uint8_t colour) const {
    if (!textScreen())
        display_->border(r, colour);
}

void StylePainter::raised(const Region& r) const {
    display_->line(r.left, r.bottom, r.left, r.top, WHITE);
    display_->line(r.left, r.top, r.right, r.top, WHITE);
    display_->line(r.right, r.top, r.right, r.bottom, DARKGRAY);
    display_->line(r.right, r.bottom, r.left, r.bottom, DARKGRAY);
}

void StylePainter::sunken(const Region& r) const {
    display_->line(r.left, r.bottom - 1, r.left, r.top, DARKGRAY);
    display_->line(r.left, r.top, r.right - 1, r.top, DARKGRAY);
    display_->line(r.right, r.top, r.right, r.bottom, WHITE);
    display_->line(r.right, r.bottom, r.left, r.bottom, WHITE);
}

void StylePainter::windowFrame(const Region& r) const {
    if (textScreen()) {
        display_->border(r, WHITE);
        return;
    }
    display_->border(r, BLACK);
    // Three nested rings: black outside, the raised edge one unit in, light grey two units in.
    Region in = detail::inset(r, 1, 1);
    raised(in);
    display_->border(detail::inset(in, 1, 1), LIGHTGRAY);
}

Region StylePainter::content(const Region& r) const {
    return textScreen() ? r : detail::inset(r, 2, 1);
}

} // namespace kit
