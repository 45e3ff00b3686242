#pragma once
// The seam between the kit and a screen. Three back-ends implement it: the
// terminal (ncursesw), the graphics window (SDL2 + SDL2_ttf) and an in-memory
// one for tests. The kit's GraphicsDisplay and TextDisplay sit on top of it.
//
// Coordinates are inclusive. On a graphics back-end they are pixels of the
// logical 640 by 480 (or 640 by 350) screen; on a text back-end they are
// character cells (column, line), so cellWidth() and cellHeight() are 1 there.
// Texts are 8-bit: ISO 8859-1 unless the style says code page 437.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace kit {

struct Region {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool empty() const { return right < left || bottom < top; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    Region intersect(const Region& o) const {
        return {left > o.left ? left : o.left, top > o.top ? top : o.top,
                right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
    }
    bool operator==(const Region&) const = default;
};

// The 16 colours of the PC palette.
enum Colour : std::uint8_t {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

// A palette record, fields in the kit's order. Text back-ends use
// colorAttrib (foreground in the low nibble, background in the high one);
// graphics back-ends use colorForeground/colorBackground.
struct Palette {
    std::uint8_t fillCharacter = ' ';
    std::uint8_t colorAttrib = 0x70;
    std::uint8_t monoAttrib = 0x70;
    std::uint8_t fillPattern = 1;
    std::uint8_t colorForeground = BLACK;
    std::uint8_t colorBackground = LIGHTGRAY;
    std::uint8_t bwForeground = BLACK;
    std::uint8_t bwBackground = WHITE;
    std::uint8_t grayForeground = BLACK;
    std::uint8_t grayBackground = WHITE;
};

enum class Charset { latin1, cp437 };
enum class HAlign { left, center, right };

struct TextStyle {
    int font = 0;                  // the kit's font index: 0 normal, 1 small titles, 3; 5 fixed
    Charset charset = Charset::latin1;
    HAlign align = HAlign::left;   // vertical placement is always centred in the region
    bool hotKeys = false;          // "&x" underlines x, "&&" draws one "&"
    bool unavailable = false;      // drawn in the greyed look of a non-selectable item
};

enum class PointerShape { normal, wait };

// Modifier bits of a key or pointer event.
enum Modifier : std::uint16_t {
    MOD_SHIFT = 0x0003,
    MOD_CTRL = 0x0004,
    MOD_ALT = 0x0008,
};

// Raw input as a back-end delivers it.
struct InputEvent {
    enum class Kind { none, key, pointer, resize, quit };
    Kind kind = Kind::none;
    std::uint16_t rawCode = 0;    // key: BIOS code, scan code << 8 | ASCII (ESC 0x011B, ENTER 0x1C0D)
    std::uint16_t modifiers = 0;  // Modifier bits
    int x = 0;                    // pointer position (pixels, or cells on text)
    int y = 0;
    std::uint8_t buttons = 0;     // pointer: bit 0 left, bit 1 right, bit 2 middle
};

// What the kit draws on: the screen's sizes and the drawing operations.
class DisplayOutput {
public:
    virtual ~DisplayOutput() = default;

    virtual bool installed() const = 0;  // false when the screen could not be set up
    virtual bool isText() const = 0;
    virtual int width() const = 0;       // pixels, or columns on text
    virtual int height() const = 0;      // pixels, or lines on text
    virtual int cellWidth() const = 0;   // pixels per character cell (1 on text)
    virtual int cellHeight() const = 0;

    // Drawing happens between beginDraw and endDraw; everything is clipped to
    // the region given to beginDraw. Drawing only changes the frame: it is
    // shown by show().
    virtual void beginDraw(const Region& clip) = 0;
    virtual void endDraw() = 0;
    // Shows what changed since the last show (the frame, the text cursor); does
    // nothing when nothing did. Called before the program polls or waits for input,
    // so one pass of an event loop shows at most one frame.
    virtual void show() = 0;

    virtual void fillRect(const Region& r, const Palette& p) = 0;
    virtual void line(int x1, int y1, int x2, int y2, std::uint8_t colour) = 0; // one pixel (cell) wide
    virtual void border(const Region& r, std::uint8_t colour) = 0;              // one-pixel outline; a box on text
    // Text left/centre/right aligned and vertically centred in r; fill paints r first.
    virtual void text(const Region& r, std::string_view text, const Palette& p, bool fill,
                      const TextStyle& style) = 0;
    // An 8-bit colour bitmap (one colour index per pixel, row by row) at (x, y), clipped to clip.
    virtual void bitmap(int x, int y, int width, int height, std::span<const std::uint8_t> pixels,
                        const Region& clip) = 0;
    virtual int textWidth(std::string_view text, int font) const = 0;
    virtual int textHeight(std::string_view text, int font) const = 0;

    virtual void setPointer(PointerShape shape) = 0;
    virtual void setCaption(std::string_view latin1) = 0;
    virtual void setCursor(int x, int y, bool visible) = 0; // the text cursor of a string field
};

// Where the kit's input comes from: keys, the pointer, resizes and the end of
// the screen. The event manager takes its raw input only from here.
class InputSource {
public:
    virtual ~InputSource() = default;

    // pollInput takes one queued event (false when none). waitInput sleeps
    // until input is ready, one of wakeFds is readable, or timeoutMs passes
    // (-1: no bound); it returns at once if input is already queued.
    virtual bool pollInput(InputEvent& out) = 0;
    virtual void waitInput(int timeoutMs, std::span<const int> wakeFds) = 0;
};

// A screen: what is drawn on it and the input that comes from it (a terminal's
// keys, a window's events), which share one device.
class DisplayBackend : public DisplayOutput, public InputSource {};

// Back-end factories, chosen in one place by GraphicsDisplay / TextDisplay.
// makeGraphicsBackend(4) is 640 by 480, (3) 640 by 350; when no window can
// be opened it returns a back-end whose installed() is false.
std::unique_ptr<DisplayBackend> makeGraphicsBackend(int mode);
std::unique_ptr<DisplayBackend> makeTerminalBackend();

} // namespace kit
