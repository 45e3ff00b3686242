#include "kit/help.h"
#include "internal.h"
#include "kit/controls.h"
#include "kit/event_manager.h"
#include "kit/storage.h"
#include "kit/window_manager.h"
#include "pc/clock.h"
#include "pc/ports.h"

#include <cstdio>

namespace kit {

namespace {
// A window of a title, a scrolling text and an OK button; Enter and ESC close it
// too (OK is its only button, so Enter means it wherever the focus is). With
// withScrollBar (the help), a scroll bar beside the text shows and moves what
// part of the text is shown, and the arrows, the page keys, Home and End scroll
// the text wherever the focus is.
class MessageBox : public UIW_WINDOW {
public:
    MessageBox(const std::string& title, const std::string& text, int width, int height,
               bool withScrollBar = false)
        : UIW_WINDOW(0, 0, width, height) {
        addObject(new UIW_BORDER());
        addObject(new UIW_TITLE(title.c_str()));
        addObject(new UIW_SYSTEM_BUTTON());
        int inner = width - 4;
        int rows = height - 5;
        // The bar's thickness in cells: one on text, 16 pixels on graphics.
        int barCells = !withScrollBar       ? 0
                       : detail::textMode() ? 1
                                            : (16 + detail::cellW() - 1) / detail::cellW();
        // On text a column of its own keeps the text off the bar.
        int gap = withScrollBar && detail::textMode() ? 1 : 0;
        body_ = new UIW_TEXT(1, 0, inner - barCells - gap, rows, text.c_str(), 0, TXF_READ_ONLY);
        addObject(body_);
        if (withScrollBar) {
            bar_ = new UIW_SCROLL_BAR(1 + inner - barCells, 0, barCells, rows, SBF_VERTICAL,
                                      WOF_NO_FLAGS);
            addObject(bar_);
        }
        addObject(new UIW_BUTTON((width - 10) / 2, height - 4, 8, "OK", BTF_NO_FLAGS, WOF_NO_FLAGS,
                                 nullptr, EV_CLOSE));
        setCurrent(body_);
    }
    int handleEvent(const KitEvent& event) override {
        if (event.type == DEVICE_KEYBOARD &&
            (event.rawCode == key::ESC || event.rawCode == key::ENTER)) {
            detail::queue(EV_CLOSE);
            return EV_CLOSE;
        }
        int code = logicalEvent(event);
        if (code == EV_HELP)
            return EV_HELP; // already the help
        if (!bar_)
            return UIW_WINDOW::handleEvent(event);
        int r;
        switch (code) {
        case EV_UP:
        case EV_DOWN:
        case EV_PAGE_UP:
        case EV_PAGE_DOWN:
        case EV_TOP:
        case EV_BOTTOM:
        case EV_SCROLL: // from the bar
            body_->handleEvent(event);
            r = code; // at either end the key does nothing else
            break;
        default:
            r = UIW_WINDOW::handleEvent(event);
            break;
        }
        if (code == EV_CREATE || code == EV_SIZE)
            showPlaceInBar(); // drawn with the window
        else if (body_->topLine != shownTop_) {
            showPlaceInBar();
            bar_->redisplay();
        }
        return r;
    }

private:
    // The bar's range is the first lines the text can show; the thumb stands at the one it shows.
    void showPlaceInBar() {
        shownTop_ = body_->topLine;
        KitEvent range(EV_SCROLL_RANGE);
        range.scroll = ScrollInfo{body_->topLine, 0, body_->lastTopLine(), body_->rowsShown(), 1};
        bar_->handleEvent(range);
    }
    UIW_TEXT* body_ = nullptr;
    UIW_SCROLL_BAR* bar_ = nullptr;
    int shownTop_ = -1;
};

UI_STORAGE* storageNamed(const std::string& file) {
    if (defaultStorage() && (file.empty() || detail::sameFile(defaultStorage()->fileName(), file)))
        return defaultStorage();
    return file.empty() ? nullptr : detail::storageForFile(file);
}

std::string formatOne(const char* format, const char* argument) {
    std::string out;
    bool used = false;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && !used) {
            out += argument ? argument : "";
            used = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
} // namespace

void detail::showHelp(int context) {
    if (UI_HELP_SYSTEM* help = helpSystem())
        help->showHelpContext(windowManager(), context);
}

UI_HELP_SYSTEM::UI_HELP_SYSTEM(const char* fileName, WindowManager*, int context)
    : defaultContext(context), fileName_(fileName ? fileName : "") {
    if (!helpSystem())
        setHelpSystem(this);
}

UI_HELP_SYSTEM::~UI_HELP_SYSTEM() {
    if (helpSystem() == this)
        setHelpSystem(nullptr);
}

void UI_HELP_SYSTEM::showHelpContext(WindowManager* wm, int context) {
    if (!wm)
        wm = windowManager();
    if (!wm)
        return;
    std::string title = "Help", text = "No help is available for this topic.";
    if (UI_STORAGE* s = storageNamed(fileName_))
        if (!s->helpText(context, title, text))
            s->helpText(defaultContext, title, text);
    int w = 60, h = 16;
    if (display() && display()->displayIsText) {
        w = std::min(w, display()->displayWidth);
        h = std::min(h, display()->displayHeight);
    }
    auto* box = new MessageBox(title, text, w, h, true);
    box->helpContext = context;
    wm->centerWindow(box);
    wm->addWindow(box);
}

UI_ERROR_SYSTEM::~UI_ERROR_SYSTEM() {
    if (errorSystem() == this)
        setErrorSystem(nullptr);
}

int UI_ERROR_SYSTEM::reportError(WindowManager* wm, int, const char* format, const char* argument) {
    std::string message = formatOne(format, argument);
    if (!wm)
        wm = windowManager();
    EventManager* em = eventManager();
    if (!wm || !em) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 0;
    }
    kitBeep();
    int width = 70;
    if (display() && display()->displayIsText)
        width = std::min(width, display()->displayWidth);
    auto* box = new MessageBox("Error", message, width, 9);
    box->woAdvancedFlags |= WOAF_MODAL;
    std::uint64_t serial = box->serial;
    wm->centerWindow(box);
    wm->addWindow(box);
    wm->serveModal(box, serial);
    if (wm->contains(box, serial)) {
        wm->removeWindow(box);
        delete box;
    }
    return 0;
}

void kitBeep() {
    constexpr int hz = 200, ms = 100;
    const int divisor = 1193180 / hz;
    pc::outp(0x43, 0xB6);
    pc::outp(0x42, divisor & 0xFF);
    pc::outp(0x42, (divisor >> 8) & 0xFF);
    int old = pc::inp(0x61);
    pc::outp(0x61, old | 0x03);
    pc::Clock& clock = pc::runtimeClock();
    clock.sleepUntil(clock.nowMs() + ms);
    pc::outp(0x61, old);
}

} // namespace kit
