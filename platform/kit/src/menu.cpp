/*
 * Runs a menu bar and its drop-down lists. The bar alone keeps the state, in openIndex_ and
 * highlight_: layoutFields turns the first into each entry's open flag, and an item asks the bar
 * whether it is the highlighted one when it draws. Events reach the bar's handleEvent, which
 * opens, closes, moves the highlight or chooses an item. Changes of the open menu go through
 * openMenu, which lays out again before it repaints. The open list lies below the bar, outside the
 * bar's own rectangle, so the bar paints it and tests the mouse against it.
 */
#include "kit/menu.h"
#include "internal.h"
#include "kit/painter.h"
#include "kit/storage_object.h"
#include "kit/window_manager.h"

#include <algorithm>

namespace kit {

using detail::textMode;

namespace {
// popUpRegion and layoutFields both take the row height from here, so the frame and the rows
// inside it agree.
int itemHeight() {
    return textMode() ? 1 : detail::cellH() + 2;
}
} // namespace

// ---- UIW_POP_UP_ITEM -----------------------------------------------------------

UIW_POP_UP_ITEM::UIW_POP_UP_ITEM(const char* t, int v, unsigned wo, UserFunction fn)
    : UIW_BUTTON(0, 0, 0, t, BTF_NO_3D, wo, fn, v) {
    classID = ID_POP_UP_ITEM;
}

UIW_POP_UP_ITEM::UIW_POP_UP_ITEM(const char* name, UI_STORAGE* file, StorageObject* o)
    : UIW_BUTTON(name, file, o) {
    classID = ID_POP_UP_ITEM;
    btFlags |= BTF_NO_3D;
    if (o && o->flag("separator")) {
        separator = true;
        woFlags |= WOF_VIEW_ONLY;
    }
}

void* UIW_POP_UP_ITEM::handleRequest(int request, void* data, int objectNumber) {
    return UIW_BUTTON::handleRequest(request, data, objectNumber);
}

int UIW_POP_UP_ITEM::draw(const KitEvent&, int ccode) {
    // On text a separator joins the pop-up's side borders: "├───┤".
    auto* popUp = dynamic_cast<UIW_PULL_DOWN_ITEM*>(parent);
    Region area = screen;
    // The item's own rectangle stops one column inside the frame. Items at columns 3 to 10 give an
    // area of 2 to 11, which takes in both border columns.
    if (separator && textMode() && popUp) {
        Region p = popUp->popUpRegion();
        area = {p.left, screen.top, p.right, screen.bottom};
    }
    Painter paint(*this, area);
    if (!paint)
        return ccode;
    bool lit = false;
    // An item outside a menu bar finds no bar to ask and is never drawn as lit.
    if (popUp)
        if (auto* bar = dynamic_cast<UIW_PULL_DOWN_MENU*>(popUp->parent))
            lit = bar->highlighted() == this;
    int state = (woFlags & WOF_NON_SELECTABLE) ? PS_UNAVAILABLE : (lit ? PS_CURRENT : PS_NORMAL);
    const Palette& p = mapPalette(ID_POP_UP_ITEM, state);
    paint.fill(screen, p);
    if (separator) {
        int y = (screen.top + screen.bottom) / 2;
        if (paint.textScreen()) {
            TextStyle cp;
            cp.charset = Charset::cp437;
            std::string rule(static_cast<std::size_t>(area.width()), '\xC4');
            // True only when the area was widened above, so a separator elsewhere stays a plain
            // rule without the joining ends.
            if (area.left < screen.left && rule.size() >= 2) {
                rule.front() = '\xC3';
                rule.back() = '\xB4';
            }
            paint.display().text(area, rule, p, false, cp);
        } else {
            paint.display().line(screen.left, y, screen.right, y, DARKGRAY);
        }
        return ccode;
    }
    Region r = screen;
    r.left += paint.textScreen() ? 1 : detail::cellW();
    drawText(r, text, &p, false, ccode);
    return ccode;
}

// ---- UIW_PULL_DOWN_ITEM --------------------------------------------------------

UIW_PULL_DOWN_ITEM::UIW_PULL_DOWN_ITEM(const char* t, unsigned wo)
    : UIW_WINDOW(0, 0, 0, 1, wo), text(t ? t : "") {
    classID = ID_PULL_DOWN_ITEM;
}

UIW_PULL_DOWN_ITEM::UIW_PULL_DOWN_ITEM(const char* name, UI_STORAGE* file, StorageObject* o)
    : UIW_WINDOW(name, file, o) {
    classID = ID_PULL_DOWN_ITEM;
    // A null object leaves the entry as the window constructor made it. Virtual calls do not reach
    // a derived class from here, and the qualified name says so.
    if (o)
        UIW_PULL_DOWN_ITEM::load(o);
}

int UIW_PULL_DOWN_ITEM::load(StorageObject* o) {
    text = o->text("text", text.c_str());
    return 0;
}

char UIW_PULL_DOWN_ITEM::hotKey() const {
    return hotKeyOf(text);
}

void* UIW_PULL_DOWN_ITEM::handleRequest(int request, void* data, int objectNumber) {
    if (auto answer = detail::textRequest(*this, text, request, data))
        return *answer;
    return UIW_WINDOW::handleRequest(request, data, objectNumber);
}

// Worked out afresh from the entry's screen and its items at each call. Layout, the bar's drawing
// and the separators all rely on it, so the entry must have its place on the bar first.
Region UIW_PULL_DOWN_ITEM::popUpRegion() const {
    std::size_t longest = 4;
    for (auto* f : fields_)
        if (auto* b = dynamic_cast<UIW_BUTTON*>(f))
            longest = std::max(longest, shownCharacters(b->text).size());
    int cw = detail::cellW();
    int pad = textMode() ? 1 : 2;
    // With a cell width of 1, a pad of 1 and a longest label of 8 characters, the width is 11 + 2
    // = 13. Five items of height 1 give a height of 7.
    int w = static_cast<int>(longest + 3) * cw + 2 * pad;
    int h = static_cast<int>(fields_.size()) * itemHeight() + 2 * pad;
    Region r{screen.left, screen.bottom + 1, screen.left + w - 1, screen.bottom + h};
    // A list that would pass the right edge moves left as a whole: on a display 80 wide, a right
    // edge of 84 shifts by 5 and ends at 79.
    if (display() && r.right >= display()->displayWidth) {
        int shift = r.right - display()->displayWidth + 1;
        r.left -= shift;
        r.right -= shift;
    }
    return r;
}

void UIW_PULL_DOWN_ITEM::computeRegion(const Region&) {
    // The menu bar places its entries; nothing to compute here.
}

// The area passed in is not used, since the items belong below the entry. The open flag must be
// set before this runs.
void UIW_PULL_DOWN_ITEM::layoutFields(Region) {
    Region p = popUpRegion();
    int pad = textMode() ? 1 : 2;
    int y = p.top + pad;
    for (auto* f : fields_) {
        if (open) {
            f->screen = {p.left + pad, y, p.right - pad, y + itemHeight() - 1};
            y += itemHeight();
        } else {
            f->screen = {0, 0, -1, -1}; // items are not drawn while the menu is closed
        }
    }
}

int UIW_PULL_DOWN_ITEM::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    int state = (woFlags & WOF_NON_SELECTABLE) ? PS_UNAVAILABLE : (open ? PS_CURRENT : PS_NORMAL);
    const Palette& p = mapPalette(ID_PULL_DOWN_ITEM, state);
    paint.fill(screen, p);
    drawText(screen, text, &p, false, ccode, HAlign::center);
    return ccode;
}

// ---- UIW_PULL_DOWN_MENU --------------------------------------------------------

// Here rather than with the window, which knows its menu bar only as an object on its edge.
UIW_PULL_DOWN_MENU* UIW_WINDOW::menuBar() const {
    // The first menu bar among the support objects counts; placeOnEdge uses this to pass over a
    // second one.
    for (auto* o : support_)
        if (auto* m = dynamic_cast<UIW_PULL_DOWN_MENU*>(o))
            return m;
    return nullptr;
}

UIW_PULL_DOWN_MENU::UIW_PULL_DOWN_MENU() : UIW_WINDOW(0, 0, 0, 1, WOF_SUPPORT_OBJECT) {
    classID = ID_PULL_DOWN_MENU;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

UIW_PULL_DOWN_MENU::UIW_PULL_DOWN_MENU(const char* name, UI_STORAGE* file, StorageObject* o)
    : UIW_WINDOW(name, file, o) {
    classID = ID_PULL_DOWN_MENU;
    // Set whatever the file says, so a stored bar has the same flags as one made in code.
    woFlags |= WOF_SUPPORT_OBJECT;
    woAdvancedFlags |= WOAF_NON_CURRENT;
}

void UIW_PULL_DOWN_MENU::computeRegion(const Region& area) {
    screen = area;
    layoutChildren();
}

// Entries run from left to right, one cell in from the edge, each as wide as its label plus two
// cells. With a cell width of 8 and a left edge of 0, a label of 4 characters takes 8 to 55 and
// the next entry starts at 56.
void UIW_PULL_DOWN_MENU::layoutFields(Region area) {
    int cw = detail::cellW();
    int x = area.left + cw;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        auto* f = fields_[i];
        auto* pd = dynamic_cast<UIW_PULL_DOWN_ITEM*>(f);
        std::size_t len = pd ? shownCharacters(pd->text).size() : 4;
        int w = static_cast<int>(len + 2) * cw;
        f->screen = {x, area.top, x + w - 1, area.bottom};
        x += w;
        if (pd) {
            // The flag is a copy of the bar's openIndex_, so a change of that index needs a new
            // layout before anything is drawn.
            pd->open = static_cast<int>(i) == openIndex_;
            pd->layoutChildren();
            // Puts the entry back on its place on the bar whatever the child layout left in
            // screen. x has already moved on, hence x - w.
            pd->screen = {x - w, area.top, x - 1, area.bottom};
        }
    }
}

// Null when the bar is closed (index -1), when the index is past the end, or when that field is
// not a pull-down entry.
UIW_PULL_DOWN_ITEM* UIW_PULL_DOWN_MENU::openItem() const {
    if (openIndex_ < 0 || openIndex_ >= static_cast<int>(fields_.size()))
        return nullptr;
    return dynamic_cast<UIW_PULL_DOWN_ITEM*>(fields_[static_cast<std::size_t>(openIndex_)]);
}

UIW_POP_UP_ITEM* UIW_PULL_DOWN_MENU::highlighted() const {
    UIW_PULL_DOWN_ITEM* pd = openItem();
    if (!pd || highlight_ < 0 || highlight_ >= static_cast<int>(pd->fields().size()))
        return nullptr;
    return dynamic_cast<UIW_POP_UP_ITEM*>(pd->fields()[static_cast<std::size_t>(highlight_)]);
}

// Opens, switches and closes: -1 or an index past the end means closed. The highlight goes to the
// first selectable item and stays -1 if there is none.
void UIW_PULL_DOWN_MENU::openMenu(int index) {
    if (index >= static_cast<int>(fields_.size()))
        index = -1;
    bool wasOpen = openIndex_ >= 0;
    openIndex_ = index;
    highlight_ = -1;
    if (UIW_PULL_DOWN_ITEM* pd = openItem())
        for (std::size_t i = 0; i < pd->fields().size(); ++i)
            if (pd->fields()[i]->isSelectable()) {
                highlight_ = static_cast<int>(i);
                break;
            }
    // Comes before the on-screen test, so the open flags and item rectangles are right even when
    // nothing is painted.
    layoutFields(screen);
    if (!isOnScreen())
        return;
    if (wasOpen)
        topWindow()->redisplay(); // what the previous list covered
    else
        redisplay();
}

// An unavailable entry is passed over and the search goes on. Without a match the open menu stays
// as it is, and the caller decides what that means.
bool UIW_PULL_DOWN_MENU::openByHotKey(char letter) {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (auto* pd = dynamic_cast<UIW_PULL_DOWN_ITEM*>(fields_[i]))
            if (pd->hotKey() == letter && !(pd->woFlags & WOF_NON_SELECTABLE)) {
                openMenu(static_cast<int>(i));
                return true;
            }
    return false;
}

void UIW_PULL_DOWN_MENU::moveHighlight(int direction) {
    UIW_PULL_DOWN_ITEM* pd = openItem();
    if (!pd)
        return;
    int n = static_cast<int>(pd->fields().size());
    for (int step = 1; step <= n; ++step) {
        // Adding n * step keeps the sum from going negative: with 5 items, row 0 and direction -1,
        // the first try is (0 - 1 + 5) % 5 = 4. The last step comes back to the starting row.
        int i = ((highlight_ < 0 ? 0 : highlight_) + direction * step + n * step) % n;
        if (pd->fields()[static_cast<std::size_t>(i)]->isSelectable()) {
            // Fetched before highlight_ changes and repainted after it, because an item looks up
            // the highlight while drawing. The other way round, the old row would be painted as
            // lit again.
            UIW_POP_UP_ITEM* old = highlighted();
            highlight_ = i;
            if (old)
                old->redisplay();
            if (UIW_POP_UP_ITEM* now = highlighted())
                now->redisplay();
            return;
        }
    }
}

// The list closes before the item's select runs, so that code finds the menu already closed. A
// null or unavailable item returns earlier and leaves the list open.
int UIW_PULL_DOWN_MENU::choose(UIW_POP_UP_ITEM* item, const KitEvent& event) {
    if (!item || !item->isSelectable())
        return EV_SELECT; // an unavailable item cannot be chosen
    openMenu(-1);
    return item->select(event);
}

int UIW_PULL_DOWN_MENU::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    // S_UNKNOWN is kept back from the window, since a key without a logical meaning may still be
    // an Alt letter or an item's hot key.
    if (code < 0 && code != S_UNKNOWN)
        return UIW_WINDOW::handleEvent(event);
    if (event.type == DEVICE_MOUSE) {
        int x = event.position.column, y = event.position.line;
        if (code != EV_POINTER_DOWN)
            return code;
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i]->screen.contains(x, y)) {
                // A press on the entry that is already open closes it.
                openMenu(static_cast<int>(i) == openIndex_ ? -1 : static_cast<int>(i));
                return code;
            }
        if (UIW_PULL_DOWN_ITEM* pd = openItem())
            for (auto* f : pd->fields())
                if (f->screen.contains(x, y))
                    return choose(dynamic_cast<UIW_POP_UP_ITEM*>(f), event);
        openMenu(-1);
        return code;
    }
    if (!isOpen()) {
        // Closed, it opens on the keys its window passes on: F10 the first menu,
        // Alt+letter the menu of that hot key.
        if (code == EV_MENU) {
            openMenu(0);
            return code;
        }
        // A letter that no menu has is returned as unknown, so a closed bar does not swallow the
        // key.
        if (event.type == DEVICE_KEYBOARD)
            if (char letter = key::letterOfAlt(event.rawCode))
                return openByHotKey(letter) ? code : S_UNKNOWN;
        return S_UNKNOWN;
    }
    if (event.type == DEVICE_KEYBOARD) {
        // While a menu is open, an Alt letter switches to its menu, or closes the bar if none
        // matches. The key is used up either way.
        if (char letter = key::letterOfAlt(event.rawCode)) {
            if (!openByHotKey(letter))
                openMenu(-1);
            return code;
        }
    }
    int n = static_cast<int>(fields_.size());
    switch (code) {
    case EV_LEFT:
        // Adding n before the modulo wraps from the first menu to the last: with 4 menus, index 0
        // gives 3.
        openMenu((openIndex_ + n - 1) % n);
        return code;
    case EV_RIGHT:
        openMenu((openIndex_ + 1) % n);
        return code;
    case EV_UP:
        moveHighlight(-1);
        return code;
    case EV_DOWN:
        moveHighlight(+1);
        return code;
    case EV_SELECT:
        return choose(highlighted(), event);
    case EV_CANCEL:
    case EV_MENU:
        openMenu(-1);
        return code;
    default:
        break;
    }
    if (event.type == DEVICE_KEYBOARD) {
        // The low byte is the character, folded to lower case so that Shift makes no difference.
        // Zero is ruled out below, so a key without a character matches no item.
        char c = static_cast<char>(event.rawCode & 0xFF);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (UIW_PULL_DOWN_ITEM* pd = openItem())
            for (auto* f : pd->fields())
                if (auto* it = dynamic_cast<UIW_POP_UP_ITEM*>(f); it && c && it->hotKey() == c)
                    return choose(it, event);
        return code; // an open menu keeps the keys
    }
    return S_UNKNOWN; // a code for someone else (the main window) goes on
}

int UIW_PULL_DOWN_MENU::draw(const KitEvent& event, int ccode) {
    UIW_PULL_DOWN_ITEM* pd = openItem();
    Region all = screen;
    if (pd) {
        Region p = pd->popUpRegion();
        // One drawing area takes in both the bar and the list, which may be wider than the bar or
        // reach beyond its sides.
        all = {std::min(all.left, p.left), all.top, std::max(all.right, p.right), p.bottom};
    }
    Painter paint(*this, all);
    if (!paint)
        return ccode;
    paint.fill(screen, mapPalette(ID_PULL_DOWN_MENU, PS_NORMAL));
    for (auto* f : fields_)
        f->draw(event, ccode);
    if (pd) {
        Region p = pd->popUpRegion();
        paint.fill(p, mapPalette(ID_POP_UP_ITEM, PS_NORMAL));
        // The border comes before the items, because a text separator writes its joining
        // characters over the border's sides.
        paint.display().border(p, BLACK);
        for (auto* f : pd->fields())
            f->draw(event, ccode);
    }
    return ccode;
}

void UIW_PULL_DOWN_MENU::placeOnEdge(const UIW_WINDOW& window, Region& frame) {
    if (window.menuBar() != this)
        return; // a window has one menu bar
    int mh = detail::menuHeight();
    // The bar takes its height off the top of the frame: with a height of 20 and a top of 30 it
    // gets rows 30 to 49, and the frame goes on from 50.
    computeRegion({frame.left, frame.top, frame.right, frame.top + mh - 1});
    frame.top += mh;
}

} // namespace kit
