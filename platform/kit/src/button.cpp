// Buttons and icons: a labelled face that is chosen, and a picture with a caption.
#include "internal.h"
#include "kit/storage_object.h"
#include "kit/button.h"
#include "kit/painter.h"

namespace kit {

// ---- UIW_BUTTON ----------------------------------------------------------------

UIW_BUTTON::UIW_BUTTON(int left, int top, int width, const char* t, unsigned bt, unsigned wo,
                       UserFunction fn, int v, const UI_BITMAP* bm)
    : UI_WINDOW_OBJECT(left, top, width, detail::ONE_LINE, wo), btFlags(bt), value(v), bitmap(bm),
      text(t ? t : "") {
    classID = ID_BUTTON;
    userFunction = fn;
}

UIW_BUTTON::UIW_BUTTON(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_BUTTON;
    if (o)
        UIW_BUTTON::load(o);
}

// The present value of a field is handed in as the default, so a key that is absent leaves the
// field as it was. "code" wins over "value": a record with code 12 and value 3 gives 12. Flags are
// or-ed in, so loading can set a button flag but not clear one.
int UIW_BUTTON::load(StorageObject* o) {
    text = o->text("text", text.c_str());
    value = o->intValue("code", o->intValue("value", value));
    btFlags |= o->flagsValue("btFlags", 0);
    if (o->flag("radio"))
        btFlags |= BTF_RADIO_BUTTON;
    if (o->flag("check"))
        btFlags |= BTF_CHECK_BOX;
    if (o->flag("doubleClick"))
        btFlags |= BTF_DOUBLE_CLICK;
    if (o->flag("flat"))
        btFlags |= BTF_NO_3D;
    if (o->flag("cancel"))
        btFlags |= BTF_CANCEL;
    if (o->flag("selected"))
        woStatus |= WOS_SELECTED;
    if (o->has("bitmap") && defaultStorage()) {
        std::string name = o->text("bitmap");
        bitmap = detail::bitmapFor(o, name);
    }
    return 0;
}

char UIW_BUTTON::hotKey() const {
    return (woFlags & WOF_PLAIN_TEXT) ? 0 : hotKeyOf(text);
}

void* UIW_BUTTON::handleRequest(int request, void* data, int objectNumber) {
    if (auto answer = detail::textRequest(*this, text, request, data))
        return *answer;
    return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
}

// Pointer release, select key, hot key and cancel key end up here. The order matters: the mark
// changes and is redrawn first, so the user function already sees the new state, and the value is
// queued last. The user function's result is returned, not anything about the queue.
int UIW_BUTTON::select(const KitEvent& event) {
    if (!isSelectable() && !(woFlags & WOF_VIEW_ONLY))
        return S_UNKNOWN;
    if (btFlags & BTF_RADIO_BUTTON) {
        // Radio buttons exclude each other within one parent window. Other selected fields, such
        // as check boxes, keep their mark, and pressing the chosen radio button again leaves it
        // chosen.
        if (auto* w = dynamic_cast<UIW_WINDOW*>(parent))
            for (auto* f : w->fields())
                if (f != this && (f->woStatus & WOS_SELECTED))
                    if (auto* b = dynamic_cast<UIW_BUTTON*>(f);
                        b && (b->btFlags & BTF_RADIO_BUTTON)) {
                        b->woStatus &= ~WOS_SELECTED;
                        b->redisplay();
                    }
        woStatus |= WOS_SELECTED;
    } else if (btFlags & BTF_CHECK_BOX) {
        woStatus ^= WOS_SELECTED;
    }
    redisplay();
    int r = callUser(event, EV_SELECT);
    // Zero means there is no code to queue. The value is read after the user function has run, so
    // a function that changes it changes what is queued.
    if (value != 0)
        detail::queue(value);
    return r;
}

// An empty result means the letter was not for this button, which differs from a select that ran
// and returned 0. Letters are compared exactly, so the caller must pass the form that hotKeyOf
// yields.
std::optional<int> UIW_BUTTON::pressHotKey(char letter, const KitEvent& event) {
    if (hotKey() != letter || !isSelectable())
        return std::nullopt;
    // The focus is moved before the choice, so the user function runs after the window was asked
    // to make this button current.
    if (auto* w = dynamic_cast<UIW_WINDOW*>(parent))
        w->setCurrent(this);
    return select(event);
}

// Unlike pressHotKey, this leaves the window's current field alone.
std::optional<int> UIW_BUTTON::pressCancel(const KitEvent& event) {
    if ((btFlags & BTF_CANCEL) == 0 || !isSelectable())
        return std::nullopt;
    return select(event);
}

int UIW_BUTTON::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    switch (code) {
    case EV_SELECT:
        return select(event);
    case EV_POINTER_UP:
        // Letting go outside the face chooses nothing, so a user can back out of a press by
        // dragging away.
        if (screen.contains(event.position.column, event.position.line))
            return select(event);
        return code;
    case EV_POINTER_DOWN:
        return code;
    case EV_DOUBLE_CLICK:
        // A double click goes straight to the user function: no mark changes and no value is
        // queued, as select would do.
        if (btFlags & BTF_DOUBLE_CLICK)
            return callUser(event, EV_DOUBLE_CLICK);
        return code;
    default:
        return UI_WINDOW_OBJECT::handleEvent(event);
    }
}

int UIW_BUTTON::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    int state = paletteState();
    const Palette& p = mapPalette(classID, state);
    std::string label = text;
    if (btFlags & BTF_RADIO_BUTTON)
        label = std::string(isSelected() ? "(*) " : "( ) ") + text;
    else if (btFlags & BTF_CHECK_BOX)
        label = std::string(isSelected() ? "[X] " : "[ ] ") + text;
    Region r = screen;
    if (paint.textScreen()) {
        paint.fill(r, p);
        bool plain = (btFlags & (BTF_RADIO_BUTTON | BTF_CHECK_BOX | BTF_NO_3D)) != 0;
        // The brackets take one column at either end, so a width of 3 leaves one column for the
        // label. Narrower buttons drop the brackets and keep their columns for text.
        if (!plain && r.width() > 2) {
            Palette q = p;
            paint.display().text({r.left, r.top, r.left, r.top}, "[", q, false, {});
            paint.display().text({r.right, r.top, r.right, r.top}, "]", q, false, {});
            r = detail::inset(r, 1, 0);
        }
        drawText(r, label, &p, false, ccode, plain ? HAlign::left : HAlign::center);
        return ccode;
    }
    paint.fill(r, p);
    if (!(btFlags & (BTF_NO_3D | BTF_RADIO_BUTTON | BTF_CHECK_BOX))) {
        paint.raised(r);
        r = detail::inset(r, 2, 1);
    }
    if (bitmap && bitmap->width > 0) {
        // Centres the picture: height 40 with a 16 high picture puts it 12 below the top. A
        // picture taller than the face starts above it, which is why the drawing is clipped to
        // screen.
        int y = r.top + (r.height() - bitmap->height) / 2;
        paint.bitmap(r.left + 2, y, bitmap->width, bitmap->height, bitmap->pixels, screen);
        // The picture began 2 pixels in, so adding its width and 6 leaves a gap of 4: a 16 wide
        // picture fills left+2 to left+17 and the label area starts at left+22.
        r.left += bitmap->width + 6;
    }
    bool plain = (btFlags & (BTF_RADIO_BUTTON | BTF_CHECK_BOX | BTF_NO_3D)) != 0;
    drawText(r, label, &p, false, ccode, plain ? HAlign::left : HAlign::center);
    return ccode;
}

// ---- UIW_ICON ------------------------------------------------------------------

UIW_ICON::UIW_ICON(int left, int top, const UI_BITMAP* bm, const char* t, unsigned wo)
    : UI_WINDOW_OBJECT(left, top, 4, 2, wo | WOF_VIEW_ONLY), bitmap(bm), text(t ? t : "") {
    classID = ID_ICON;
}

UIW_ICON::UIW_ICON(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_ICON;
    // Set here as well as in the other constructor, so an icon is view-only whatever flags its
    // record carries.
    woFlags |= WOF_VIEW_ONLY;
    if (o)
        UIW_ICON::load(o);
}

int UIW_ICON::load(StorageObject* o) {
    text = o->text("text", text.c_str());
    if (o->has("bitmap"))
        bitmap = detail::bitmapFor(o, o->text("bitmap"));
    return 0;
}

int UIW_ICON::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    const Palette& p = mapPalette(ID_WINDOW, PS_NORMAL);
    paint.fill(screen, p);
    Region r = screen;
    if (!paint.textScreen() && bitmap && bitmap->width > 0) {
        paint.bitmap(r.left, r.top, bitmap->width, bitmap->height, bitmap->pixels, screen);
        // The caption gets what is left below the picture. On a text screen, or without a picture,
        // the top stays put and the caption has the whole area.
        r.top += bitmap->height;
    }
    if (!text.empty())
        drawText(r, text, &p, false, ccode, HAlign::center);
    return ccode;
}

} // namespace kit
