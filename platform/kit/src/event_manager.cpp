#include "kit/event_manager.h"

#include "kit/display.h"
#include "kit/globals.h"
#include "pc/clock.h"
#include "signals.h"

#include <algorithm>

namespace kit {

namespace {
constexpr int kFlagOneWaitMs = 20;
}

KeyboardDevice::KeyboardDevice(int state) : Device(DEVICE_KEYBOARD, state) {}

bool KeyboardDevice::translate(const InputEvent& in, KitEvent& out) {
    if (in.kind != InputEvent::Kind::key || state == DEVICE_OFF)
        return false;
    out = KitEvent(DEVICE_KEYBOARD, in.rawCode);
    out.modifier = in.modifiers;
    return true;
}

MouseDevice::MouseDevice(int state, int image) : Device(DEVICE_MOUSE, state), image(image) {}

bool MouseDevice::translate(const InputEvent& in, KitEvent& out) {
    if (in.kind != InputEvent::Kind::pointer || state == DEVICE_OFF)
        return false;
    std::uint8_t changed = static_cast<std::uint8_t>(in.buttons ^ buttons_);
    int raw = M_MOVE;
    if (changed & 1)
        raw = (in.buttons & 1) ? M_LEFT_DOWN : M_LEFT_UP;
    else if (changed & 2)
        raw = (in.buttons & 2) ? M_RIGHT_DOWN : M_RIGHT_UP;
    buttons_ = in.buttons;
    out = KitEvent(DEVICE_MOUSE, raw);
    out.modifier = in.modifiers;
    out.position = {in.x, in.y};
    return true;
}

void MouseDevice::setState(Display* display, int newState) {
    if (newState == MOUSE_WAIT || newState == MOUSE_NORMAL) {
        image = newState;
        if (display)
            display->setPointer(newState == MOUSE_WAIT ? PointerShape::wait : PointerShape::normal);
        return;
    }
    state = newState;
}

CursorDevice::CursorDevice(int state, int image) : Device(DEVICE_CURSOR, state), image(image) {}

bool CursorDevice::translate(const InputEvent&, KitEvent&) {
    return false;
}

EventManager::EventManager(Display* display, int queueSize)
    : display_(display), capacity_(queueSize > 0 ? queueSize : 1) {
    setEventManager(this);
    signalFd_ = detail::acquireSignalPipe();
}

EventManager::~EventManager() {
    detail::releaseSignalPipe();
    if (kit::eventManager() == this)
        setEventManager(nullptr);
}

void EventManager::takeSignals() {
    detail::SignalsSeen s = detail::takeSignals();
    if (s.terminate)
        terminating_ = true;
    // Ctrl+C is the close of the program's window: the program's Exit path.
    if (s.interrupt && putEvent(KitEvent(EV_QUIT), Q_END) != 0)
        queue_.back() = KitEvent(EV_QUIT); // a full queue still takes it
}

bool EventManager::terminationPending() {
    takeSignals();
    return terminating_;
}

void EventManager::requestTermination() {
    terminating_ = true;
}

void EventManager::addDevice(Device* device) {
    if (!device)
        return;
    devices_.emplace_back(device);
    if (auto* m = dynamic_cast<MouseDevice*>(device))
        m->setState(display_, m->image);
}

Device* EventManager::device(int deviceType) const {
    for (const auto& d : devices_)
        if (d->deviceType == deviceType)
            return d.get();
    return nullptr;
}

void EventManager::setDeviceState(int deviceType, int state) {
    if (Device* d = device(deviceType))
        d->setState(display_, state);
    else if (deviceType == DEVICE_MOUSE && display_ &&
             (state == MOUSE_WAIT || state == MOUSE_NORMAL))
        display_->setPointer(state == MOUSE_WAIT ? PointerShape::wait : PointerShape::normal);
}

void EventManager::addWakeSource(int fd) {
    if (fd >= 0 && std::find(wakeFds_.begin(), wakeFds_.end(), fd) == wakeFds_.end())
        wakeFds_.push_back(fd);
}

void EventManager::removeWakeSource(int fd) {
    std::erase(wakeFds_, fd);
}

void EventManager::waitForInput(int timeoutMs, bool wakeSources) {
    display_->show(); // what this pass drew, before the program sleeps
    std::vector<int> fds;
    if (wakeSources)
        fds = wakeFds_;
    if (signalFd_ >= 0)
        fds.push_back(signalFd_); // a signal always ends the wait
    display_->input().waitInput(timeoutMs, fds);
}

bool EventManager::pollDevices() {
    if (!display_)
        return false;
    display_->show(); // what this pass drew, before the next input is handled
    bool any = false;
    InputEvent in;
    // One input event at a time: the codes that handling it queues (a button's,
    // a menu item's) must come before the keys typed after it.
    while (!any && static_cast<int>(queue_.size()) < capacity_ && display_->input().pollInput(in)) {
        KitEvent e;
        bool taken = false;
        if (in.kind == InputEvent::Kind::resize) {
            display_->refreshSize();
            e = KitEvent(EV_SIZE);
            taken = true;
        } else if (in.kind == InputEvent::Kind::quit) {
            e = KitEvent(EV_QUIT);
            taken = true;
        } else {
            for (auto& d : devices_)
                if (d->translate(in, e)) {
                    taken = true;
                    break;
                }
        }
        if (!taken)
            continue;
        // Pointer moves replace a move still queued, so a moving pointer cannot fill the queue.
        if (e.type == DEVICE_MOUSE && e.rawCode == M_MOVE && !queue_.empty() &&
            queue_.back().type == DEVICE_MOUSE && queue_.back().rawCode == M_MOVE)
            queue_.back() = e;
        else
            queue_.push_back(e);
        any = true;
    }
    return any;
}

int EventManager::getEvent(KitEvent& event, int flags) {
    return getEvent(event, flags, kFlagOneWaitMs);
}

int EventManager::getEvent(KitEvent& event, int flags, int pollWaitMs) {
    takeSignals();
    if (queue_.empty() && !terminating_)
        pollDevices();
    for (;;) {
        if (terminating_) {
            event = KitEvent(EV_TERMINATE); // every loop, nested or not, is to end
            return 0;
        }
        if (!queue_.empty()) {
            event = queue_.front();
            queue_.pop_front();
            return 0;
        }
        if (!display_)
            return NO_EVENT;
        if (flags & Q_NO_WAIT) {
            // A poll between the steps of work in progress: the hourglass stays.
            waitForInput(pollWaitMs, true);
            takeSignals();
            pollDevices();
            if (queue_.empty() && !terminating_)
                return NO_EVENT;
            continue;
        }
        // Waiting for the user with nothing to do: the normal pointer.
        setDeviceState(DEVICE_MOUSE, MOUSE_NORMAL);
        // Flag 0 waits on input (and the signals) only: a wake source alone keeps waiting.
        waitForInput(-1, false);
        takeSignals();
        if (!pollDevices() && queue_.empty() && !terminating_ && pc::runtimeClock().isVirtual())
            return NO_EVENT; // virtual time: nothing will ever come, do not spin
    }
}

int EventManager::putEvent(const KitEvent& event, int flags) {
    if (static_cast<int>(queue_.size()) >= capacity_)
        return -1;
    if (flags == Q_BEGIN)
        queue_.push_front(event);
    else
        queue_.push_back(event);
    return 0;
}

} // namespace kit
