#pragma once
// The in-memory back-end for tests: a cell grid (text) or an 8-bit
// framebuffer (graphics) that tests read back, with scripted input. Under a
// virtual pc clock waitInput never waits.

#include "kit/display_backend.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kit {

class MemoryBackend : public DisplayBackend {
public:
    static std::unique_ptr<MemoryBackend> text(int columns = 80, int lines = 25);
    static std::unique_ptr<MemoryBackend> graphics(int mode = 4); // 4: 640x480, 3: 640x350

    // The back-end itself.
    bool installed() const override { return installed_; }
    bool isText() const override { return text_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int cellWidth() const override { return text_ ? 1 : 8; }
    int cellHeight() const override { return text_ ? 1 : cellH_; }
    void beginDraw(const Region& clip) override;
    void endDraw() override;
    void show() override;
    void fillRect(const Region& r, const Palette& p) override;
    void line(int x1, int y1, int x2, int y2, std::uint8_t colour) override;
    void border(const Region& r, std::uint8_t colour) override;
    void text(const Region& r, std::string_view text, const Palette& p, bool fill,
              const TextStyle& style) override;
    void bitmap(int x, int y, int width, int height, std::span<const std::uint8_t> pixels,
                const Region& clip) override;
    int textWidth(std::string_view text, int font) const override;
    int textHeight(std::string_view text, int font) const override;
    void setPointer(PointerShape shape) override { pointer = shape; }
    void setCaption(std::string_view latin1) override { caption.assign(latin1); }
    void setCursor(int x, int y, bool visible) override;
    bool pollInput(InputEvent& out) override;
    void waitInput(int timeoutMs, std::span<const int> wakeFds) override;

    // Reading back.
    std::string textLine(int line) const;               // text: the cells' characters (8-bit)
    std::string screenText() const;                     // all lines joined by "\n"
    std::uint8_t attribute(int column, int line) const; // text: colour attribute
    std::uint8_t pixel(int x, int y) const;             // graphics: colour index; text: background
    bool contains(std::string_view s) const;            // in the text grid or the texts drawn
    // Every text drawn since the last clearLog (both kinds of screen).
    struct TextDraw {
        Region region;
        std::string text;
        Palette palette;
        TextStyle style;
    };
    const std::vector<TextDraw>& textLog() const { return log_; }
    // The last drawn text containing s, or null.
    const TextDraw* findText(std::string_view s) const;
    void clearLog() { log_.clear(); }
    int presents = 0; // outermost endDraw count
    int shows = 0;    // frames shown: show() calls that found something drawn since the last
    std::function<void()> onShow; // told of each frame shown
    PointerShape pointer = PointerShape::normal;
    std::string caption;
    int cursorX = -1, cursorY = -1;
    bool cursorVisible = false;
    bool savePng(const std::string& path) const; // true when written

    // Scripted input.
    void pushKey(std::uint16_t rawCode, std::uint16_t modifiers = 0);
    void pushPointer(int x, int y, std::uint8_t buttons);
    void pushResize(int width, int height);
    void pushQuit();
    int waits = 0;      // waitInput calls
    int lastWaitMs = 0; // its timeout
    // Sees each input event as pollInput hands it on (to change the world between
    // two key presses of a nested loop).
    std::function<void(const InputEvent&)> onInput;
    // A screen that could not be set up (installed() false), still drawn on and read.
    void setInstalled(bool on) { installed_ = on; }

private:
    MemoryBackend(bool text, int width, int height, int cellH);
    void put(int x, int y, std::uint8_t value);
    void covered(Region drawn); // drawn over the text cursor: it goes
    bool inClip(int x, int y) const;
    bool text_;
    bool changed_ = false;
    bool installed_ = true;
    int width_, height_, cellH_;
    std::vector<std::uint8_t> pixels_; // graphics: colour; text: character
    std::vector<std::uint8_t> attrs_;  // text: attribute
    std::vector<Region> clips_;
    std::vector<TextDraw> log_;
    std::deque<InputEvent> input_;
};

} // namespace kit
