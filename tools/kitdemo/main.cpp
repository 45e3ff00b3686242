// kitdemo: loads the test window DEMO_WIN from a UI data file and runs the
// kit's event loop on the terminal (--text) or the graphics screen (--mode 4
// for 640 by 480, 3 for 640 by 350). --png saves the graphics screen after
// the window is drawn and exits. Choosing a button or a menu item shows its
// name in the window's status prompt (number 20).
#include "kit/graphics_capture.h"
#include "kit/kit.h"
#include "kit/screen_image.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The argument loop in main fills this, and main checks it before building anything: mode must be
// 3 or 4 even with --text, data must be given, and png cannot go with text. After that the run
// either saves one picture and ends, or stays in the event loop.
struct Options {
    bool text = false;
    int mode = 4;
    std::string png;
    std::string data;
};

// Null means the code is no choice of this demo, and main then passes the event on to the window
// manager. The texts are literals, so the pointers stay valid.
const char* chosenText(int code) {
    switch (code) {
    case 10101:
        return "Open chosen";
    case 10102:
        return "Save chosen";
    case 10103:
        return "About chosen";
    case 10111:
        return "One chosen";
    case 10112:
        return "Two chosen";
    case 10113:
        return "Three chosen";
    default:
        return nullptr;
    }
}

int usage() {
    std::fprintf(stderr, "usage: kitdemo [--text | --mode 3|4] [--png out.png] data-file\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    // An option that lacks its value fails its own test and, as it begins with "-", ends in
    // usage(). So does a second data file, because data is already filled.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--text"))
            o.text = true;
        else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc)
            o.mode = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
            o.png = argv[++i];
        else if (argv[i][0] != '-' && o.data.empty())
            o.data = argv[i];
        else
            return usage();
    }
    if ((o.mode != 3 && o.mode != 4) || o.data.empty())
        return usage();
    if (o.text && !o.png.empty()) {
        std::fprintf(stderr, "kitdemo: --png needs the graphics screen\n");
        return 2;
    }

    kit::PathList path(argv[0]);
    kit::setSearchPath(&path);
    std::unique_ptr<kit::Display> display;
    if (o.text)
        display = std::make_unique<kit::TextDisplay>(-1);
    else
        display = std::make_unique<kit::GraphicsDisplay>(o.mode);
    if (!display->displayInstalled) {
        std::fprintf(stderr, "kitdemo: the %s screen could not be set up\n",
                     o.text ? "terminal" : "graphics");
        return 1;
    }
    kit::UI_STORAGE storage(o.data.c_str());
    // The display is destroyed before the message is printed, so the text does not go out while
    // the screen is still held.
    if (storage.storageError) {
        display.reset();
        std::fprintf(stderr, "kitdemo: %s\n", storage.errorText().c_str());
        return 1;
    }
    kit::setDefaultStorage(&storage);

    kit::EventManager events(display.get(), 100);
    events.addDevice(new kit::KeyboardDevice());
    events.addDevice(new kit::MouseDevice());
    events.addDevice(new kit::CursorDevice());
    kit::WindowManager windows(display.get(), &events);

    auto* window = new kit::UIW_WINDOW("DEMO_WIN");
    // The window manager does not have the window yet, so it is deleted here. The message is
    // copied first because it is needed after the window is gone.
    if (!window->loadError().empty()) {
        std::string message = window->loadError();
        delete window;
        kit::setDefaultStorage(nullptr);
        display.reset();
        std::fprintf(stderr, "kitdemo: %s\n", message.c_str());
        return 1;
    }
    // Code page 437 text set by the program, as a setup title is: 0xEA is
    // omega and 0xE6 micro there.
    if (auto* cp437 = static_cast<kit::UI_WINDOW_OBJECT*>(
            window->handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, 16)))
        cp437->handleRequest(kit::REQ_SET_TEXT, const_cast<char*>("Range 10 \xEA\nTime 1 \xE6s"));
    windows.addWindow(window);
    windows.mainScreenId = window->screenId;

    // If the capture fails, && skips the file write, so both failures end in the same message.
    if (!o.png.empty()) {
        std::vector<std::uint32_t> rgb;
        int w = 0, h = 0;
        bool saved = kit::captureGraphicsScreen(rgb, w, h) && kit::writePng(o.png, rgb, w, h);
        kit::setDefaultStorage(nullptr);
        if (!saved) {
            std::fprintf(stderr, "kitdemo: cannot write %s\n", o.png.c_str());
            return 1;
        }
        return 0;
    }

    for (;;) {
        kit::KitEvent event;
        events.getEvent(event, kit::Q_WAIT);
        // A chosen code stops here and does not reach the window manager: 10102, for example, puts
        // "Save chosen" in field 20. The window may have been closed by an earlier event, so
        // contains() is asked before the pointer is used.
        if (const char* chosen = chosenText(event.type)) {
            if (windows.contains(window))
                if (auto* status = static_cast<kit::UI_WINDOW_OBJECT*>(
                        window->handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, 20)))
                    status->handleRequest(kit::REQ_SET_TEXT, const_cast<char*>(chosen));
            continue;
        }
        int ccode = windows.handleEvent(event);
        if (ccode == kit::EV_EXIT || ccode == kit::EV_NO_WINDOW)
            break;
    }
    // The storage is a local of main, so the default pointer to it is cleared before it is
    // destroyed.
    kit::setDefaultStorage(nullptr);
    return 0;
}
