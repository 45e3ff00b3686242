/*
 * Keeps the open windows in one list, front first, and decides which of them gets an event, is
 * closed or is painted again. Adding or clicking a window moves it to the head of the list, and
 * repaints walk the list from back to front so that nearer windows end on top. The display's
 * afterDraw hook repaints what lies over a region just drawn, and repainting_ keeps that hook out
 * of repaints started here. Windows added during a draw wait in pending_ until it ends. A serial
 * tells a window from a later one at the same address.
 */
#include "kit/window_manager.h"
#include "internal.h"
#include "kit/event_manager.h"
#include "kit/window.h"
#include "program_state.h"

#include <algorithm>

namespace kit {

const UI_WINDOW_OBJECT* detail::frontWindow() {
    return windowManager() ? windowManager()->front() : nullptr;
}

void WindowManager::setConstructionHook(void (*hook)()) {
    detail::programState().windowManagerHook = hook;
}

WindowManager::WindowManager(Display* display, EventManager* eventManager, ExitFunction exitFn)
    : exitFunction(exitFn), display_(display), eventManager_(eventManager) {
    // Runs before this manager is registered, so the hook still sees the previous windowManager(),
    // if there is one.
    if (auto hook = detail::programState().windowManagerHook)
        hook();
    setWindowManager(this);
    if (display_)
        display_->afterDraw = [this](int screenId, const Region& r) {
            // Open items of the drawn window come first, then the windows above it, so a nearer
            // window also covers an open menu. During a repaint from back to front both steps
            // would only start nested repaints.
            if (!repainting_) {
                redrawOpenOver(screenId, r);
                redrawAbove(screenId, r);
            }
            drawPending();
        };
}

WindowManager::~WindowManager() {
    // The hook captures this, so it goes before the windows do: a draw while they are deleted must
    // not call back into the manager.
    if (display_)
        display_->afterDraw = nullptr;
    std::vector<UIW_WINDOW*> held;
    // With windows_ emptied first, contains() answers false for a window whose destructor is
    // running.
    held.swap(windows_);
    for (auto* w : held) {
        detail::setScreenId(w, 0);
        delete w;
    }
    // A manager registered later keeps its place.
    if (kit::windowManager() == this)
        setWindowManager(nullptr);
}

bool WindowManager::contains(const UIW_WINDOW* w) const {
    return w && std::find(windows_.begin(), windows_.end(), w) != windows_.end();
}

// Runs a nested event loop until an answer arrives, the window goes away or the program ends. An
// event listed in modal.answers is returned without being handled by a window. The result is 0
// when no event can be had, EV_EXIT on exit and EV_CLOSE once the window is gone.
int WindowManager::serveModal(const UIW_WINDOW* window, std::uint64_t serial,
                              const ModalAnswers& modal) {
    KitEvent event;
    do {
        if (eventManager_ == nullptr || eventManager_->getEvent(event, Q_WAIT) != 0) {
            return 0;
        }
        if (modal.eventMap != nullptr) {
            event.type = mapEvent(modal.eventMap, event);
        }
        if (std::find(modal.answers.begin(), modal.answers.end(), event.type) !=
            modal.answers.end()) {
            return event.type;
        }
        int r = handleEvent(event);
        if (r == EV_EXIT) {
            // Put back at the head of the queue so that the loop around this one reads it next and
            // ends too.
            eventManager_->putEvent(KitEvent(EV_EXIT), Q_BEGIN);
            return EV_EXIT;
        }
        if (window == nullptr && r == EV_CLOSE) {
            return EV_CLOSE;
        }
    } while (window == nullptr || contains(window, serial));
    return EV_CLOSE;
}

// The list is searched first, by address only, so w->serial is not read from a window that was
// deleted.
bool WindowManager::contains(const UIW_WINDOW* w, std::uint64_t serial) const {
    return contains(w) && w->serial == serial;
}

// Id 0 stands for no window; removeWindow() gives it to a window that leaves the list.
UIW_WINDOW* WindowManager::windowOfScreen(int screenId) const {
    if (screenId == 0)
        return nullptr;
    for (auto* w : windows_)
        if (w->screenId == screenId)
            return w;
    return nullptr;
}

static void updateCaption(WindowManager* wm, Display* d) {
    if (!d)
        return;
    UIW_WINDOW* w = wm->windowOfScreen(wm->mainScreenId);
    // Without a main window the rearmost one supplies the caption.
    if (!w)
        w = wm->windows().empty() ? nullptr : wm->windows().back();
    if (!w)
        return;
    // The window's own answer: its title's text, null when it has none.
    if (auto* title = static_cast<const char*>(w->UIW_WINDOW::handleRequest(REQ_GET_TEXT)))
        d->setCaption(title);
}

// Brings a window to the front. One already in the list is only moved, without a second
// EV_INITIALIZE or EV_CREATE; the front window itself is left as it is, not even redrawn.
void WindowManager::addWindow(UIW_WINDOW* w) {
    if (!w)
        return;
    UIW_WINDOW* oldFront = front();
    if (contains(w)) {
        if (w == oldFront)
            return;
        std::erase(windows_, w);
        windows_.insert(windows_.begin(), w);
    } else {
        w->handleEvent(KitEvent(EV_INITIALIZE));
        // The id is in place before EV_CREATE, so the window has it while it handles that event.
        detail::setScreenId(w, nextScreenId_++);
        w->handleEvent(KitEvent(EV_CREATE));
        windows_.insert(windows_.begin(), w);
    }
    if (display_ && display_->drawing()) {
        // The draw in progress clips to its own region: draw both when it ends.
        if (oldFront)
            pending_.emplace_back(oldFront, oldFront->serial);
        // The serial is stored too, since the window may be deleted before the draw ends.
        pending_.emplace_back(w, w->serial);
    } else {
        if (oldFront) {
            repainting_ = true;    // only the new front lies above it, and it is drawn next
            oldFront->redisplay(); // its inactive look
            repainting_ = false;
        }
        w->redisplay();
    }
    updateCaption(this, display_);
}

// Finds the rearmost waiting window and repaints from there to the front. With A, B, C, D from
// front to back and A and B waiting, it draws B, then A, and leaves C and D alone.
void WindowManager::drawPending() {
    if (repainting_ || pending_.empty() || (display_ && display_->drawing()))
        return;
    auto pending = std::move(pending_);
    pending_.clear();
    std::vector<UIW_WINDOW*> list = windows_;
    auto back = list.rend();
    for (auto it = list.rbegin(); it != list.rend() && back == list.rend(); ++it)
        for (const auto& [w, serial] : pending)
            if (*it == w && w->serial == serial)
                back = it;
    repainting_ = true;
    for (auto it = back; it != list.rend(); ++it)
        if (contains(*it))
            (*it)->redisplay();
    repainting_ = false;
    drawPending(); // added while these were drawn
}

void WindowManager::removeWindow(UIW_WINDOW* w) {
    if (!contains(w))
        return;
    std::erase(windows_, w);
    detail::setScreenId(w, 0);
    if (display_) {
        hideCursorWithin(*display_, w); // a field's caret goes with its window
        // Clear what the window covered, then paint the windows beneath.
        display_->beginDraw(0, w->screen);
        // Drawn under screen id 0 because the window has already left the list.
        display_->output().fillRect(w->screen, mapPalette(ID_WINDOW_OBJECT, PS_INACTIVE));
        repainting_ = true;
        display_->endDraw();
        repainting_ = false;
    }
    redrawAll();
}

void WindowManager::centerWindow(UIW_WINDOW* w) {
    if (!w || !display_)
        return;
    Region& r = w->relative;
    // A negative edge is counted from the far side of the area, so it gives no width to work with.
    if (r.right < 0 || r.bottom < 0)
        return; // sized by the screen: nothing to centre
    int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
    // A width of 200 on a 640 wide display gives left 220 and right 419. A window larger than the
    // display starts at 0, which keeps its top left corner visible.
    r.left = std::max(0, (display_->displayWidth - width) / 2);
    r.top = std::max(0, (display_->displayHeight - height) / 2);
    r.right = r.left + width - 1;
    r.bottom = r.top + height - 1;
}

void WindowManager::redrawAll() {
    std::vector<UIW_WINDOW*> list = windows_; // a draw may add a window
    repainting_ = true;
    // Windows that a draw takes out of the list are skipped by comparing addresses, without
    // touching them.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (contains(*it))
            (*it)->redisplay();
    repainting_ = false;
    drawPending();
}

void WindowManager::redrawOpenOver(int screenId, const Region& region) {
    UIW_WINDOW* w = windowOfScreen(screenId);
    if (!w || !display_)
        return;
    // Only the part of the fresh drawing that lies inside the window can have covered its open
    // items.
    Region clip = w->screen.intersect(region);
    if (clip.empty())
        return;
    std::vector<UI_WINDOW_OBJECT*> open; // the menu bar stands among the frame's objects
    for (const auto* objects : {&w->supportObjects(), &w->fields()})
        for (UI_WINDOW_OBJECT* f : *objects)
            if (f->isOpen())
                open.push_back(f);
    if (open.empty())
        return;
    repainting_ = true;
    for (UI_WINDOW_OBJECT* f : open) {
        display_->beginDraw(screenId, clip);
        f->redisplay();
        display_->endDraw();
    }
    repainting_ = false;
}

void WindowManager::redrawAbove(int screenId, const Region& region) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](UIW_WINDOW* w) { return w->screenId == screenId; });
    // Nothing to do for the front window, or when no window has this id.
    if (it == windows_.begin() || it == windows_.end() || !display_)
        return;
    std::vector<UIW_WINDOW*> above(windows_.begin(), it); // a draw may add a window
    repainting_ = true;
    for (auto j = above.rbegin(); j != above.rend(); ++j) {
        UIW_WINDOW* w = *j;
        Region clip = w->screen.intersect(region);
        if (clip.empty() || !contains(w))
            continue;
        display_->beginDraw(w->screenId, clip);
        w->redisplay();
        display_->endDraw();
    }
    repainting_ = false;
    drawPending();
}

int WindowManager::handleEvent(const KitEvent& event) {
    if (event.type == EV_EXIT)
        return EV_EXIT;
    if (event.type == EV_TERMINATE) {
        // The main window ends its session once (no questions); every loop then ends.
        if (!terminated_) {
            // Set before the main window is told, so an EV_TERMINATE raised by its handler goes
            // straight to EV_EXIT.
            terminated_ = true;
            if (UIW_WINDOW* main = windowOfScreen(mainScreenId))
                main->handleEvent(event);
        }
        return EV_EXIT;
    }
    if (windows_.empty())
        return EV_NO_WINDOW;
    if (event.type == EV_SIZE) { // the screen changed size
        if (display_)
            display_->refreshSize();
        // UI_WINDOW_OBJECT works out its screen region on EV_CREATE, so the new size has to be
        // read before this and the redraw has to follow it.
        for (auto* w : windows_)
            w->handleEvent(KitEvent(EV_CREATE));
        redrawAll();
        return EV_SIZE;
    }
    bool kitClose = event.type == DEVICE_KEYBOARD &&
                    mapEvent(kitEventMap(), event, ID_WINDOW_OBJECT) == EV_KIT_CLOSE;
    if (event.type == EV_CLOSE || kitClose) {
        int r = closeWindow(front());
        updateCaption(this, display_);
        return r;
    }
    // Quitting closes the main window by the same path as EV_CLOSE, so exitFunction has its say.
    // With no main window the program just ends.
    if (event.type == EV_QUIT) {
        if (UIW_WINDOW* main = windowOfScreen(mainScreenId))
            return closeWindow(main);
        return EV_EXIT;
    }
    if (event.type == DEVICE_MOUSE && event.rawCode == M_LEFT_DOWN) {
        // The list runs from front to back, so the first hit is the window seen under the mouse.
        // The break matters: addWindow() reorders the list being walked.
        for (auto* w : windows_)
            if (w->screen.contains(event.position.column, event.position.line)) {
                if (blockedByModal(w))
                    return S_UNKNOWN; // the modal window waits for its answer
                if (w != front())
                    addWindow(w); // to the front
                break;
            }
    }
    UIW_WINDOW* f = front();
    int r = f->handleEvent(event);
    // Types 0 to 99 are raw device input and stay with the front window. Other codes it does not
    // know are offered to the main window, so a command chosen in a child window can still be
    // served there.
    bool raw = event.type >= 0 && event.type < 100;
    if (r == S_UNKNOWN && !raw) {
        UIW_WINDOW* main = windowOfScreen(mainScreenId);
        if (main && main != f && contains(main))
            r = main->handleEvent(event);
    }
    updateCaption(this, display_);
    return r;
}

// With the main window as 1, a modal one as 2 and a help text as 3, a click on 1 is refused while
// a click on 3 goes through.
bool WindowManager::blockedByModal(const UIW_WINDOW* w) const {
    // screenIds grow with every window added: a modal window blocks those
    // that were there before it, not those opened from it (a help text).
    for (const auto* m : windows_)
        if (m != w && (m->woAdvancedFlags & WOAF_MODAL) && m->screenId > w->screenId)
            return true;
    return false;
}

int WindowManager::closeWindow(UIW_WINDOW* w) {
    if (!w)
        return EV_NO_WINDOW;
    if (mainScreenId != 0 && w->screenId == mainScreenId) {
        // The function's result is the answer, and the main window is neither removed nor deleted
        // here.
        if (exitFunction)
            return exitFunction(display_, eventManager_, this);
        return EV_EXIT;
    }
    removeWindow(w);
    // With WOAF_NO_DESTROY the window is only taken off the screen; it stays allocated and can be
    // added again.
    if (!(w->woAdvancedFlags & WOAF_NO_DESTROY))
        delete w;
    return EV_CLOSE;
}

} // namespace kit
