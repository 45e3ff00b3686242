#pragma once
// Shared inside the kit only. It includes none of the kit's objects: the
// windows and controls include it. What a lower floor needs of a higher one (a
// window of the loader, of the window manager, of the help) is declared here
// and defined beside the classes it needs.

#include "kit/display.h"
#include "kit/globals.h"
#include "kit/shown_text.h"
#include "kit/tables.h"

#include <optional>
#include <string>

namespace kit {
struct UI_BITMAP;
class UIW_WINDOW;
} // namespace kit

namespace kit::detail {

// The display's cell size (1 by 1 without a display).
int cellW();
int cellH();
bool textMode();
// Display units per data-file cell (coordinateScale).
double unitsPerCellH();
double unitsPerCellV();

// The user function of that name in the program's table, or null.
UserFunction findUserFunction(const std::string& name);
// Reads the flags every object may carry in a data file.
void loadCommonFlags(UI_WINDOW_OBJECT* o, StorageObject* s);

// Sets screenId on object and all its descendants.
void setScreenId(UI_WINDOW_OBJECT* object, int screenId);

// A storage for a file other than the default one, opened once and kept.
UI_STORAGE* storageForFile(const std::string& file);
// True when two data-file names name the same file (by their last component).
bool sameFile(const std::string& a, const std::string& b);
// Fills `into` from window `name` ("NAME" from the default storage, "file~NAME"
// from that file); returns what went wrong, empty when it loaded.
std::string loadNamedWindow(UIW_WINDOW* into, const char* name);
// Builds the frame a window definition asks for: its border, title and title buttons.
void loadFrame(UIW_WINDOW* into, StorageObject* s);
// Builds the menu bar and the children of a window definition.
void loadMenu(UIW_WINDOW* into, StorageObject* s, UI_STORAGE* file);
// Children listed under key; defaultClass names the class of entries without one.
void loadObjects(UIW_WINDOW* into, StorageObject* s, UI_STORAGE* file, const char* key,
                 const char* defaultClass);

// The bitmap `name` of the file that object `o` comes from (null when none).
const UI_BITMAP* bitmapFor(StorageObject* o, const std::string& name);

// Copies a request's text into buffer, cut to maxLength (0: no limit).
void setTextFrom(std::string& buffer, const void* data, int maxLength);
// REQ_GET_TEXT's answer: the buffer's text, also stored through data when given.
void* textOf(std::string& buffer, void* data);

// r with dx taken off each side and dy off top and bottom.
inline Region inset(const Region& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}
// The text alignment the justify flags ask for.
HAlign alignOf(unsigned woFlags);
// The heights of a window's title row and menu bar.
int titleHeight();
int menuHeight();
// A one-cell control's default height.
constexpr int ONE_LINE = 1;

// REQ_GET_TEXT and REQ_SET_TEXT for an object whose text is its own buffer:
// get gives the buffer itself, set copies (cut to maxLength, 0: no limit) and
// redraws o. Empty for any other request, which the caller passes on.
std::optional<void*> textRequest(UI_WINDOW_OBJECT& o, std::string& text, int request, void* data,
                                 int maxLength = 0);

// Event queue helper: at the end of the kit's event manager's queue.
void queue(int code);

// The window manager's front window (null with no manager or no window).
const UI_WINDOW_OBJECT* frontWindow();
// The help system's text of context in a window of its own (nothing without a help system).
void showHelp(int context);

} // namespace kit::detail
