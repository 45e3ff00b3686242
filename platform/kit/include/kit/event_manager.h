#pragma once
// The event queue and the input devices.

#include "kit/codes.h"
#include "kit/event.h"

#include <deque>
#include <memory>
#include <vector>

namespace kit {

class Display;

// An input device. The event manager owns the devices added to it.
class Device {
public:
    Device(int deviceType, int state) : deviceType(deviceType), state(state) {}
    virtual ~Device() = default;
    const int deviceType;
    int state;
    // Turns raw input into a queued event; false when this device does not take it.
    virtual bool translate(const InputEvent& input, KitEvent& out) = 0;
    // setDeviceState for this device's type.
    virtual void setState(Display* display, int newState) {
        state = newState;
        (void)display;
    }
};

class KeyboardDevice : public Device {
public:
    explicit KeyboardDevice(int state = DEVICE_ON);
    bool translate(const InputEvent& input, KitEvent& out) override;
};

// The pointer; its image is MOUSE_NORMAL or MOUSE_WAIT (the hourglass).
class MouseDevice : public Device {
public:
    explicit MouseDevice(int state = DEVICE_ON, int image = MOUSE_NORMAL);
    bool translate(const InputEvent& input, KitEvent& out) override;
    void setState(Display* display, int newState) override;
    int image;

private:
    std::uint8_t buttons_ = 0;
};

// The text cursor of the fields (shown by the field being edited).
class CursorDevice : public Device {
public:
    explicit CursorDevice(int state = DEVICE_OFF, int image = CURSOR_INSERT);
    bool translate(const InputEvent& input, KitEvent& out) override;
    int image;
};

class EventManager {
public:
    // Registers itself as the kit's event manager (the global slot).
    EventManager(Display* display, int queueSize = 100);
    ~EventManager(); // deletes the devices
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    void addDevice(Device* device); // takes ownership

    // flags Q_WAIT (0): wait for the next event (input; a wake source alone
    // keeps waiting). Q_NO_WAIT (1): take a queued event or, with the queue
    // empty, wait at most 20 ms for input or a readable wake source and then
    // return NO_EVENT (-2) leaving `event` as it was unless input came.
    // Returns 0 when an event was taken. A flag-0 wait with an empty queue
    // shows the normal pointer; a flag-1 poll leaves the hourglass as it is. Under a virtual pc
    // clock (tests) a flag-0 wait that finds no input returns NO_EVENT instead of waiting for ever.
    // Each time before it polls or waits for input it shows what was drawn (Display::show).
    int getEvent(KitEvent& event, int flags = Q_WAIT);
    // As getEvent, a flag-1 poll waiting at most pollWaitMs instead of 20 ms: for a
    // loop whose only timed work is coarse (the recording's clock shows seconds), so
    // that it wakes for input and its wake sources rather than fifty times a second.
    int getEvent(KitEvent& event, int flags, int pollWaitMs);
    // flags Q_END (2): at the end; Q_BEGIN (0): at the head. -1 when the queue is full.
    int putEvent(const KitEvent& event, int flags = Q_END);
    // DEVICE_MOUSE with MOUSE_WAIT / MOUSE_NORMAL switches the hourglass.
    void setDeviceState(int deviceType, int state);
    Device* device(int deviceType) const;

    // File descriptors whose readability ends a flag-1 wait early (the
    // serial layer's receive notification). Flag-0 waits do not watch them.
    void addWakeSource(int fd);
    void removeWakeSource(int fd);

    // Signals. While an event manager exists SIGINT, SIGTERM and SIGHUP are
    // taken into the event loop (their handlers only write to a pipe that
    // both kinds of wait watch): SIGINT queues EV_QUIT, the close of the
    // program's window; SIGTERM and SIGHUP make every later getEvent return
    // EV_TERMINATE at once, so that each loop, nested or not, ends (the
    // window manager answers it with EV_EXIT). requestTermination does the same.
    // SIGPIPE and SIGXFSZ are ignored meanwhile: a write to a pipe whose reader
    // has gone, or beyond the file-size limit, fails instead of ending the program.
    void requestTermination();
    bool terminating() const { return terminating_; }
    // Takes the signals that came meanwhile, as a wait would, and says whether the
    // program must end: for a long transfer that takes no events while it runs.
    bool terminationPending();

    int queued() const { return static_cast<int>(queue_.size()); }
    Display* display() const { return display_; }

private:
    bool pollDevices(); // moves one ready input event into the queue; true when one came
    // Sleeps until the display's input, the signal pipe or (wakeSources) a wake
    // source is ready, or timeoutMs (-1: no bound) passes.
    void waitForInput(int timeoutMs, bool wakeSources);
    void takeSignals();
    Display* display_;
    int capacity_;
    std::deque<KitEvent> queue_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<int> wakeFds_;
    int signalFd_ = -1;
    bool terminating_ = false;
};

} // namespace kit
