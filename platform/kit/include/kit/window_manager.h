#pragma once
// The window manager: holds the top-level windows (front first) and hands
// each event to the front window.

#include "kit/event.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kit {

class Display;
class EventManager;
class UIW_WINDOW;
class WindowManager;

// Called when the main window (screenId == mainScreenId) is closed: EV_EXIT
// ends the program, any other result keeps it.
using ExitFunction = int (*)(Display* display, EventManager* eventManager,
                             WindowManager* windowManager);

// What a modal window's loop answers itself: each event taken is first mapped
// through eventMap (the mapped code becomes its type), and a code among answers
// ends the loop as its result, unseen by any window. Answers are program codes:
// never 0, EV_EXIT or EV_CLOSE, which the loop returns for its own reasons.
struct ModalAnswers {
    const EventMapRow* eventMap = nullptr;
    std::span<const int> answers;
};

class WindowManager {
public:
    // A function the constructor calls once (the program's window-manager
    // hook); set it before constructing the manager.
    static void setConstructionHook(void (*hook)());

    // Registers itself as the kit's window manager (the global slot).
    WindowManager(Display* display, EventManager* eventManager,
                  ExitFunction exitFunction = nullptr);
    ~WindowManager(); // deletes the windows it still holds
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    ExitFunction exitFunction;
    int mainScreenId = 0;

    // EV_INITIALIZE, the next screenId, EV_CREATE, then at the front and drawn.
    // A window already held is brought to the front.
    void addWindow(UIW_WINDOW* window);
    // Detaches without deleting; the windows beneath are drawn again.
    void removeWindow(UIW_WINDOW* window);
    // Centres the window's relative region on the screen (before addWindow).
    void centerWindow(UIW_WINDOW* window);

    // Front window first.
    const std::vector<UIW_WINDOW*>& windows() const { return windows_; }
    UIW_WINDOW* front() const { return windows_.empty() ? nullptr : windows_.front(); }
    bool contains(const UIW_WINDOW* window) const;
    // As contains, and the window is the same object (serial) as when it was taken.
    bool contains(const UIW_WINDOW* window, std::uint64_t serial) const;

    // The event loop of a window that waits for its answer: serves events, one at
    // least, until `window` (that very object) is no longer held after one (EV_CLOSE)
    // or, with no window given, until a window reports that it closed (EV_CLOSE);
    // until an event is one of `modal`'s answers (that answer); until no more input
    // can come (0); or until the program ends (EV_EXIT), which goes back once to the
    // head of the queue for the loops around this one.
    int serveModal(const UIW_WINDOW* window = nullptr, std::uint64_t serial = 0,
                   const ModalAnswers& modal = {});
    UIW_WINDOW* windowOfScreen(int screenId) const;

    // EV_EXIT: returns EV_EXIT. No window: EV_NO_WINDOW. EV_CLOSE (or the
    // kit's close key Alt+F4): closes the front window (the main window
    // through exitFunction, whose result is returned; a window with
    // WOAF_NO_DESTROY only detached; others detached and deleted) and returns
    // EV_CLOSE. A pointer press on a window behind brings it to the front,
    // unless a modal window (WOAF_MODAL) was added after it: then the press
    // reaches no window (S_UNKNOWN). Windows added after the modal one (a
    // help text opened from it) come forward as usual.
    // EV_TERMINATE (a termination signal): the main window's handler gets it
    // once, to end its session without questions; the result is EV_EXIT, for
    // this and every later EV_TERMINATE.
    // Otherwise the front window's handler; a non-raw event it reports
    // unknown (S_UNKNOWN) is offered to the main window.
    //
    // A loop of its own (a modal window's) ends when this returns EV_EXIT and
    // puts EV_EXIT back at the head of the queue, so the loop around it ends too.
    int handleEvent(const KitEvent& event);

    // Draws every window, back to front.
    void redrawAll();
    // Draws the windows in front of screenId clipped to region.
    void redrawAbove(int screenId, const Region& region);
    // An open drop-down (a menu, a combo box's list) lies over the fields of its own
    // window: what one of them drew beneath it is painted over again.
    void redrawOpenOver(int screenId, const Region& region);

private:
    int closeWindow(UIW_WINDOW* window);
    // True when a modal window held was added after `window`.
    bool blockedByModal(const UIW_WINDOW* window) const;
    // Draws, whole, the backmost window added while a draw was in progress
    // and every window in front of it.
    void drawPending();
    Display* display_;
    EventManager* eventManager_;
    std::vector<UIW_WINDOW*> windows_;
    int nextScreenId_ = 1;
    bool repainting_ = false;
    bool terminated_ = false;
    // Windows added while a draw was in progress: that draw's clip would cut them.
    std::vector<std::pair<UIW_WINDOW*, std::uint64_t>> pending_;
};

} // namespace kit
