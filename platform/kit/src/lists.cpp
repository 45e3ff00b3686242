/*
 * Lays out, draws and drives three controls: a vertical list of rows, a scroll bar and a combo box
 * with a drop-down list. The list and the combo box are windows whose fields are the rows; each
 * places them itself and handles the keys that move among them. The scroll bar only keeps a range
 * and a value: a press or drag becomes an EV_SCROLL to its parent, and the thumb moves when the
 * parent sends the new value back. Positions are cells in text mode and pixels on graphics, so
 * sizes depend on textMode().
 */
#include "internal.h"
#include "kit/storage_object.h"
#include "kit/lists.h"
#include "kit/button.h"
#include "kit/painter.h"
#include "kit/window_manager.h"

#include <algorithm>

namespace kit {

using detail::textMode;

namespace {
// A row is one cell on text; on graphics it is two pixels higher than a cell, so a cell height of
// 16 gives 18.
int rowHeight() {
    return textMode() ? 1 : detail::cellH() + 2;
}
// The combo box answers REQ_GET_TEXT with this when no item is current or the item gives null, so
// its callers get a pointer they can read.
char kEmpty[1] = "";
} // namespace

// ---- UIW_VT_LIST ---------------------------------------------------------------

UIW_VT_LIST::UIW_VT_LIST(int left, int top, int width, int height, unsigned wo, unsigned woa)
    : UIW_WINDOW(left, top, width, height, wo, woa) {
    classID = ID_VT_LIST;
}

UIW_VT_LIST::UIW_VT_LIST(const char* name, UI_STORAGE* file, StorageObject* o)
    : UIW_WINDOW(name, file, o) {
    classID = ID_VT_LIST;
    // The bar is made without a size: computeRegion() leaves a support object alone, and
    // placeOnEdge() sets its place.
    if (o && o->flag("scrollBar"))
        addObject(new UIW_SCROLL_BAR(0, 0, 0, 0, SBF_VERTICAL,
                                     WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
}

UIW_SCROLL_BAR* UIW_VT_LIST::scrollBar() const {
    for (auto* o : support_)
        if (auto* s = dynamic_cast<UIW_SCROLL_BAR*>(o))
            return s;
    return nullptr;
}

// Gives a row the slot placeRow() recorded for it; a child without a slot, such as the scroll bar,
// gets what the base class works out.
Region UIW_VT_LIST::areaFor(const UI_WINDOW_OBJECT* child) const {
    for (const auto& [o, r] : slots_)
        if (o == child)
            return r;
    return UIW_WINDOW::areaFor(child);
}

// Puts one row at top, across the width of fieldArea_. The height comes from the row's own region
// when that is set, so a relative top of 0 and bottom of 2 give 3; otherwise it is rowHeight().
void UIW_VT_LIST::placeRow(UI_WINDOW_OBJECT* f, int top) {
    int h = f->relative.bottom >= 0 && f->relative.top >= 0
                ? std::max(1, f->relative.bottom - f->relative.top + 1)
                : rowHeight();
    Region slot{fieldArea_.left, top, fieldArea_.right, top + h - 1};
    // Recorded before EV_CREATE, so that areaFor() already answers with this slot while the row
    // handles that event.
    slots_.emplace_back(f, slot);
    f->handleEvent(KitEvent(EV_CREATE));
    // A row keeps its indent; it lies in its slot and reaches the list's right edge.
    f->screen.top = slot.top;
    f->screen.bottom = slot.bottom;
    f->screen.right = slot.right;
}

// Rebuilds all slots from the top of area, each row starting just below the one before: from 5,
// rows of height 1 and 3 take 5 and 6 to 8, and the next starts at 9. Every placed row gets
// EV_CREATE again, so a row must bear that event more than once.
void UIW_VT_LIST::layoutFields(Region area) {
    slots_.clear();
    fieldArea_ = area;
    for (auto* f : fields_)
        if (!(f->woFlags & WOF_NON_FIELD_REGION))
            placeRow(f, slots_.empty() ? area.top : slots_.back().second.bottom + 1);
}

// Adds one row below the last slot without moving the others, in the area the last layoutFields()
// stored.
void UIW_VT_LIST::placeField(UI_WINDOW_OBJECT* f) {
    placeRow(f, slots_.empty() ? fieldArea_.top : slots_.back().second.bottom + 1);
}

void* UIW_VT_LIST::handleRequest(int request, void* data, int objectNumber) {
    if (request == REQ_CLEAR)
        slots_.clear(); // the rows are gone: the next one starts at the top
    return UIW_WINDOW::handleRequest(request, data, objectNumber);
}

UI_WINDOW_OBJECT* UIW_VT_LIST::removeObject(UI_WINDOW_OBJECT* o) {
    // The base class takes the object out first, so the new layout no longer meets it. Where no
    // layout follows, a slot held for it still has to go, or areaFor() would keep a stale pointer;
    // there o is only compared, not read.
    UI_WINDOW_OBJECT* r = UIW_WINDOW::removeObject(o);
    if (r && laidOut_ && !(r->woFlags & (WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION)))
        layoutFields(fieldArea_); // the rows below move up
    else
        std::erase_if(slots_, [&](const auto& s) { return s.first == o; });
    return r;
}

// Moves the current row among the selectable ones, stepping over the rest. With toEnd, the sign of
// direction picks the first or the last; otherwise it is a step of one that stops at the ends.
// With rows A, B, C and B not selectable, down from A reaches C, and down from C changes nothing.
void UIW_VT_LIST::moveRow(int direction, bool toEnd) {
    std::vector<UI_WINDOW_OBJECT*> can;
    for (auto* f : fields_)
        if (f->isSelectable() && !(f->woFlags & WOF_NON_FIELD_REGION))
            can.push_back(f);
    if (can.empty())
        return;
    if (toEnd) {
        setCurrent(direction < 0 ? can.front() : can.back());
        return;
    }
    auto it = std::find(can.begin(), can.end(), current_);
    // No row is current, or the current one cannot be selected: start at the first, whatever the
    // direction.
    if (it == can.end()) {
        setCurrent(can.front());
        return;
    }
    int i = static_cast<int>(it - can.begin()) + direction;
    if (i >= 0 && i < static_cast<int>(can.size()))
        setCurrent(can[static_cast<std::size_t>(i)]);
}

// Left and right act as up and down, and the page keys go straight to the first or last row. These
// keys count as used even when the current row stays the same, so they do not reach the enclosing
// window as unknown.
int UIW_VT_LIST::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    switch (code) {
    case EV_UP:
    case EV_LEFT:
        moveRow(-1, false);
        return code;
    case EV_DOWN:
    case EV_RIGHT:
        moveRow(+1, false);
        return code;
    case EV_TOP:
    case EV_PAGE_UP:
        moveRow(-1, true);
        return code;
    case EV_BOTTOM:
    case EV_PAGE_DOWN:
        moveRow(+1, true);
        return code;
    case EV_NEXT:
    case EV_PREVIOUS:
        return S_UNKNOWN; // the enclosing window moves to its next field
    case EV_SCROLL:
        return code;
    default:
        break;
    }
    // Mouse events, negative codes and EV_ADD_OBJECT concern the window as a whole; whatever else
    // is left goes to the current row alone.
    if (event.type == DEVICE_MOUSE || code < 0 || code == EV_ADD_OBJECT)
        return UIW_WINDOW::handleEvent(event);
    if (current_)
        return current_->handleEvent(event);
    return S_UNKNOWN;
}

int UIW_VT_LIST::draw(const KitEvent& event, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    // The whole list is filled first, because the rows need not reach its bottom; the children are
    // drawn over that.
    paint.fill(screen, mapPalette(ID_WINDOW, PS_NORMAL));
    drawChildren(event, ccode);
    return ccode;
}

// ---- UIW_SCROLL_BAR ------------------------------------------------------------

UIW_SCROLL_BAR::UIW_SCROLL_BAR(int left, int top, int width, int height, unsigned sb, unsigned wo)
    : UI_WINDOW_OBJECT(left, top, width, height, wo), sbFlags(sb) {
    classID = ID_SCROLL_BAR;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

UIW_SCROLL_BAR::UIW_SCROLL_BAR(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_SCROLL_BAR;
    // A bar from a data file is always a support object, so computeRegion() returns at once for it
    // and its window has to place it.
    woFlags |= WOF_SUPPORT_OBJECT;
    woAdvancedFlags |= WOAF_NON_CURRENT;
    if (o)
        UIW_SCROLL_BAR::load(o);
}

int UIW_SCROLL_BAR::load(StorageObject* o) {
    // Sets the flags as a whole rather than adding to them; a bar not marked horizontal is
    // vertical.
    sbFlags = o->flag("horizontal") ? SBF_HORIZONTAL : SBF_VERTICAL;
    return 0;
}

int UIW_SCROLL_BAR::thickness() const {
    return textMode() ? 1 : 16;
}

void UIW_SCROLL_BAR::computeRegion(const Region& area) {
    if (woFlags & WOF_SUPPORT_OBJECT)
        return; // its window places it at an edge
    UI_WINDOW_OBJECT::computeRegion(area);
}

// Gives the thumb's first place, how far it can travel from there, and its length, all along the
// bar's axis. On text, a bar from 0 to 9 gives 1, 7 and 1, so the thumb stands at 1 to 8. On
// graphics, 0 to 99 with 16-pixel arrows gives 16, 52 and 16: at its furthest the thumb covers 68
// to 83, just before the second arrow.
UIW_SCROLL_BAR::Track UIW_SCROLL_BAR::track() const {
    bool vertical = !(sbFlags & SBF_HORIZONTAL);
    int lo = vertical ? screen.top : screen.left;
    int hi = vertical ? screen.bottom : screen.right;
    if (textMode()) // an arrow cell at each end, a one-cell thumb between them
        return {lo + 1, std::max(1, hi - lo - 1) - 1, 1};
    int t = thickness();
    return {lo + t, std::max(1, (hi - t) - (lo + t) + 1 - t), t};
}

// Scales the value onto the track, rounding down: with a range of 0 to 100, a value of 50 and a
// travel of 52 from 16, the thumb is at 16 + 26 = 42. An empty range keeps it at the start and
// avoids a division by zero.
int UIW_SCROLL_BAR::thumbAt() const {
    Track tr = track();
    int range = info.maximum - info.minimum;
    return tr.first + (range > 0 ? (info.current - info.minimum) * tr.span / range : 0);
}

// The inverse of thumbAt(): turns a place for the thumb's start into a value. Places off the track
// are clamped, so they give the minimum or the maximum. With a travel of 7 and a range of 0 to 3,
// offset 3 gives (9 + 3) / 7 = 1 and offset 4 gives (12 + 3) / 7 = 2. The product is taken in long
// long because a large range would overflow an int.
int UIW_SCROLL_BAR::valueAt(int place) const {
    Track tr = track();
    int range = info.maximum - info.minimum;
    if (range <= 0)
        return info.minimum;
    if (tr.span <= 0)
        return info.current; // no room to move the thumb
    int offset = std::clamp(place - tr.first, 0, tr.span);
    // The nearest value: on a short scale the thumb snaps to the value halfway.
    auto v = (static_cast<long long>(offset) * range + tr.span / 2) / tr.span;
    return info.minimum + static_cast<int>(v);
}

int UIW_SCROLL_BAR::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    bool vertical = !(sbFlags & SBF_HORIZONTAL);
    int p = vertical ? event.position.line : event.position.column;
    // Tells the parent how far to scroll and leaves info as it is; the bar changes only when the
    // parent answers with EV_SCROLL or EV_SCROLL_RANGE. Nothing is sent for a distance of zero.
    auto report = [&](int d) {
        if (d != 0 && parent) {
            KitEvent e(EV_SCROLL);
            e.scroll = info;
            e.scroll.delta = d;
            parent->handleEvent(e);
        }
    };
    switch (code) {
    case EV_SCROLL_RANGE:
        // Takes over the whole range without redrawing, so the sender must redisplay the bar if it
        // is already on screen; EV_SCROLL below changes only the value and does redraw.
        info = event.scroll;
        // The bounds are put in order first, since std::clamp is undefined when the lower one
        // exceeds the upper.
        info.current = std::clamp(info.current, std::min(info.minimum, info.maximum),
                                  std::max(info.minimum, info.maximum));
        return code;
    case EV_SCROLL:
        info.current = std::clamp(event.scroll.current, std::min(info.minimum, info.maximum),
                                  std::max(info.minimum, info.maximum));
        redisplay();
        return code;
    // The place pressed decides the distance: an arrow scrolls by info.delta, the track beside the
    // thumb by info.showing, and the thumb itself starts a drag. On a graphics bar from 0 to 99
    // with the thumb at 42, that is 0 to 15 and 84 to 99 for the arrows, 16 to 41 and 58 to 83 for
    // the track, and 42 to 57 for the thumb.
    case EV_POINTER_DOWN: {
        int lo = vertical ? screen.top : screen.left;
        int hi = vertical ? screen.bottom : screen.right;
        int arrow = textMode() ? 1 : thickness();
        int at = thumbAt();
        holding_ = false;
        if (p < lo + arrow)
            report(-info.delta);
        else if (p > hi - arrow)
            report(info.delta);
        else if (p < at)
            report(-info.showing);
        else if (p > at + track().length - 1)
            report(info.showing);
        else {
            holding_ = true;
            // Where inside the thumb it was caught. Taking this off during the drag keeps the
            // thumb from jumping to the pointer: caught at 50 with the thumb at 42, the grip is 8,
            // and a move to 60 asks for the value at 52.
            grip_ = p - at;
        }
        return code;
    }
    case EV_POINTER_MOVE:
        // The delta is taken from the value the parent last set, so the thumb's
        // place and the parent's position never drift apart during a drag.
        if (holding_)
            report(valueAt(p - grip_) - info.current);
        return code;
    case EV_POINTER_UP:
        holding_ = false;
        return code;
    default:
        return UI_WINDOW_OBJECT::handleEvent(event);
    }
}

int UIW_SCROLL_BAR::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    const Palette& p = mapPalette(ID_SCROLL_BAR, PS_NORMAL);
    bool vertical = !(sbFlags & SBF_HORIZONTAL);
    int thumb = thumbAt();
    if (paint.textScreen()) {
        TextStyle cp;
        // The thumb and track characters lie above 0x7F, so their shape depends on this code page.
        cp.charset = Charset::cp437;
        int lo = vertical ? screen.top : screen.left, hi = vertical ? screen.bottom : screen.right;
        for (int i = lo; i <= hi; ++i) {
            // The ends are tested before the thumb, so on a bar too short for a track the arrows
            // win.
            const char* c = i == lo      ? (vertical ? "^" : "<")
                            : i == hi    ? (vertical ? "v" : ">")
                            : i == thumb ? "\xDB"
                                         : "\xB0";
            Region cell = vertical ? Region{screen.left, i, screen.right, i}
                                   : Region{i, screen.top, i, screen.bottom};
            paint.display().text(cell, c, p, true, cp);
        }
        return ccode;
    }
    paint.fill(screen, p);
    paint.display().border(screen, DARKGRAY);
    int t = thickness();
    Region a1 = vertical ? Region{screen.left, screen.top, screen.right, screen.top + t - 1}
                         : Region{screen.left, screen.top, screen.left + t - 1, screen.bottom};
    Region a2 = vertical ? Region{screen.left, screen.bottom - t + 1, screen.right, screen.bottom}
                         : Region{screen.right - t + 1, screen.top, screen.right, screen.bottom};
    Palette box = mapPalette(ID_WINDOW, PS_NORMAL);
    for (const Region& a : {a1, a2}) {
        paint.fill(a, box);
        paint.display().border(a, BLACK);
    }
    paint.display().text(a1, vertical ? "^" : "<", box, false,
                         {0, Charset::latin1, HAlign::center});
    paint.display().text(a2, vertical ? "v" : ">", box, false,
                         {0, Charset::latin1, HAlign::center});
    int len = track().length;
    // One pixel is left free on both sides, so the thumb does not cover the bar's own border.
    Region th = vertical ? Region{screen.left + 1, thumb, screen.right - 1, thumb + len - 1}
                         : Region{thumb, screen.top + 1, thumb + len - 1, screen.bottom - 1};
    paint.fill(th, box);
    paint.display().border(th, BLACK);
    return ccode;
}

// Takes the bar's strip off frame, so whatever is placed next gets only the rest. In text mode a
// vertical bar in columns 0 to 79 takes column 79 and leaves 0 to 78. With two bars, the one
// placed first has the full length and the corner.
void UIW_SCROLL_BAR::placeOnEdge(const UIW_WINDOW&, Region& frame) {
    int t = thickness();
    if (sbFlags & SBF_HORIZONTAL) {
        screen = {frame.left, frame.bottom - t + 1, frame.right, frame.bottom};
        frame.bottom -= t;
    } else {
        screen = {frame.right - t + 1, frame.top, frame.right, frame.bottom};
        frame.right -= t;
    }
}

// ---- UIW_COMBO_BOX -------------------------------------------------------------

UIW_COMBO_BOX::UIW_COMBO_BOX(int left, int top, int width, int height, unsigned wo)
    : UIW_WINDOW(left, top, width, 1, wo) {
    // The base class gets a height of 1, since the closed box is one line. The given height counts
    // that line too: 6 means a list of 5 rows, and 1 or less keeps the default dropRows.
    classID = ID_COMBO_BOX;
    if (height > 1)
        dropRows = height - 1;
}

UIW_COMBO_BOX::UIW_COMBO_BOX(const char* name, UI_STORAGE* file, StorageObject* o)
    : UIW_WINDOW(name, file, o) {
    classID = ID_COMBO_BOX;
    if (!o)
        return;
    dropRows = static_cast<int>(o->integer("dropRows", dropRows, 1, 1000));
    // The items must be loaded before "current" is applied, because it is an index into them; an
    // index out of range selects nothing here.
    detail::loadObjects(this, o, file, "items", "UIW_BUTTON");
    int cur = o->intValue("current", 0);
    if (cur >= 0 && cur < static_cast<int>(fields_.size()))
        setCurrent(fields_[static_cast<std::size_t>(cur)]);
}

// The list hangs below the box, outside the control's own region. It is as high as its items but
// at most dropRows, and one row even when empty. On graphics, 3 rows of 18 with 2 pixels of
// padding above and below make 58.
Region UIW_COMBO_BOX::dropRegion() const {
    int n = std::min<int>(dropRows, std::max<int>(1, static_cast<int>(fields_.size())));
    int pad = textMode() ? 0 : 2;
    return {screen.left, screen.bottom + 1, screen.right,
            screen.bottom + n * rowHeight() + 2 * pad};
}

// The height is fixed whatever the area or data file says: one cell on text, and on graphics the
// cell height plus 4.
void UIW_COMBO_BOX::computeRegion(const Region& area) {
    UI_WINDOW_OBJECT::computeRegion(area);
    int h = textMode() ? 1 : detail::cellH() + 4;
    screen.bottom = screen.top + h - 1;
}

// The area passed in is not used: items are placed from dropRegion(), so screen must be set before
// this runs. It has to run again whenever open_ changes, as the places serve both drawing and hit
// tests.
void UIW_COMBO_BOX::layoutFields(Region) {
    Region d = dropRegion();
    int pad = textMode() ? 0 : 2;
    int y = d.top + pad;
    for (auto* f : fields_) {
        if (open_) {
            f->screen = {d.left + pad, y, d.right - pad, y + rowHeight() - 1};
            y += rowHeight();
        } else {
            f->screen = {0, 0, -1, -1}; // not drawn while the list is closed
        }
    }
}

// The highlight starts on the current item, or on the first when none is current. It is kept apart
// from current_, so moving it changes nothing until an item is chosen.
void UIW_COMBO_BOX::open() {
    open_ = true;
    highlight_ = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == current_)
            highlight_ = static_cast<int>(i);
    layoutFields(client_);
    redisplay();
}

// The open list covers parts of other objects, so the top window is redrawn and not just the box.
void UIW_COMBO_BOX::close() {
    open_ = false;
    layoutFields(client_);
    if (isOnScreen())
        topWindow()->redisplay(); // what the list covered
}

// An item that cannot be selected uses up the event and leaves the list open. Otherwise the list
// is closed before the user function runs, so that function finds the new item current and the
// list gone. A button's non-zero value is queued, not sent at once, so it is handled after this
// call.
int UIW_COMBO_BOX::choose(UI_WINDOW_OBJECT* item, const KitEvent& event) {
    if (!item || !item->isSelectable())
        return EV_SELECT;
    setCurrent(item);
    close();
    int r = item->callUser(event, EV_SELECT);
    if (auto* b = dynamic_cast<UIW_BUTTON*>(item); b && b->value != 0)
        detail::queue(b->value);
    return r;
}

void* UIW_COMBO_BOX::handleRequest(int request, void* data, int objectNumber) {
    switch (request) {
    case REQ_GET_TEXT: {
        char* p = kEmpty;
        if (current_)
            if (auto* t = static_cast<char*>(current_->handleRequest(REQ_GET_TEXT, nullptr, 0)))
                p = t;
        // With data given, the text goes through it and the return value is data itself, not the
        // text; draw() passes null to get the text directly.
        if (data) {
            *static_cast<char**>(data) = p;
            return data;
        }
        return p;
    }
    case REQ_SET_TEXT: {
        // The item of that text becomes current.
        std::string t = data ? static_cast<const char*>(data) : "";
        // The match is exact, and the first of several equal texts wins. Without a match the
        // current item stays as it was. No user function is called, unlike in choose().
        for (auto* f : fields_)
            if (auto* s = static_cast<const char*>(f->handleRequest(REQ_GET_TEXT, nullptr, 0));
                s && t == s) {
                setCurrent(f);
                break;
            }
        redisplay();
        return data;
    }
    case REQ_CLEAR:
        // The flag is reset directly, as close() would first lay out items that are about to go.
        open_ = false;
        return UIW_WINDOW::handleRequest(request, data, objectNumber);
    default:
        return UIW_WINDOW::handleRequest(request, data, objectNumber);
    }
}

// Negative codes go to the window, apart from S_UNKNOWN, which is treated as unused input. The
// rest depends on open_: closed, only a select or a press does something; open, the list has the
// keys until an item is chosen or it closes.
int UIW_COMBO_BOX::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    if (code < 0 && code != S_UNKNOWN) {
        int r = UIW_WINDOW::handleEvent(event);
        // The base class has just handled the new size, so the items are placed again from the
        // box's present region.
        if (code == EV_CREATE || code == EV_SIZE)
            layoutFields(client_);
        return r;
    }
    if (!open_) {
        switch (code) {
        case EV_SELECT:
        case EV_POINTER_DOWN:
            // A box without items stays closed, but the event still counts as used.
            if (!fields_.empty())
                open();
            return code;
        case EV_POINTER_UP:
        case EV_POINTER_MOVE:
            return code;
        default:
            return S_UNKNOWN;
        }
    }
    int n = static_cast<int>(fields_.size());
    switch (code) {
    case EV_UP:
    case EV_DOWN: {
        int step = code == EV_UP ? -1 : 1;
        // Steps over items that cannot be selected and stops at the ends. With five items, item 2
        // not selectable and the highlight on 1, down goes to 3; if nothing selectable follows,
        // the highlight stays.
        for (int i = highlight_ + step; i >= 0 && i < n; i += step)
            if (fields_[static_cast<std::size_t>(i)]->isSelectable()) {
                highlight_ = i;
                break;
            }
        redisplay();
        return code;
    }
    case EV_TOP:
    case EV_PAGE_UP:
        highlight_ = 0;
        redisplay();
        return code;
    case EV_BOTTOM:
    case EV_PAGE_DOWN:
        // For an empty list this gives 0 instead of -1; EV_SELECT checks the index against n
        // before using it.
        highlight_ = std::max(0, n - 1);
        redisplay();
        return code;
    case EV_SELECT:
        if (highlight_ >= 0 && highlight_ < n)
            return choose(fields_[static_cast<std::size_t>(highlight_)], event);
        close();
        return code;
    case EV_CANCEL:
        close();
        return code;
    case EV_POINTER_DOWN: {
        int x = event.position.column, y = event.position.line;
        for (auto* f : fields_)
            if (f->screen.contains(x, y))
                return choose(f, event);
        // A press outside the items, on the box itself as well, closes the list and keeps the
        // current item.
        close();
        return code;
    }
    case EV_NEXT:
    case EV_PREVIOUS:
        // Closes the list before the enclosing window moves on; S_UNKNOWN leaves the key for it to
        // use.
        close();
        return S_UNKNOWN;
    case EV_POINTER_UP:
    case EV_POINTER_MOVE:
        return code;
    default:
        // What the open list does not use goes on (a code meant for the main window).
        return S_UNKNOWN;
    }
}

namespace {
// On graphics an item's bitmap (a drive's kind) stands at the left of its text,
// which moves right to make room.
void drawItemBitmap(StylePainter& paint, const UI_WINDOW_OBJECT* item, Region& textArea) {
    auto* button = dynamic_cast<const UIW_BUTTON*>(item);
    if (paint.textScreen() || !button || !button->bitmap || button->bitmap->width <= 0)
        return;
    const UI_BITMAP& b = *button->bitmap;
    // Centres the bitmap on the row: 16 pixels high in a row of 18, it starts 1 pixel down.
    int y = textArea.top + (textArea.height() - b.height) / 2;
    paint.display().bitmap(textArea.left, y, b.width, b.height, b.pixels, nullptr, &textArea);
    // textArea is the caller's own, so text drawn afterwards starts 4 pixels right of the bitmap.
    textArea.left += b.width + 4;
}
} // namespace

// Draws the box, the arrow and, when open, the items as well, reading each item's text by request
// instead of calling its draw().
int UIW_COMBO_BOX::draw(const KitEvent&, int ccode) {
    Region all = screen;
    // The painter must be given the list's area too, since it lies below the control's region.
    if (open_)
        all.bottom = dropRegion().bottom;
    Painter paint(*this, all);
    if (!paint)
        return ccode;
    int state = paletteState();
    const Palette& p = mapPalette(ID_COMBO_BOX, state);
    // Three columns hold "[v]" on text; on graphics the width equals the box's height, which makes
    // the arrow square. On text, a control in columns 10 to 29 has its box in 10 to 26 and the
    // arrow in 27 to 29.
    int arrowW = paint.textScreen() ? 3 : detail::cellH() + 4;
    Region box{screen.left, screen.top, screen.right - arrowW, screen.bottom};
    Region arrow{screen.right - arrowW + 1, screen.top, screen.right, screen.bottom};
    paint.fill(box, p);
    const char* t = static_cast<const char*>(handleRequest(REQ_GET_TEXT, nullptr, 0));
    Region textArea =
        paint.textScreen() ? box : Region{box.left + 2, box.top, box.right - 2, box.bottom};
    drawItemBitmap(paint, current_, textArea);
    drawText(textArea, t ? t : "", &p, false, ccode);
    const Palette& a = mapPalette(ID_WINDOW, PS_NORMAL);
    paint.fill(arrow, a);
    paint.display().text(arrow, paint.textScreen() ? "[v]" : "v", a, false,
                         {0, Charset::latin1, HAlign::center});
    paint.outline(screen, state == PS_CURRENT ? BLUE : DARKGRAY);
    paint.outline(arrow, BLACK);
    if (open_) {
        Region d = dropRegion();
        const Palette& lp = mapPalette(ID_STRING, PS_NORMAL);
        paint.fill(d, lp);
        paint.outline(d, BLACK);
        for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
            auto* f = fields_[static_cast<std::size_t>(i)];
            if (f->screen.empty() || f->screen.top > d.bottom)
                continue;
            const char* s = static_cast<const char*>(f->handleRequest(REQ_GET_TEXT, nullptr, 0));
            // Being unavailable comes before the highlight, because the home and end keys can put
            // the highlight on an item that cannot be selected.
            int st =
                !f->isSelectable() ? PS_UNAVAILABLE : (i == highlight_ ? PS_CURRENT : PS_NORMAL);
            const Palette& ip = st == PS_NORMAL ? lp : mapPalette(ID_POP_UP_ITEM, st);
            paint.fill(f->screen, ip);
            TextStyle ts;
            ts.unavailable = st == PS_UNAVAILABLE;
            ts.charset = (f->woFlags & WOF_CODE_PAGE_437) ? Charset::cp437 : Charset::latin1;
            Region row = f->screen;
            drawItemBitmap(paint, f, row);
            paint.display().text(row, s ? s : "", ip, false, ts);
        }
    }
    return ccode;
}

} // namespace kit
