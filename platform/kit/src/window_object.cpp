/*
 * Gives window objects their shared behaviour: loading from storage, placement, event handling,
 * palette choice and text output. A position is kept in relative, where negative right and bottom
 * edges count from the far side of the parent's area, and EV_CREATE or EV_SIZE turns it into the
 * screen region that drawing uses. Redisplay requests travel as events through handleEvent() to
 * draw(), which derived classes extend. The helpers in detail convert cells to display units and
 * serve text and flags, with fallbacks for running without a display.
 */
#include "kit/window_object.h"
#include "internal.h"
#include "kit/event_manager.h"
#include "kit/storage_object.h"
#include "program_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kit {

namespace detail {
// Without a display a cell counts as one unit, so regions can still be computed.
int cellW() {
    return display() ? display()->cellWidth : 1;
}
int cellH() {
    return display() ? display()->cellHeight : 1;
}
bool textMode() {
    return display() && display()->displayIsText;
}
// Display units for one stored cell: a scale of 1 over 8 gives 8. A numerator of 0 falls back to 1
// instead of dividing by it.
double unitsPerCellH() {
    if (!display())
        return 1;
    const auto& s = display()->coordinateScale;
    return s.hNumerator ? static_cast<double>(s.hDenominator) / s.hNumerator : 1;
}
double unitsPerCellV() {
    if (!display())
        return 1;
    const auto& s = display()->coordinateScale;
    return s.vNumerator ? static_cast<double>(s.vDenominator) / s.vNumerator : 1;
}

// Null data empties the text. A maxLength of 0 or less sets no limit; with 8, a text of ten
// characters keeps its first eight.
void setTextFrom(std::string& buffer, const void* data, int maxLength) {
    buffer = data ? static_cast<const char*>(data) : "";
    if (maxLength > 0 && static_cast<int>(buffer.size()) > maxLength)
        buffer.resize(static_cast<std::size_t>(maxLength));
}

// Answers in two ways: with data, the pointer is written there and data is returned; without it,
// the text itself is returned. The pointer leads into buffer, so it holds only until the string is
// changed or destroyed.
void* textOf(std::string& buffer, void* data) {
    char* p = buffer.data();
    if (data) {
        *static_cast<char**>(data) = p;
        return data;
    }
    return p;
}

// An empty optional means that this is not a text request, which differs from a null result, so
// the caller can go on to its other requests.
std::optional<void*> textRequest(UI_WINDOW_OBJECT& o, std::string& text, int request, void* data,
                                 int maxLength) {
    switch (request) {
    case REQ_GET_TEXT:
        return textOf(text, data);
    case REQ_SET_TEXT:
        setTextFrom(text, data, maxLength);
        o.redisplay();
        return data;
    default:
        return std::nullopt;
    }
}

// Centre wins when both justify flags are set.
HAlign alignOf(unsigned wo) {
    if (wo & WOF_JUSTIFY_CENTER)
        return HAlign::center;
    if (wo & WOF_JUSTIFY_RIGHT)
        return HAlign::right;
    return HAlign::left;
}

// Goes behind the events already waiting; without an event manager the code is dropped.
void queue(int code) {
    if (eventManager())
        eventManager()->putEvent(KitEvent(code), Q_END);
}

// Bits are only ever added, both from the named keys and from the two numeric values, so flags set
// earlier survive a load.
void loadCommonFlags(UI_WINDOW_OBJECT* o, StorageObject* s) {
    struct F {
        const char* key;
        unsigned bit;
        bool advanced;
    };
    static const F flags[] = {
        {"unavailable", WOF_NON_SELECTABLE, false}, {"viewOnly", WOF_VIEW_ONLY, false},
        {"nonField", WOF_NON_FIELD_REGION, false},  {"cp437", WOF_CODE_PAGE_437, false},
        {"center", WOF_JUSTIFY_CENTER, false},      {"right", WOF_JUSTIFY_RIGHT, false},
        {"borderFlag", WOF_BORDER, false},          {"support", WOF_SUPPORT_OBJECT, false},
        {"noCurrent", WOAF_NON_CURRENT, true},      {"modal", WOAF_MODAL, true},
        {"plainText", WOF_PLAIN_TEXT, false},
    };
    for (const F& f : flags)
        if (s->flag(f.key)) {
            if (f.advanced)
                o->woAdvancedFlags |= f.bit;
            else
                o->woFlags |= f.bit;
        }
    o->woFlags |= s->flagsValue("woFlags", 0);
    o->woAdvancedFlags |= s->flagsValue("woAdvancedFlags", 0);
}
} // namespace detail

UI_WINDOW_OBJECT::UI_WINDOW_OBJECT(int left, int top, int width, int height, unsigned wo,
                                   unsigned woa)
    : woFlags(wo), woAdvancedFlags(woa), serial(detail::programState().nextSerial++) {
    setCellRegion(left, top, width, height, false);
}

UI_WINDOW_OBJECT::UI_WINDOW_OBJECT(const char* name, UI_STORAGE*, StorageObject* object)
    : serial(detail::programState().nextSerial++) {
    if (name)
        stringID = name;
    // The call is qualified because derived parts do not exist yet; a derived class has to load
    // its own keys itself.
    if (object)
        UI_WINDOW_OBJECT::load(object);
}

UI_WINDOW_OBJECT::~UI_WINDOW_OBJECT() = default;

// Both edges are inclusive. With 8 units to a cell, l = 2 and w = 10 give left 16 and right 95. A
// width of 0 gives -1, up to the far edge, and -2 gives -17, two cells short of it. Edges are
// rounded, not widths, so neighbours meet without a gap. Heights work the same way.
void UI_WINDOW_OBJECT::setCellRegion(double l, double t, double w, double h, bool fromStorage) {
    double hf = fromStorage ? detail::unitsPerCellH() : detail::cellW();
    double vf = fromStorage ? detail::unitsPerCellV() : detail::cellH();
    auto r = [](double v) { return static_cast<int>(std::lround(v)); };
    relative.left = r(l * hf);
    relative.top = r(t * vf);
    relative.right = w > 0 ? r((l + w) * hf) - 1 : -1 - r(-w * hf);
    relative.bottom = h > 0 ? r((t + h) * vf) - 1 : -1 - r(-h * vf);
}

// The find requests return this or null, so a caller can ask one object after another until one
// answers.
void* UI_WINDOW_OBJECT::handleRequest(int request, void* data, int objectNumber) {
    switch (request) {
    case REQ_FIND_BY_NUMBER:
        return numberID == objectNumber ? this : nullptr;
    case REQ_FIND_BY_NAME:
        return data && stringID == static_cast<const char*>(data) ? this : nullptr;
    case REQ_FLAGS_CHANGED:
        redisplay();
        return data;
    default:
        return nullptr;
    }
}

int UI_WINDOW_OBJECT::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    switch (code) {
    case EV_CREATE:
    case EV_SIZE:
        // A top object has no parent to ask. The qualified call gives it the whole screen, passing
        // over an override that describes room for its own children.
        computeRegion(parent ? parent->areaFor(this) : UI_WINDOW_OBJECT::areaFor(this));
        return code;
    case EV_REDISPLAY:
        if (isOnScreen())
            draw(event, code);
        return code;
    case EV_SHOW_ACTIVE:
    case EV_SHOW_INACTIVE:
    case EV_SHOW_REGION:
        // Stays set when the object is off screen or outside the region, until draw() clears it.
        woStatus |= WOS_REDISPLAY;
        // An empty event region means everything.
        if (isOnScreen() && (event.region.empty() || !event.region.intersect(screen).empty()))
            draw(event, code);
        return code;
    case EV_CURRENT:
        // The user function runs before the redraw, so what it changes is shown at once. Its
        // result is not used.
        callUser(event, EV_CURRENT);
        redisplay();
        return code;
    case EV_NON_CURRENT:
        redisplay();
        return code;
    default:
        return S_UNKNOWN;
    }
}

void UI_WINDOW_OBJECT::hook() {}

// Number, help context and font keep their present values when the storage has none. Bad values
// are reported through error() and loading goes on; the result is 0 in either case.
int UI_WINDOW_OBJECT::load(StorageObject* s) {
    numberID = s->intValue("number", numberID);
    if (s->has("name"))
        stringID = s->text("name");
    helpContext = s->intValue("help", helpContext);
    font = s->intValue("font", font);
    if (s->has("region")) {
        // Far beyond any screen's cells, and small enough for the pixel arithmetic.
        constexpr double limit = 4000;
        double v[4] = {s->number("region.0"), s->number("region.1"), s->number("region.2"),
                       s->number("region.3", 1)};
        for (double& x : v)
            if (!(x >= -limit && x <= limit)) {
                char msg[120];
                std::snprintf(msg, sizeof msg, "\"region\" holds %g, outside -%g..%g cells", x,
                              limit, limit);
                s->error(msg);
                x = std::isnan(x) ? 0 : std::clamp(x, -limit, limit);
            }
        setCellRegion(v[0], v[1], v[2], v[3], true);
    } else {
        // Without a region the object starts at the top left, reaches the right edge of its area
        // and is one cell high.
        setCellRegion(0, 0, 0, 1, true);
    }
    detail::loadCommonFlags(this, s);
    if (s->has("user")) {
        std::string fn = s->text("user");
        userFunction = detail::findUserFunction(fn);
        if (!userFunction)
            s->error("unknown user function \"" + fn + "\"");
    }
    return 0;
}

int UI_WINDOW_OBJECT::store(StorageObject*) {
    return 0;
}

// Paints nothing; it only marks the redisplay as done.
int UI_WINDOW_OBJECT::draw(const KitEvent&, int ccode) {
    woStatus &= ~WOS_REDISPLAY;
    return ccode;
}

// In an area from 0 to 639, a relative right of -1 ends at 639 and -17 at 623, so such an edge
// follows when the area is resized. A non-field region ignores relative and takes the whole area.
void UI_WINDOW_OBJECT::computeRegion(const Region& area) {
    if (woFlags & WOF_NON_FIELD_REGION) {
        screen = area;
        return;
    }
    screen.left = area.left + relative.left;
    screen.top = area.top + relative.top;
    screen.right =
        relative.right < 0 ? area.right + 1 + relative.right : area.left + relative.right;
    screen.bottom =
        relative.bottom < 0 ? area.bottom + 1 + relative.bottom : area.top + relative.bottom;
}

void UI_WINDOW_OBJECT::setFont(int f) {
    font = f;
}

bool UI_WINDOW_OBJECT::isSelectable() const {
    return !(woFlags & (WOF_NON_SELECTABLE | WOF_VIEW_ONLY)) &&
           !(woAdvancedFlags & WOAF_NON_CURRENT);
}

Region UI_WINDOW_OBJECT::areaFor(const UI_WINDOW_OBJECT*) const {
    // Inclusive edges: 80 columns by 25 lines when there is no display.
    return display() ? display()->screenRegion() : Region{0, 0, 79, 24};
}

std::optional<int> UI_WINDOW_OBJECT::pressHotKey(char, const KitEvent&) {
    return std::nullopt;
}

std::optional<int> UI_WINDOW_OBJECT::pressCancel(const KitEvent&) {
    return std::nullopt;
}

// Climbs from the cursor's owner through its parents, so a caret in a nested field is found as
// well. hideCursor() is given the owner, not the object that was asked about. A null object
// matches nothing.
void hideCursorWithin(Display& display, const UI_WINDOW_OBJECT* object) {
    for (const UI_WINDOW_OBJECT* o = display.cursorOwner(); o != nullptr && object != nullptr;
         o = o->parent)
        if (o == object) {
            display.hideCursor(display.cursorOwner());
            return;
        }
}

int UI_WINDOW_OBJECT::logicalEvent(const KitEvent& event) const {
    return mapEvent(kitEventMap(), event, classID);
}

// Goes through handleEvent() so that a derived class sees the request too.
void UI_WINDOW_OBJECT::redisplay() {
    if (isOnScreen())
        handleEvent(KitEvent(EV_REDISPLAY));
}

// Unavailable comes before current, current before selected. To count as current, the object and
// its ancestors below the top must all be current, and the top must be the front window. So a
// current field in a window behind shows as selected or active.
int UI_WINDOW_OBJECT::paletteState() const {
    if (woFlags & WOF_NON_SELECTABLE)
        return PS_UNAVAILABLE;
    const UI_WINDOW_OBJECT* o = this;
    bool focus = isCurrent();
    for (; o->parent; o = o->parent)
        if (!o->isCurrent())
            focus = false;
    // The loop has left o at the top of the tree. Without a front window this test is skipped.
    if (const UI_WINDOW_OBJECT* front = detail::frontWindow(); focus && front && front != o)
        focus = false;
    if (focus)
        return PS_CURRENT;
    if (isSelected())
        return PS_SELECTED;
    return PS_ACTIVE;
}

void UI_WINDOW_OBJECT::placeOnEdge(const UIW_WINDOW&, Region&) {}

void UI_WINDOW_OBJECT::placeInTitleRow(Region&, int) {}

// A palette passed in wins over the one for the object's class and state.
void UI_WINDOW_OBJECT::drawText(const Region& r, std::string_view t, const Palette* palette,
                                bool fill, int, HAlign align) {
    if (!display())
        return;
    TextStyle st;
    st.font = font;
    st.charset = (woFlags & WOF_CODE_PAGE_437) ? Charset::cp437 : Charset::latin1;
    st.align = align;
    // Only these classes mark hot keys in their text, and WOF_PLAIN_TEXT turns that off for a
    // single object.
    st.hotKeys = (classID == ID_BUTTON || classID == ID_PROMPT || classID == ID_POP_UP_ITEM ||
                  classID == ID_PULL_DOWN_ITEM || classID == ID_TITLE) &&
                 !(woFlags & WOF_PLAIN_TEXT);
    st.unavailable = (woFlags & WOF_NON_SELECTABLE) != 0;
    const Palette& p = palette ? *palette : mapPalette(classID, paletteState());
    display()->text(r, t, p, fill, st);
}

// Without a user function the code comes back unchanged, so callers need no check of their own.
int UI_WINDOW_OBJECT::callUser(const KitEvent& event, int ccode) {
    if (!userFunction)
        return ccode;
    return userFunction(this, event, ccode);
}

UI_WINDOW_OBJECT* UI_WINDOW_OBJECT::topWindow() {
    UI_WINDOW_OBJECT* o = this;
    while (o->parent)
        o = o->parent;
    return o;
}

} // namespace kit
