#pragma once
// What every program of the kit does at start: open its screen and give the
// event manager the usual devices.

namespace kit {

class Display;
class EventManager;

// mode 4 (640 by 480) or 3 (640 by 350): a GraphicsDisplay; a negative mode:
// the TextDisplay of the terminal.
Display* openDisplay(int mode);
// The graphics display of mode, or the terminal when no graphics screen can
// be opened (displayInstalled 0).
Display* openGraphicsOrText(int mode);

// The text cursor (off, insert), the pointer (on, the hourglass) and the
// keyboard (on), added keyboard first.
void addStandardDevices(EventManager& eventManager);

} // namespace kit
