#pragma once
// The screen: GraphicsDisplay (640 by 480 or 640 by 350, 16 colours) or
// TextDisplay (character cells). Both wrap a DisplayBackend. The members the
// programs read and set are plain fields.
//
// Units: "display units" are pixels on graphics and cells on text. Objects
// built in code take character cells (multiplied by cellWidth/cellHeight at
// construction); the data files' coordinates are cells too, converted with
// coordinateScale (units = cells * den / num), see platform/kit/DATAFILE.md.

#include "kit/display_backend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace kit {

class UI_WINDOW_OBJECT;

struct CoordinateScale {
    std::int32_t hNumerator = 1;
    std::int32_t hDenominator = 1;
    std::int32_t vNumerator = 1;
    std::int32_t vDenominator = 1;
};

class Display {
public:
    virtual ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    int displayInstalled = 0; // 0: the screen could not be set up
    int displayIsText = 0;
    int displayWidth = 0;            // pixels, or columns on text
    int displayHeight = 0;           // pixels, or lines on text
    int textLines = 0;               // lines of text the screen holds (displayHeight on text)
    int cellWidth = 1;               // pixels of a character cell (1 on text)
    int cellHeight = 1;              // writable: 350-line programs set 18
    CoordinateScale coordinateScale; // default 1/cellWidth, 1/cellHeight as reported

    // Drawing: every operation between beginDraw and endDraw is clipped to the
    // region given to beginDraw. screenId is the drawing object's screenId;
    // after the outermost endDraw the windows in front of that screen are
    // painted again where they overlap the region.
    void beginDraw(int screenId, const Region& region);
    void endDraw();
    bool drawing() const { return depth_ > 0; } // inside a beginDraw/endDraw pair
    void rectangle(const Region& r, const Palette& p, int borderWidth = 0, bool xorFill = false,
                   const Region* clip = nullptr);
    void line(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void border(const Region& r, std::uint8_t colour = BLACK);
    void text(const Region& r, std::string_view text, const Palette& p, bool fill,
              const TextStyle& style = {});
    // An 8-bit bitmap (one colour index per pixel) at (column, line); palette
    // is unused (kept for the callers' form), clip limits it further.
    void bitmap(int column, int line, int width, int height, std::span<const std::uint8_t> pixels,
                const Palette* palette = nullptr, const Region* clip = nullptr);
    int textWidth(std::string_view text, int font = 0) const;
    int textHeight(std::string_view text, int font = 0) const;

    void setPointer(PointerShape shape);
    void setCaption(std::string_view latin1);
    void setCursor(int column, int line, bool visible);
    // The text cursor belongs to the field that shows it, and goes with it:
    // hideCursor(owner) hides it only while owner shows it (window_object.h's
    // hideCursorWithin while an object or one inside it does).
    // The back-end also takes it away when anything is drawn over its place;
    // the field shows it again when it draws itself.
    void showCursor(const UI_WINDOW_OBJECT* owner, int column, int line);
    void hideCursor(const UI_WINDOW_OBJECT* owner);
    const UI_WINDOW_OBJECT* cursorOwner() const { return cursorOwner_; }
    // Shows what was drawn since the last show, once; nothing when nothing was.
    // The event manager calls it before it polls or waits for input, and so does
    // work that holds the program without events (pc::beforeBlocking); drawing
    // alone shows nothing.
    void show();

    // The screen size changed (resize): re-read the sizes from the back-end.
    void refreshSize();

    DisplayOutput& output() { return *backend_; }
    // Where the event manager takes its input from: the back-end's own.
    InputSource& input() { return *backend_; }
    Region screenRegion() const { return {0, 0, displayWidth - 1, displayHeight - 1}; }

    // Called after the outermost endDraw with (screenId, region): the window
    // manager repaints windows in front of screenId there.
    std::function<void(int, const Region&)> afterDraw;

protected:
    explicit Display(std::shared_ptr<DisplayBackend> backend);

private:
    std::shared_ptr<DisplayBackend> backend_;
    int depth_ = 0;
    int drawScreen_ = 0;
    Region drawRegion_;
    const UI_WINDOW_OBJECT* cursorOwner_ = nullptr;
    int cursorColumn_ = 0, cursorLine_ = 0;
};

class GraphicsDisplay : public Display {
public:
    // mode 4: 640 by 480; mode 3: 640 by 350. displayInstalled is 0 when no
    // graphics screen can be opened.
    explicit GraphicsDisplay(int mode);
    // Over a given back-end (tests: a MemoryBackend, which the test may share to
    // read it back after the display is gone).
    explicit GraphicsDisplay(std::shared_ptr<DisplayBackend> backend);
};

class TextDisplay : public Display {
public:
    explicit TextDisplay(int mode = -1); // the terminal
    explicit TextDisplay(std::shared_ptr<DisplayBackend> backend);
};

// The kit's palettes: the look of an object of class objectId in a state;
// any other state value (an event code passed as ccode) gives the normal look.
const Palette& mapPalette(int objectId, int state);
inline constexpr int PS_NORMAL = 0;
inline constexpr int PS_ACTIVE = 1;   // normal, in the front window
inline constexpr int PS_INACTIVE = 2; // normal, in a window behind
inline constexpr int PS_CURRENT = 3;
inline constexpr int PS_SELECTED = 4;
inline constexpr int PS_UNAVAILABLE = 5;

} // namespace kit
