// A window's support objects: its title, border, system button and maximize button.
#include "kit/support_objects.h"
#include "internal.h"
#include "kit/painter.h"
#include "kit/storage_object.h"
#include "kit/window.h"
#include "kit/window_manager.h"

namespace kit {

using detail::textMode;

// ---- UIW_TITLE -----------------------------------------------------------------

// Here rather than with the window, which knows its title only as an object on the title row.
UIW_TITLE* UIW_WINDOW::title() const {
    for (auto* o : support_)
        if (auto* t = dynamic_cast<UIW_TITLE*>(o))
            return t;
    return nullptr;
}

UIW_TITLE::UIW_TITLE(const char* t, unsigned wo)
    : UI_WINDOW_OBJECT(0, 0, 0, detail::ONE_LINE, wo | WOF_SUPPORT_OBJECT), text(t ? t : "") {
    classID = ID_TITLE;
    numberID = NUMID_TITLE;
    stringID = "NUMID_TITLE";
    // A title cannot become the current object: isSelectable() answers false for anything that
    // carries this flag.
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

// The base constructor has already read the common keys when an object is given, and the flags
// here are added on top, so a title from storage is centred whatever the data says. The qualified
// load() then reads just the title's own text.
UIW_TITLE::UIW_TITLE(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_TITLE;
    numberID = NUMID_TITLE;
    stringID = "NUMID_TITLE";
    woFlags |= WOF_SUPPORT_OBJECT | WOF_JUSTIFY_CENTER;
    woAdvancedFlags |= WOAF_NON_CURRENT;
    if (o)
        UIW_TITLE::load(o);
}

int UIW_TITLE::load(StorageObject* o) {
    text = o->text("text", text.c_str());
    return 0;
}

void* UIW_TITLE::handleRequest(int request, void* data, int objectNumber) {
    // The program's title (a file's name, a setup's) is shown as it stands.
    if (request == REQ_SET_TEXT)
        woFlags |= WOF_PLAIN_TEXT;
    // The test is on the optional, not on the pointer inside it: a set request with null data is
    // answered with a null pointer and still counts as handled. Setting also redraws the title;
    // requests other than get and set text fall through to the base.
    if (auto answer = detail::textRequest(*this, text, request, data))
        return *answer;
    return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
}

int UIW_TITLE::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    // The look follows the top window, so the title of a nested window turns inactive together
    // with the window around it. Without a manager it draws as active.
    bool front = !windowManager() || topWindow() == windowManager()->front();
    const Palette& p = mapPalette(ID_TITLE, front ? PS_ACTIVE : PS_INACTIVE);
    paint.fill(screen, p);
    drawText(screen, text, &p, false, ccode, detail::alignOf(woFlags));
    return ccode;
}

// Takes the top strip of the frame for the title row and moves the frame's top below it, so that
// whatever is placed next starts under the title.
void UIW_TITLE::placeOnEdge(const UIW_WINDOW& window, Region& frame) {
    if (window.title() != this)
        return; // a window has one title row
    int th = detail::titleHeight();
    // Regions include their last line. With a top of 10 and a height of 20 the row is 10..29 and
    // the frame goes on at 30.
    Region row{frame.left, frame.top, frame.right, frame.top + th - 1};
    // The buttons cut their boxes off the row before the title takes what remains. In a row 0..199
    // with boxes 20 wide, the system button gets 0..19, the maximize button 180..199 and the title
    // 20..179. Text mode needs three cells for a mark such as [x].
    for (auto* o : window.supportObjects())
        o->placeInTitleRow(row, textMode() ? 3 : th);
    screen = row;
    frame.top += th;
}

// ---- UIW_BORDER ----------------------------------------------------------------

UIW_BORDER::UIW_BORDER() : UI_WINDOW_OBJECT(0, 0, 0, 0, WOF_SUPPORT_OBJECT) {
    classID = ID_BORDER;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

UIW_BORDER::UIW_BORDER(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_BORDER;
    woFlags |= WOF_SUPPORT_OBJECT;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

// Measured in screen units: one character cell in text mode, three pixels otherwise.
int UIW_BORDER::width() const {
    return textMode() ? 1 : 3;
}

int UIW_BORDER::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    paint.windowFrame(screen);
    return ccode;
}

// The border keeps the window's full region and shrinks the frame for the others. Since it covers
// the whole window, the mouse search in UIW_WINDOW::handleEvent has to skip it.
void UIW_BORDER::placeOnEdge(const UIW_WINDOW& window, Region& frame) {
    screen = window.screen;
    frame = detail::inset(frame, width(), width());
}

// ---- UIW_SYSTEM_BUTTON / UIW_MAXIMIZE_BUTTON -------------------------------------

UIW_SYSTEM_BUTTON::UIW_SYSTEM_BUTTON() : UI_WINDOW_OBJECT(0, 0, 0, 0, WOF_SUPPORT_OBJECT) {
    classID = ID_SYSTEM_BUTTON;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

UIW_SYSTEM_BUTTON::UIW_SYSTEM_BUTTON(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_SYSTEM_BUTTON;
    woFlags |= WOF_SUPPORT_OBJECT;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

// Acts on the release, which the window sends to the object that took the press. The close is
// queued instead of run here, because closing can delete the window and this button while the
// handler is still active.
int UIW_SYSTEM_BUTTON::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    if (code == EV_POINTER_UP) {
        detail::queue(EV_CLOSE);
        return code;
    }
    // Claims the press; the base would answer S_UNKNOWN.
    if (code == EV_POINTER_DOWN)
        return code;
    return UI_WINDOW_OBJECT::handleEvent(event);
}

int UIW_SYSTEM_BUTTON::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    const Palette& p = mapPalette(ID_WINDOW, PS_NORMAL);
    paint.fill(screen, p);
    paint.display().text(screen, paint.textScreen() ? "[x]" : "x", p, false,
                         {0, Charset::latin1, HAlign::center});
    paint.outline(screen, BLACK);
    return ccode;
}

void UIW_SYSTEM_BUTTON::placeInTitleRow(Region& row, int bw) {
    screen = {row.left, row.top, row.left + bw - 1, row.bottom};
    row.left += bw;
}

UIW_MAXIMIZE_BUTTON::UIW_MAXIMIZE_BUTTON() : UI_WINDOW_OBJECT(0, 0, 0, 0, WOF_SUPPORT_OBJECT) {
    classID = ID_MAXIMIZE_BUTTON;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

UIW_MAXIMIZE_BUTTON::UIW_MAXIMIZE_BUTTON(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_MAXIMIZE_BUTTON;
    woFlags |= WOF_SUPPORT_OBJECT;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

int UIW_MAXIMIZE_BUTTON::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    if (code == EV_POINTER_UP) {
        if (auto* w = dynamic_cast<UIW_WINDOW*>(parent)) {
            // Flips between the two states. No old size has to be saved: computeRegion() uses the
            // whole screen while the flag is set and goes back to the relative region when it is
            // clear.
            w->windowStatus ^= WNS_MAXIMIZED;
            // A create event computes the window's region anew and lays out its objects, this
            // button included.
            w->handleEvent(KitEvent(EV_CREATE));
            // Restoring uncovers windows that lie behind, so a repaint of this window alone would
            // not be enough.
            if (windowManager())
                windowManager()->redrawAll();
        }
        return code;
    }
    if (code == EV_POINTER_DOWN)
        return code;
    return UI_WINDOW_OBJECT::handleEvent(event);
}

int UIW_MAXIMIZE_BUTTON::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    const Palette& p = mapPalette(ID_WINDOW, PS_NORMAL);
    // The state is read from the window at each draw, so the mark cannot drift from the flag,
    // whoever changed it.
    bool maximized = false;
    if (auto* w = dynamic_cast<UIW_WINDOW*>(parent))
        maximized = (w->windowStatus & WNS_MAXIMIZED) != 0;
    paint.fill(screen, p);
    // Maximized: the box offers restore.
    const char* mark = paint.textScreen() ? (maximized ? "[-]" : "[^]") : (maximized ? "-" : "^");
    paint.display().text(screen, mark, p, false, {0, Charset::latin1, HAlign::center});
    paint.outline(screen, BLACK);
    return ccode;
}

void UIW_MAXIMIZE_BUTTON::placeInTitleRow(Region& row, int bw) {
    screen = {row.right - bw + 1, row.top, row.right, row.bottom};
    row.right -= bw;
}

} // namespace kit
