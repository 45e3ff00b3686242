#pragma once
// What the terminal and the graphics screens share: the clip stack of
// beginDraw/endDraw, the text cursor, the input read ahead, and showing.
// Drawing only marks the frame changed; show() presents it once, so a pass of
// the event loop that draws a dozen times still shows one frame.

#include "kit/display_backend.h"

#include <deque>
#include <vector>

namespace kit {

class ScreenBackend : public DisplayBackend {
public:
    void beginDraw(const Region& clip) override {
        clips_.push_back(clip_);
        clip_ = clip_.intersect(clip);
    }

    void endDraw() override {
        if (clips_.empty())
            return;
        clip_ = clips_.back();
        clips_.pop_back();
    }

    void setCursor(int x, int y, bool visible) override {
        if (x == cursorX_ && y == cursorY_ && visible == cursorVisible_)
            return;
        cursorMoved(); // where it was
        cursorX_ = x;
        cursorY_ = y;
        cursorVisible_ = visible;
        cursorMoved(); // where it is
        changed_ = true;
    }

    void show() override {
        if (!changed_)
            return;
        changed_ = false;
        present();
    }

    bool pollInput(InputEvent& out) override {
        if (queue_.empty())
            readInput();
        if (queue_.empty())
            return false;
        out = queue_.front();
        queue_.pop_front();
        return true;
    }

protected:
    explicit ScreenBackend(const Region& clip) : clip_(clip) {}

    virtual void present() = 0;   // shows what changed
    virtual void readInput() = 0; // moves what the device has ready to queue_
    // The cell or pixels of the text cursor are to be shown again.
    virtual void cursorMoved() {}
    // Where the text cursor stands: its cell.
    virtual Region cursorArea() const { return {cursorX_, cursorY_, cursorX_, cursorY_}; }

    // Every drawing operation tells the area it may have changed (already
    // clipped). What is drawn over the text cursor takes it away: it stays
    // only where its field draws it again.
    void touched(const Region& area) {
        if (area.empty())
            return;
        changed_ = true;
        damage(area);
        if (cursorVisible_ && !area.intersect(cursorArea()).empty()) {
            cursorMoved();
            cursorVisible_ = false;
        }
    }
    virtual void damage(const Region&) {}

    Region clip_;
    std::vector<Region> clips_;
    int cursorX_ = 0, cursorY_ = 0;
    bool cursorVisible_ = false;
    bool changed_ = false;
    std::deque<InputEvent> queue_;
};

} // namespace kit
