#pragma once
// The cells (pixels on graphics) of a one-wide line, the same on every screen.

#include <cstdlib>
#include <utility>

namespace kit {

// Calls visit(x, y) for each cell of the line from (x1, y1) to (x2, y2), both
// ends included, one cell per step of the longer axis (Bresenham). It walks
// from the left end (the upper one of an upright line), so a line covers the
// same cells whichever end it is given from.
template <class Visit> void walkLine(int x1, int y1, int x2, int y2, Visit&& visit) {
    if (x2 < x1 || (x2 == x1 && y2 < y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1, dy = -std::abs(y2 - y1);
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int x = x1, y = y1;;) {
        visit(x, y);
        if (x == x2 && y == y2)
            return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ++x;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace kit
