#pragma once
// What the terminal and the graphics screens share: the clip stack of
// beginDraw/endDraw (the outermost endDraw shows the frame, and so does any
// drawing outside them), the text cursor and the input read ahead.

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
        if (clips_.empty())
            present();
    }

    void setCursor(int x, int y, bool visible) override {
        cursorX_ = x;
        cursorY_ = y;
        cursorVisible_ = visible;
        if (clips_.empty())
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

    virtual void present() = 0;   // shows the frame
    virtual void readInput() = 0; // moves what the device has ready to queue_

    void afterOp() {
        if (clips_.empty())
            present(); // drawing outside begin/end shows at once
    }

    Region clip_;
    std::vector<Region> clips_;
    int cursorX_ = 0, cursorY_ = 0;
    bool cursorVisible_ = false;
    std::deque<InputEvent> queue_;
};

} // namespace kit
