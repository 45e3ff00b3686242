/*
 * Makes the display and the standard input devices of a program. A factory set in the seams
 * replaces both display classes; without one, a negative mode gives text and the others graphics.
 */
#include "kit/program_setup.h"

#include "kit/display.h"
#include "kit/event_manager.h"
#include "kit/seams.h"

namespace kit {
Display* openDisplay(int mode) {
    if (const DisplayFactory& test = seams().displays)
        return test(mode);
    if (mode < 0)
        return new TextDisplay(mode);
    return new GraphicsDisplay(mode);
}

Display* openGraphicsOrText(int mode) {
    Display* d = openDisplay(mode);
    // The failed display is deleted before its replacement opens, so the two never exist together.
    if (d->displayInstalled == 0) {
        delete d;
        d = openDisplay(-1);
    }
    return d;
}

void addStandardDevices(EventManager& eventManager) {
    auto* cursor = new CursorDevice(DEVICE_OFF, CURSOR_INSERT);
    auto* mouse = new MouseDevice(DEVICE_ON, MOUSE_WAIT);
    auto* keyboard = new KeyboardDevice(DEVICE_ON);
    eventManager.addDevice(keyboard);
    eventManager.addDevice(mouse);
    eventManager.addDevice(cursor);
}

} // namespace kit
