/*
 * Answers questions of size from the numbers given to the constructor, so a caller can go on
 * measuring and laying out with no device behind it. The object keeps no other state and nothing
 * changes after construction, so no order of calls is required. Waiting is the one operation that
 * still has an effect.
 */
#pragma once
// A back-end for a screen that could not be set up: installed() is false,
// drawing does nothing and waitInput only watches the wake-up descriptors.

#include "kit/display_backend.h"

namespace kit {

class AbsentBackend : public DisplayBackend {
public:
    AbsentBackend(bool text, int width, int height, int cellWidth, int cellHeight)
        : text_(text), width_(width), height_(height), cellWidth_(cellWidth),
          cellHeight_(cellHeight) {}

    bool installed() const override { return false; }
    bool isText() const override { return text_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int cellWidth() const override { return cellWidth_; }
    int cellHeight() const override { return cellHeight_; }
    void beginDraw(const Region&) override {}
    void endDraw() override {}
    void show() override {}
    void fillRect(const Region&, const Palette&) override {}
    void line(int, int, int, int, std::uint8_t) override {}
    void border(const Region&, std::uint8_t) override {}
    void text(const Region&, std::string_view, const Palette&, bool, const TextStyle&) override {}
    void bitmap(int, int, int, int, std::span<const std::uint8_t>, const Region&) override {}
    // Every byte counts as one cell whatever the font, so with 8-pixel cells four bytes measure 4
    // * 8 = 32.
    int textWidth(std::string_view text, int) const override {
        return static_cast<int>(text.size()) * cellWidth_;
    }
    int textHeight(std::string_view, int) const override { return cellHeight_; }
    void setPointer(PointerShape) override {}
    void setCaption(std::string_view) override {}
    void setCursor(int, int, bool) override {}
    // Leaves the caller's event as it was; false means there is nothing to read.
    bool pollInput(InputEvent&) override { return false; }
    void waitInput(int timeoutMs, std::span<const int> wakeFds) override;

private:
    bool text_;
    int width_, height_, cellWidth_, cellHeight_;
};

} // namespace kit
