#pragma once
// Every code, request, flag, class id and device constant of the kit, in one
// place so that no two collide. Program codes (menu commands, dialog results)
// are 10000 and above; the kit keeps its positive codes in 1000..1099 and its
// negative ones as listed.

namespace kit {

// ---- Event codes -------------------------------------------------------------
// Results of the managers.
inline constexpr int S_UNKNOWN = -1;    // a handler did not know the event
inline constexpr int NO_EVENT = -2;     // getEvent(.., 1) with nothing queued
inline constexpr int EV_NO_WINDOW = -3; // the window manager holds no window

// Kit notifications (negative, never mapped).
inline constexpr int EV_INITIALIZE = -9;      // addWindow, before the screenId is given
inline constexpr int EV_CREATE = -10;         // compute regions (lay out) again
inline constexpr int EV_CLOSE = -11;          // close the front window
inline constexpr int EV_SHOW_REGION = -13;    // redraw what lies inside event.region
inline constexpr int EV_REDISPLAY = -17;      // redraw this object now
inline constexpr int EV_SIZE = -200;          // the region changed: compute it again
inline constexpr int EV_SHOW_ACTIVE = -202;   // display event: shown in the front window
inline constexpr int EV_SHOW_INACTIVE = -203; // display event: shown in a window behind
inline constexpr int EV_CURRENT = -204;       // the object has just become current
inline constexpr int EV_NON_CURRENT = -205;   // the object has just stopped being current
inline constexpr int EV_SCROLL = -300;        // scroll information: delta
inline constexpr int EV_SCROLL_RANGE = -302;  // scroll information: all five values
inline constexpr int EV_ADD_OBJECT = -400;    // add event.object, or make it current

// Logical codes (positive, produced by mapEvent from raw input).
inline constexpr int EV_EXIT = 1000;
inline constexpr int EV_POINTER_MOVE = 1001;
inline constexpr int EV_SELECT = 1002;
inline constexpr int EV_POINTER_DOWN = 1003;
inline constexpr int EV_POINTER_UP = 1004;
inline constexpr int EV_HELP = 1009;
inline constexpr int EV_DOUBLE_CLICK = 1012;
inline constexpr int EV_UP = 1050;
inline constexpr int EV_DOWN = 1051;
inline constexpr int EV_LEFT = 1052;
inline constexpr int EV_RIGHT = 1053;
inline constexpr int EV_PREVIOUS = 1054; // Shift+Tab: previous field
inline constexpr int EV_NEXT = 1055;     // Tab: next field
inline constexpr int EV_TOP = 1056;
inline constexpr int EV_BOTTOM = 1057;
inline constexpr int EV_PAGE_UP = 1058;
inline constexpr int EV_PAGE_DOWN = 1059;
inline constexpr int EV_BACKSPACE = 1060; // text fields
inline constexpr int EV_DELETE = 1061;
inline constexpr int EV_MENU = 1070;      // F10: open the menu bar
inline constexpr int EV_HOT_KEY = 1071;   // Alt with a letter: open that menu / press that button
inline constexpr int EV_CANCEL = 1072;    // ESC inside a menu or an open combo list
inline constexpr int EV_KIT_CLOSE = 1073; // Alt+F4: the kit's own close of the front window
inline constexpr int EV_QUIT = 1074;      // the user closed the program's screen window (or Ctrl+C)
inline constexpr int EV_TERMINATE = 1075; // SIGTERM/SIGHUP: end the session now, without questions

// ---- Requests (handleRequest) ------------------------------------------------
inline constexpr int REQ_FIND_BY_NUMBER = 1; // data unused; objectNumber = number id
inline constexpr int REQ_FIND_BY_NAME = 2;   // data = const char* string id
inline constexpr int REQ_FLAGS_CHANGED = 6;  // redraw in the new look
inline constexpr int REQ_GET_TEXT =
    11; // data null: returns char*; else stores char* through (char**)data
inline constexpr int REQ_SET_TEXT = 12; // data = const char* (a window: its title)
inline constexpr int REQ_CLEAR = 142;   // delete the field children, keep support objects

// ---- putEvent / getEvent flags -----------------------------------------------
inline constexpr int Q_BEGIN = 0;   // putEvent: at the head of the queue
inline constexpr int Q_END = 2;     // putEvent: at the end
inline constexpr int Q_WAIT = 0;    // getEvent: wait for an event
inline constexpr int Q_NO_WAIT = 1; // getEvent: NO_EVENT when nothing is queued

// ---- Devices -----------------------------------------------------------------
// Device types are also the type of a raw event (below 100, never a logical code).
inline constexpr int DEVICE_KEYBOARD = 10;
inline constexpr int DEVICE_MOUSE = 11;
inline constexpr int DEVICE_CURSOR = 12;
inline constexpr int DEVICE_OFF = 0;
inline constexpr int DEVICE_ON = 1;
inline constexpr int MOUSE_NORMAL = 2; // setDeviceState(DEVICE_MOUSE, ..)
inline constexpr int MOUSE_WAIT = 3;   // the hourglass
inline constexpr int CURSOR_INSERT = 4;
inline constexpr int CURSOR_OVERSTRIKE = 5;

// Raw codes of DEVICE_MOUSE events (the pointer position travels in the event).
inline constexpr int M_LEFT_DOWN = 1;
inline constexpr int M_LEFT_UP = 2;
inline constexpr int M_MOVE = 3;
inline constexpr int M_RIGHT_DOWN = 4;
inline constexpr int M_RIGHT_UP = 5;

inline constexpr int DOUBLE_CLICK_MS = 500; // a second click on the same object within this

// ---- Class ids (object ids of the event and palette maps) ----------------------
inline constexpr int ID_BORDER = 1;
inline constexpr int ID_BUTTON = 2;
inline constexpr int ID_ICON = 5;
inline constexpr int ID_PROMPT = 11;
inline constexpr int ID_STRING = 13;
inline constexpr int ID_TEXT = 15;
inline constexpr int ID_TITLE = 17;
inline constexpr int ID_WINDOW_OBJECT = 18; // the generic rows of every map
inline constexpr int ID_BIGNUM = 20;
inline constexpr int ID_MAXIMIZE_BUTTON = 1001;
inline constexpr int ID_POP_UP_ITEM = 1003;
inline constexpr int ID_PULL_DOWN_ITEM = 1005;
inline constexpr int ID_SYSTEM_BUTTON = 1006;
inline constexpr int ID_WINDOW = 1007;
inline constexpr int ID_PULL_DOWN_MENU = 1008;
inline constexpr int ID_SCROLL_BAR = 1009;
inline constexpr int ID_VT_LIST = 1010;
inline constexpr int ID_COMBO_BOX = 1011;

// Number id of a window's title.
inline constexpr int NUMID_TITLE = -5;

// ---- Window-object flags (woFlags) -------------------------------------------
inline constexpr unsigned WOF_NO_FLAGS = 0x0000;
inline constexpr unsigned WOF_JUSTIFY_CENTER = 0x0001;
inline constexpr unsigned WOF_JUSTIFY_RIGHT = 0x0002;
inline constexpr unsigned WOF_BORDER = 0x0004;         // the object draws the kit's border
inline constexpr unsigned WOF_VIEW_ONLY = 0x0010;      // shows, takes no input
inline constexpr unsigned WOF_SUPPORT_OBJECT = 0x0020; // kept apart from the fields
inline constexpr unsigned WOF_NON_FIELD_REGION =
    0x0200; // placed in (and filling) the free client area
inline constexpr unsigned WOF_NON_SELECTABLE = 0x0400; // drawn unavailable, cannot be chosen
inline constexpr unsigned WOF_CODE_PAGE_437 = 0x0800;  // its text is code page 437, not ISO 8859-1
// Its text is shown as it stands: "&" marks no hot key ("&&" shows two). For the
// program's data (a file's or a setup's name); a title set by REQ_SET_TEXT takes it.
inline constexpr unsigned WOF_PLAIN_TEXT = 0x1000;

// Advanced flags (woAdvancedFlags).
inline constexpr unsigned WOAF_NON_CURRENT = 0x0002; // never becomes current; traversal skips it
inline constexpr unsigned WOAF_NO_DESTROY = 0x0004;  // a window that EV_CLOSE only detaches
// A window that waits for its answer (its own event loop, a dialog): a press
// on a window behind it reaches nothing and brings nothing forward.
inline constexpr unsigned WOAF_MODAL = 0x0010;

// Status (woStatus).
inline constexpr unsigned WOS_NO_ERASE = 0x0001; // owner draw paints its whole region itself
inline constexpr unsigned WOS_CURRENT = 0x0004;
inline constexpr unsigned WOS_SELECTED = 0x0008;
inline constexpr unsigned WOS_REDISPLAY = 0x0010; // the redisplay mark: set by display events
inline constexpr unsigned WOS_OWNERDRAW = 0x1000; // the kit calls the object's draw

// Window status (UIW_WINDOW::windowStatus).
inline constexpr unsigned WNS_MAXIMIZED = 0x0040; // covers the screen; the title does not move it

// Button flags (UIW_BUTTON::btFlags).
inline constexpr unsigned BTF_NO_FLAGS = 0x0000;
inline constexpr unsigned BTF_CHECK_BOX = 0x0004;
inline constexpr unsigned BTF_RADIO_BUTTON = 0x0008;
inline constexpr unsigned BTF_DOUBLE_CLICK = 0x0010; // the user function also gets EV_DOUBLE_CLICK
inline constexpr unsigned BTF_NO_3D = 0x0040;        // flat, like a list row
inline constexpr unsigned BTF_CANCEL = 0x0100;       // ESC in its window chooses it

// Scroll-bar flags.
inline constexpr unsigned SBF_HORIZONTAL = 0x0001;
inline constexpr unsigned SBF_VERTICAL = 0x0002;

// Text flags (UIW_TEXT::txFlags).
inline constexpr unsigned TXF_NO_FLAGS = 0x0000;
inline constexpr unsigned TXF_READ_ONLY = 0x0001; // shown and scrolled, not edited

} // namespace kit
