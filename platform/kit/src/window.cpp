#include "kit/window.h"
#include "internal.h"
#include "kit/painter.h"
#include "kit/storage_object.h"
#include "pc/clock.h"

#include <algorithm>

namespace kit {

using detail::cellH;
using detail::textMode;

namespace {
// The first support object on that edge: the title (titleRow), the menu bar.
UI_WINDOW_OBJECT* onEdge(const std::vector<UI_WINDOW_OBJECT*>& support, UI_WINDOW_OBJECT::Edge e) {
    for (auto* o : support)
        if (o->edge() == e)
            return o;
    return nullptr;
}
} // namespace

// Text mode uses one row; otherwise four pixels are added to the character height, so a 16-pixel
// cell gives a row of 20. The title buttons use the same number as their width there.
int detail::titleHeight() {
    return textMode() ? 1 : cellH() + 4;
}
int detail::menuHeight() {
    return textMode() ? 1 : cellH() + 4;
}

void detail::setScreenId(UI_WINDOW_OBJECT* o, int id) {
    o->screenId = id;
    if (auto* w = dynamic_cast<UIW_WINDOW*>(o)) {
        for (auto* c : w->supportObjects())
            setScreenId(c, id);
        for (auto* c : w->fields())
            setScreenId(c, id);
    }
}

// A failed load still yields a window, without the objects it should have had, and the reason is
// left in loadError_.
UIW_WINDOW::UIW_WINDOW(const char* name) : UI_WINDOW_OBJECT(0, 0, 0, 0) {
    classID = ID_WINDOW;
    loadByName(name);
}

// Three stages: the base constructor reads the common keys, load() adds the border and title row,
// and loadChildren() adds the menu and the fields. With a null object the window stays bare.
UIW_WINDOW::UIW_WINDOW(const char* name, UI_STORAGE* file, StorageObject* object)
    : UI_WINDOW_OBJECT(name, file, object) {
    classID = ID_WINDOW;
    if (object) {
        UIW_WINDOW::load(object);
        loadChildren(object, file);
    }
}

UIW_WINDOW::UIW_WINDOW(int left, int top, int width, int height, unsigned wo, unsigned woa)
    : UI_WINDOW_OBJECT(left, top, width, height, wo, woa) {
    classID = ID_WINDOW;
}

UIW_WINDOW::~UIW_WINDOW() {
    // The window owns its objects, so they must come from new. The list is emptied before the
    // first delete and the parent link is cut, so a destructor that looks back finds no
    // half-deleted list and no dying parent.
    auto del = [](std::vector<UI_WINDOW_OBJECT*>& v) {
        std::vector<UI_WINDOW_OBJECT*> items;
        items.swap(v);
        for (auto* o : items) {
            o->parent = nullptr;
            delete o;
        }
    };
    current_ = nullptr;
    del(fields_);
    del(support_);
}

void UIW_WINDOW::loadByName(const char* fullName) {
    loadError_ = detail::loadNamedWindow(this, fullName);
}

int UIW_WINDOW::load(StorageObject* s) {
    if (s->flag("noDestroy"))
        woAdvancedFlags |= WOAF_NO_DESTROY;
    if (s->flag("maximized"))
        windowStatus |= WNS_MAXIMIZED;
    detail::loadFrame(this, s);
    return 0;
}

void UIW_WINDOW::loadChildren(StorageObject* s, UI_STORAGE* file) {
    detail::loadMenu(this, s, file);
    detail::loadObjects(this, s, file, "objects", nullptr);
}

void* UIW_WINDOW::handleRequest(int request, void* data, int objectNumber) {
    switch (request) {
    case REQ_FIND_BY_NUMBER:
    case REQ_FIND_BY_NAME: {
        for (const auto* list : {&support_, &fields_})
            for (auto* c : *list) {
                if (request == REQ_FIND_BY_NUMBER
                        ? c->numberID == objectNumber
                        : (data && c->stringID == static_cast<const char*>(data)))
                    return c;
                if (c->isContainer())
                    if (void* r = c->handleRequest(request, data, objectNumber))
                        return r;
            }
        return nullptr;
    }
    case REQ_SET_TEXT:
        if (UI_WINDOW_OBJECT* t = onEdge(support_, Edge::titleRow))
            t->handleRequest(REQ_SET_TEXT, data, objectNumber);
        return data;
    case REQ_GET_TEXT:
        if (UI_WINDOW_OBJECT* t = onEdge(support_, Edge::titleRow))
            return t->handleRequest(REQ_GET_TEXT, data, objectNumber);
        if (data) {
            *static_cast<char**>(data) = nullptr;
            return data;
        }
        return nullptr;
    case REQ_CLEAR: {
        std::vector<UI_WINDOW_OBJECT*> items;
        items.swap(fields_);
        current_ = nullptr;
        lastClick_ = pressed_ = nullptr;
        for (auto* o : items) {
            o->parent = nullptr;
            delete o;
        }
        return data;
    }
    default:
        return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
    }
}

// Compares addresses without following them, so handleEvent() can use it to ask whether a
// remembered pointer still belongs to the window.
bool UIW_WINDOW::hasChild(const UI_WINDOW_OBJECT* o) const {
    return std::find(fields_.begin(), fields_.end(), o) != fields_.end() ||
           std::find(support_.begin(), support_.end(), o) != support_.end();
}

// Takes ownership of the object. Adding a field that is already here makes it current, and adding
// a support object again changes nothing.
UI_WINDOW_OBJECT* UIW_WINDOW::addObject(UI_WINDOW_OBJECT* o) {
    if (!o)
        return nullptr;
    if (std::find(fields_.begin(), fields_.end(), o) != fields_.end()) {
        setCurrent(o);
        return o;
    }
    if (std::find(support_.begin(), support_.end(), o) != support_.end())
        return o;
    // An object has one owner: it leaves its old window before it enters this one, or both would
    // delete it.
    if (auto* old = dynamic_cast<UIW_WINDOW*>(o->parent))
        old->removeObject(o);
    o->parent = this;
    bool support = (o->woFlags & WOF_SUPPORT_OBJECT) != 0;
    if (support)
        support_.push_back(o);
    else
        fields_.push_back(o);
    // The first selectable field becomes current by its status bit alone. No event is sent here;
    // EV_INITIALIZE tells the field when the window opens.
    if (!support && !current_ && !(o->woFlags & WOF_NON_FIELD_REGION) && o->isSelectable()) {
        current_ = o;
        o->woStatus |= WOS_CURRENT;
    }
    detail::setScreenId(o, screenId);
    // After the first layout a new object needs its place at once. A support or non-field object
    // changes the area left for the others, so everything is laid out again; an ordinary field
    // affects only itself.
    if (laidOut_) {
        if (support || (o->woFlags & WOF_NON_FIELD_REGION))
            layoutChildren();
        else
            placeField(o);
        o->redisplay();
    }
    // Runs last, when parent, screen id and, in a window already laid out, the region are set.
    o->hook();
    return o;
}

UI_WINDOW_OBJECT* UIW_WINDOW::removeObject(UI_WINDOW_OBJECT* o) {
    bool found = false;
    for (auto* list : {&support_, &fields_}) {
        auto it = std::find(list->begin(), list->end(), o);
        if (it != list->end()) {
            list->erase(it);
            found = true;
        }
    }
    if (!found)
        return nullptr;
    if (display())
        hideCursorWithin(*display(), o);
    if (current_ == o) {
        current_ = nullptr;
        o->woStatus &= ~WOS_CURRENT;
        for (auto* f : fields_)
            if (f->isSelectable() && !(f->woFlags & WOF_NON_FIELD_REGION)) {
                current_ = f;
                f->woStatus |= WOS_CURRENT;
                break;
            }
    }
    if (lastClick_ == o)
        lastClick_ = nullptr;
    if (pressed_ == o)
        pressed_ = nullptr;
    detail::setScreenId(o, 0);
    o->parent = nullptr;
    if (laidOut_ && ((o->woFlags & WOF_SUPPORT_OBJECT) || (o->woFlags & WOF_NON_FIELD_REGION)))
        layoutChildren();
    return o;
}

// Ignores null, the field that is already current, and anything that is not one of this window's
// fields, support objects included.
void UIW_WINDOW::setCurrent(UI_WINDOW_OBJECT* f) {
    if (!f || f == current_ || std::find(fields_.begin(), fields_.end(), f) == fields_.end())
        return;
    UI_WINDOW_OBJECT* old = current_;
    // The pointer and both status bits change before either event goes out. Each event makes its
    // field redraw, and the palette is chosen from those bits, so a later change would paint the
    // old state.
    current_ = f;
    f->woStatus |= WOS_CURRENT;
    if (old) {
        old->woStatus &= ~WOS_CURRENT;
        old->handleEvent(KitEvent(EV_NON_CURRENT));
    }
    f->handleEvent(KitEvent(EV_CURRENT));
}

bool UIW_WINDOW::isSelectable() const {
    return UI_WINDOW_OBJECT::isSelectable() &&
           std::any_of(fields_.begin(), fields_.end(),
                       [](const UI_WINDOW_OBJECT* f) { return f->isSelectable(); });
}

// Steps through the selectable ordinary fields in list order. False means there was nowhere to go,
// which handleEvent() turns into S_UNKNOWN.
bool UIW_WINDOW::moveCurrent(int direction) {
    std::vector<UI_WINDOW_OBJECT*> can;
    for (auto* f : fields_)
        if (f->isSelectable() && !(f->woFlags & WOF_NON_FIELD_REGION))
            can.push_back(f);
    if (can.empty())
        return false;
    auto it = std::find(can.begin(), can.end(), current_);
    // With no current field the start lies just outside the list, so with three fields a step
    // forward gives 0 and a step back gives 2.
    int i = it == can.end() ? (direction > 0 ? -1 : static_cast<int>(can.size()))
                            : static_cast<int>(it - can.begin());
    int n = i + direction;
    if (n < 0 || n >= static_cast<int>(can.size())) {
        if (parent)
            return false; // the enclosing window moves on
        // A top window wraps around: with three fields, 3 becomes (3 + 3) % 3 = 0 and -1 becomes
        // (-1 + 3) % 3 = 2.
        n = (n + static_cast<int>(can.size())) % static_cast<int>(can.size());
    }
    // A single selectable field wraps onto itself; the move counts as done and no events are sent.
    if (can[n] == current_)
        return true;
    setCurrent(can[n]);
    return true;
}

// Tells a child which area its relative region is counted from. Support objects use the client
// area; a non-field object uses the space that was free when its turn came in layoutChildren().
Region UIW_WINDOW::areaFor(const UI_WINDOW_OBJECT* child) const {
    if (child && (child->woFlags & WOF_NON_FIELD_REGION)) {
        for (const auto& [o, r] : nonFieldAreas_)
            if (o == child)
                return r;
        return client_;
    }
    if (child && (child->woFlags & WOF_SUPPORT_OBJECT))
        return client_;
    // fieldArea_ has no meaning before the first layout, so until then the client area stands in.
    return laidOut_ ? fieldArea_ : client_;
}

// Maximizing applies to a window without a parent; such a window is also clipped to the screen.
// Without a display an 80 by 25 cell screen is assumed.
void UIW_WINDOW::computeRegion(const Region& area) {
    Region scr = display() ? display()->screenRegion() : Region{0, 0, 79, 24};
    if (!parent && (windowStatus & WNS_MAXIMIZED))
        screen = scr;
    else
        UI_WINDOW_OBJECT::computeRegion(area);
    if (!parent)
        screen = screen.intersect(scr);
}

void UIW_WINDOW::layoutChildren() {
    // A working copy that shrinks as the edges are placed; the window's own region stays as it
    // was.
    Region frame = screen;
    // The order decides what encloses what: each kind takes its strip from the frame left by the
    // kinds before it, so the title row lies inside the border and the menu bar under the title.
    for (Edge edge : {Edge::border, Edge::titleRow, Edge::menuBar, Edge::scrollBar})
        for (auto* o : support_)
            if (o->edge() == edge)
                o->placeOnEdge(*this, frame);
    client_ = frame;
    // These find their place through areaFor(), which answers with client_, so client_ has to be
    // set first.
    for (auto* o : support_)
        if (o->edge() == Edge::none)
            o->handleEvent(KitEvent(EV_CREATE));
    // Non-field objects fill what is free, in order; an edge bar gives the rest back.
    Region free = frame;
    nonFieldAreas_.clear();
    for (auto* f : fields_) {
        if (!(f->woFlags & WOF_NON_FIELD_REGION))
            continue;
        // Recorded before the event, because the object's handler comes straight back through
        // areaFor() to look it up.
        nonFieldAreas_.emplace_back(f, free);
        f->handleEvent(KitEvent(EV_CREATE));
        const Region& r = f->screen;
        // Only a bar across the full width that touches the top or bottom gives space back. With
        // rows 0..24 free, a bar on row 24 leaves 0..23 and a bar on row 0 leaves 1..24. An object
        // that fills the whole height leaves the free area as it was.
        bool fullWidth = r.left <= free.left && r.right >= free.right;
        if (fullWidth && r.bottom >= free.bottom && r.top > free.top)
            free.bottom = r.top - 1;
        else if (fullWidth && r.top <= free.top && r.bottom < free.bottom)
            free.top = r.bottom + 1;
    }
    fieldArea_ = free;
    // Must be set before the fields are laid out, or areaFor() would give them the client area
    // instead of fieldArea_.
    laidOut_ = true;
    layoutFields(free);
}

void UIW_WINDOW::layoutFields(Region) {
    for (auto* f : fields_)
        if (!(f->woFlags & WOF_NON_FIELD_REGION))
            f->handleEvent(KitEvent(EV_CREATE));
}

void UIW_WINDOW::placeField(UI_WINDOW_OBJECT* field) {
    field->handleEvent(KitEvent(EV_CREATE));
}

void UIW_WINDOW::drawChildren(const KitEvent& event, int) {
    bool front = !windowManager() || topWindow() == detail::frontWindow() || !topWindow();
    KitEvent show(front ? EV_SHOW_ACTIVE : EV_SHOW_INACTIVE);
    if (event.type == EV_SHOW_REGION)
        show.region = event.region;
    // On graphics the frame, a few pixels wide, goes first: a field that reaches
    // a pixel over it (a status bar) then looks the same drawn with its window
    // as drawn alone. On text the frame's cells go over the fields.
    bool frameFirst = !textMode();
    for (auto* o : support_)
        if (frameFirst && o->edge() == Edge::border)
            o->handleEvent(show);
    for (auto* f : fields_)
        if (f != current_)
            f->handleEvent(show);
    if (current_)
        current_->handleEvent(show);
    for (auto* o : support_)
        if (!frameFirst || o->edge() != Edge::border)
            o->handleEvent(show);
}

int UIW_WINDOW::draw(const KitEvent& event, int ccode) {
    if (!isOnScreen() || !display())
        return ccode;
    DrawScope scope(*this, screen);
    // Paints the background over the whole region first; the children are then drawn on top of it.
    display()->rectangle(screen, mapPalette(ID_WINDOW, PS_NORMAL));
    drawChildren(event, ccode);
    woStatus &= ~WOS_REDISPLAY;
    return ccode;
}

int UIW_WINDOW::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    switch (code) {
    case EV_CREATE:
    case EV_SIZE:
        UI_WINDOW_OBJECT::handleEvent(event);
        layoutChildren();
        return code;
    case EV_REDISPLAY:
        draw(event, code);
        return code;
    case EV_SHOW_ACTIVE:
    case EV_SHOW_INACTIVE:
    case EV_SHOW_REGION:
    case EV_CURRENT:
    case EV_NON_CURRENT:
        return UI_WINDOW_OBJECT::handleEvent(event);
    case EV_INITIALIZE:
        // The window opens: its current field learns that it opens current.
        if (current_)
            current_->handleEvent(event);
        return code;
    case EV_ADD_OBJECT:
        addObject(event.object);
        return code;
    default:
        break;
    }
    UI_WINDOW_OBJECT* menu = onEdge(support_, Edge::menuBar);
    if (menu && menu->isOpen())
        return menu->handleEvent(event);

    if (event.type == DEVICE_MOUSE) {
        // While the button is held the moves go where the press went, wherever the
        // pointer is: a dragged scroll-bar thumb follows a pointer off its bar.
        if (code == EV_POINTER_MOVE && pressed_ && hasChild(pressed_))
            return pressed_->handleEvent(event);
        int x = event.position.column, y = event.position.line;
        UI_WINDOW_OBJECT* hit = nullptr;
        if (current_ && !current_->screen.empty() && current_->isOpen())
            hit = current_; // an open list takes every click
        if (!hit)
            for (auto* o : support_)
                if (o->edge() != Edge::border && o->screen.contains(x, y)) {
                    hit = o;
                    break;
                }
        if (!hit)
            for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
                if ((*it)->screen.contains(x, y)) {
                    hit = *it;
                    break;
                }
        if (code == EV_POINTER_UP) {
            // The release goes to what the press went to, so a press that
            // closed a menu or a list selects nothing beneath it.
            UI_WINDOW_OBJECT* p = pressed_;
            pressed_ = nullptr;
            return p && hasChild(p) ? p->handleEvent(event) : code;
        }
        if (!hit)
            return S_UNKNOWN;
        bool field = std::find(fields_.begin(), fields_.end(), hit) != fields_.end();
        if (code == EV_POINTER_DOWN) {
            pressed_ = hit;
            if (field && hit->isSelectable())
                setCurrent(hit);
            if (!hit->isContainer() && hit->isSelectable()) {
                std::int64_t now = pc::runtimeClock().nowMs();
                bool twice = hit == lastClick_ && now - lastClickMs_ <= DOUBLE_CLICK_MS;
                lastClick_ = twice ? nullptr : hit;
                lastClickMs_ = now;
                int r = hit->handleEvent(event);
                if (twice) {
                    KitEvent dc(EV_DOUBLE_CLICK);
                    dc.position = event.position;
                    hit->handleEvent(dc);
                }
                return r;
            }
        }
        if (field && !hit->isSelectable() && !hit->isContainer() && code != EV_POINTER_MOVE &&
            (hit->woFlags & WOF_NON_SELECTABLE))
            return code; // a click on an unavailable field does nothing
        return hit->handleEvent(event);
    }

    if (event.type == DEVICE_KEYBOARD) {
        char letter = key::letterOfAlt(event.rawCode);
        // The menu bar opens its own menus: Alt+letter the one of that hot key, EV_MENU the first.
        if (menu && (letter || code == EV_MENU) &&
            menu->handleEvent(letter ? event : KitEvent(EV_MENU)) != S_UNKNOWN)
            return code;
        if (letter)
            for (auto* f : fields_)
                if (auto r = f->pressHotKey(letter, event))
                    return *r;
    }

    if (current_ && current_->isSelectable()) {
        int r = current_->handleEvent(event);
        if (r != S_UNKNOWN)
            return r;
    }
    switch (code) {
    case EV_CANCEL:
        // ESC chooses the window's cancel button, as a dialog's user expects.
        for (auto* f : fields_)
            if (auto r = f->pressCancel(event))
                return *r;
        return S_UNKNOWN;
    case EV_HELP:
        // The help key shows the help of a top window that has a context of its own.
        if (!parent && helpContext != 0 && helpSystem()) {
            detail::showHelp(helpContext);
            return code;
        }
        return S_UNKNOWN;
    case EV_NEXT:
    case EV_DOWN:
    case EV_RIGHT:
        return moveCurrent(+1) ? code : S_UNKNOWN;
    case EV_PREVIOUS:
    case EV_UP:
    case EV_LEFT:
        return moveCurrent(-1) ? code : S_UNKNOWN;
    default:
        return S_UNKNOWN;
    }
}

} // namespace kit
