// picture_watch WINDOW_ID: reads an X window back every 2 ms until it shows the
// simulator's test picture (a one-dot black frame of 240 by 200 on white), then
// prints the wall-clock time it was first seen (seconds since the epoch) and ends.
// Ends with 1 after 60 s without it. Used by screens.sh to time Get picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The frame of the picture: a row of 240 black dots with white inside below it,
// and the bottom row and both sides black.
bool showsPicture(XImage* im) {
    const int w = im->width, h = im->height;
    std::vector<unsigned char> black(static_cast<std::size_t>(w) * h), white(black.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(im, x, y) & 0xFFFFFF;
            black[static_cast<std::size_t>(y) * w + x] = p == 0;
            white[static_cast<std::size_t>(y) * w + x] = p == 0xFFFFFF;
        }
    auto b = [&](int x, int y) { return black[static_cast<std::size_t>(y) * w + x] != 0; };
    for (int y = 0; y + 199 < h; ++y)
        for (int x = 0; x + 239 < w; ++x) {
            if (!b(x, y) || !b(x + 239, y) || !b(x, y + 199) || !b(x + 239, y + 199) ||
                !white[static_cast<std::size_t>(y + 1) * w + x + 1])
                continue;
            bool frame = true;
            for (int i = 0; frame && i < 240; ++i)
                frame = b(x + i, y) && b(x + i, y + 199);
            for (int j = 0; frame && j < 200; ++j)
                frame = b(x, y + j) && b(x + 239, y + j);
            if (frame)
                return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_watch WINDOW_ID\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "picture_watch: no X display\n");
        return 2;
    }
    Window win = std::strtoul(argv[1], nullptr, 0);
    const double until = wallSeconds() + 60;
    while (wallSeconds() < until) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, win, &a))
            return 2;
        XImage* im = XGetImage(dpy, win, 0, 0, static_cast<unsigned>(a.width),
                               static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        double at = wallSeconds();
        if (im) {
            bool found = showsPicture(im);
            XDestroyImage(im);
            if (found) {
                std::printf("%.3f\n", at);
                XCloseDisplay(dpy);
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(dpy);
    return 1;
}
