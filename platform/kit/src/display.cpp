/*
 * Passes drawing, measuring, pointer, caption and cursor calls on to a shared back-end, and
 * chooses the colours for each kind of object. A Display copies the back-end's sizes, registers
 * itself as the current display and installs a blocking hook that shows it. Drawing is bracketed
 * by beginDraw and endDraw, which may nest; closing the outermost pair reports its screen and
 * region through afterDraw. The graphics and text displays differ in the back-end they ask for,
 * and both fall back to one that does nothing. mapPalette needs no Display object, but asks the
 * current one whether it is a text screen.
 */
#include "kit/display.h"

#include "../display/absent_backend.h"
#include "kit/codes.h"
#include "kit/globals.h"
#include "pc/clock.h"

namespace kit {

namespace {
// Stands in when a factory gives no back-end: nothing is installed and
// waitInput returns at once.
class NoBackend : public AbsentBackend {
public:
    // The sizes stay plausible so that layout still works: 80 by 25 cells of 1 by 1 for text, or
    // 640 by 480 with 8 by 16 cells, which is 80 columns by 30 lines.
    explicit NoBackend(bool text)
        : AbsentBackend(text, text ? 80 : 640, text ? 25 : 480, text ? 1 : 8, text ? 1 : 16) {}
    void waitInput(int, std::span<const int>) override {}
};

// Looks the display up at the time of the call, so the hook may stay installed after the display
// is gone: it then finds null and does nothing.
void showTheDisplay() {
    if (Display* d = kit::display())
        d->show();
}

bool displayIsTextNow() {
    return kit::display() && kit::display()->displayIsText;
}

Palette make(std::uint8_t fg, std::uint8_t bg, std::uint8_t mono = 0x70) {
    Palette p;
    p.colorForeground = fg;
    p.colorBackground = bg;
    // Background in the high four bits, foreground in the low four: foreground 15 on background 1
    // gives 0x1F.
    p.colorAttrib = static_cast<std::uint8_t>((bg << 4) | fg);
    p.monoAttrib = mono;
    p.bwForeground = fg == WHITE ? WHITE : BLACK;
    p.bwBackground = bg == BLACK ? BLACK : WHITE;
    p.grayForeground = p.bwForeground;
    p.grayBackground = p.bwBackground;
    return p;
}
} // namespace

// The back-end must not be null, as it is used at once; the derived classes see to that through
// orNone.
Display::Display(std::shared_ptr<DisplayBackend> backend) : backend_(std::move(backend)) {
    // A cell is at least 1 by 1, because sizes in pixels are divided by it to get columns and
    // rows.
    cellWidth = backend_->cellWidth() > 0 ? backend_->cellWidth() : 1;
    cellHeight = backend_->cellHeight() > 0 ? backend_->cellHeight() : 1;
    refreshSize();
    displayInstalled = backend_->installed() ? 1 : 0;
    displayIsText = backend_->isText() ? 1 : 0;
    coordinateScale = {1, cellWidth, 1, cellHeight};
    setDisplay(this);
    pc::setBlockingHook(showTheDisplay);
}

Display::~Display() {
    // A display made later may have taken over the registration; that one must not be wiped out
    // here.
    if (kit::display() == this)
        setDisplay(nullptr);
}

// Called again when the screen is resized; the cell size is taken as fixed. A partial line at the
// bottom is not counted: 490 pixels with 16 pixel cells give 30 lines.
void Display::refreshSize() {
    displayWidth = backend_->width();
    displayHeight = backend_->height();
    int ch = backend_->cellHeight();
    textLines = displayHeight / (ch > 0 ? ch : 1);
}

void Display::beginDraw(int screenId, const Region& region) {
    // Nested calls reach the back-end too, but the screen and region kept for afterDraw are those
    // of the outermost call. Every beginDraw therefore needs its endDraw, or afterDraw stops being
    // called.
    if (depth_++ == 0) {
        drawScreen_ = screenId;
        drawRegion_ = region;
    }
    backend_->beginDraw(region);
}

void Display::endDraw() {
    backend_->endDraw();
    // The depth is back at 0 before afterDraw runs. The first test keeps a stray endDraw from
    // taking the count below zero.
    if (depth_ > 0 && --depth_ == 0 && afterDraw)
        afterDraw(drawScreen_, drawRegion_);
}

void Display::rectangle(const Region& r, const Palette& p, int borderWidth, bool,
                        const Region* clip) {
    Region a = clip ? r.intersect(*clip) : r;
    if (a.empty())
        return;
    backend_->fillRect(a, p);
    if (borderWidth > 0)
        backend_->border(a, p.colorForeground);
}

void Display::line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    backend_->line(x1, y1, x2, y2, colour);
}

void Display::border(const Region& r, std::uint8_t colour) {
    backend_->border(r, colour);
}

void Display::text(const Region& r, std::string_view t, const Palette& p, bool fill,
                   const TextStyle& style) {
    if (!r.empty())
        backend_->text(r, t, p, fill, style);
}

void Display::bitmap(int column, int line, int width, int height,
                     std::span<const std::uint8_t> pixels, const Palette*, const Region* clip) {
    Region c = clip ? *clip : screenRegion();
    // One byte per pixel is expected: a 16 by 16 picture needs 256.
    if (pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return; // a short array would be read past its end
    backend_->bitmap(column, line, width, height, pixels, c);
}

int Display::textWidth(std::string_view t, int font) const {
    return backend_->textWidth(t, font);
}
int Display::textHeight(std::string_view t, int font) const {
    return backend_->textHeight(t, font);
}
void Display::setPointer(PointerShape shape) {
    backend_->setPointer(shape);
}
void Display::setCaption(std::string_view latin1) {
    backend_->setCaption(latin1);
}
void Display::setCursor(int column, int line, bool visible) {
    // A cursor placed this way belongs to no field, so a later hideCursor from the former owner
    // leaves it alone.
    cursorOwner_ = nullptr;
    backend_->setCursor(column, line, visible);
}
void Display::showCursor(const UI_WINDOW_OBJECT* owner, int column, int line) {
    cursorOwner_ = owner;
    cursorColumn_ = column;
    cursorLine_ = line;
    backend_->setCursor(column, line, true);
}
// Acts for the present owner alone. If field A shows the cursor, then field B does, a late hide
// from A is ignored and B keeps its caret.
void Display::hideCursor(const UI_WINDOW_OBJECT* owner) {
    if (owner == nullptr || owner != cursorOwner_)
        return;
    cursorOwner_ = nullptr;
    backend_->setCursor(cursorColumn_, cursorLine_, false);
}
void Display::show() {
    backend_->show();
}

// Runs before the Display constructor, which would otherwise use a null back-end.
static std::shared_ptr<DisplayBackend> orNone(std::shared_ptr<DisplayBackend> b, bool text) {
    if (!b)
        return std::make_unique<NoBackend>(text);
    return b;
}

GraphicsDisplay::GraphicsDisplay(int mode) : Display(orNone(makeGraphicsBackend(mode), false)) {}
GraphicsDisplay::GraphicsDisplay(std::shared_ptr<DisplayBackend> backend)
    : Display(orNone(std::move(backend), false)) {}
TextDisplay::TextDisplay(int) : Display(orNone(makeTerminalBackend(), true)) {}
TextDisplay::TextDisplay(std::shared_ptr<DisplayBackend> backend)
    : Display(orNone(std::move(backend), true)) {}

// The palettes are static, so the returned reference stays valid between calls. An unavailable
// object looks the same whatever its kind, since that state is tested before the kind.
const Palette& mapPalette(int objectId, int state) {
    static const Palette normal = make(BLACK, LIGHTGRAY);
    static const Palette current = make(WHITE, BLUE, 0x0F);
    static const Palette unavailable = make(DARKGRAY, LIGHTGRAY);
    static const Palette field = make(BLACK, WHITE, 0x07);
    static const Palette fieldText = make(BLACK, CYAN, 0x07);
    static const Palette titleActive = make(WHITE, BLUE, 0x0F);
    static const Palette titleInactive = make(LIGHTGRAY, DARKGRAY, 0x07);
    static const Palette menuHighlight = make(WHITE, BLACK, 0x0F);
    static const Palette scroll = make(DARKGRAY, LIGHTGRAY);
    static const Palette helpText = make(BLACK, WHITE, 0x07);
    if (state == PS_UNAVAILABLE)
        return unavailable;
    switch (objectId) {
    case ID_TITLE:
        return state == PS_INACTIVE ? titleInactive : titleActive;
    case ID_STRING:
    case ID_BIGNUM:
    case ID_COMBO_BOX:
        // The screen kind is asked on each call rather than kept in the static palettes, so the
        // answer follows the display in use.
        return state == PS_CURRENT ? current : (displayIsTextNow() ? fieldText : field);
    case ID_TEXT:
        return state == PS_CURRENT ? current : helpText;
    case ID_PULL_DOWN_ITEM:
    case ID_POP_UP_ITEM:
        return state == PS_CURRENT ? menuHighlight : normal;
    case ID_SCROLL_BAR:
        return scroll;
    default:
        return state == PS_CURRENT ? current : normal;
    }
}

} // namespace kit
