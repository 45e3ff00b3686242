// The picture object: getting the stream from the meter, decoding its raster
// rows and drawing the bitmap.
#include "data/picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/data_file.h"
#include "kit/display.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/painter.h"
#include "kit/window.h"
#include "link/meter_link.h"

using namespace kit;

std::uint8_t PictureStream[PICTURE_STREAM_SIZE];
std::uint8_t PictureBitmap[PICTURE_BITMAP_SIZE];

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr int BAND_ROWS = 10;
constexpr int BANDS = PICTURE_HEIGHT / BAND_ROWS;
constexpr std::uint8_t DOT_COLOUR = BLACK;
constexpr std::uint8_t PAPER_COLOUR = WHITE;

// Falls back to 1 without a display or a usable cell size, because the constructor divides by the
// result.
int cellWidthNow() {
    const Display* d = kit::display();
    return d != nullptr && d->cellWidth > 0 ? d->cellWidth : 1;
}
int cellHeightNow() {
    const Display* d = kit::display();
    return d != nullptr && d->cellHeight > 0 ? d->cellHeight : 1;
}

// Does nothing when there is no event manager.
void setPointer(int state) {
    if (EventManager* em = kit::eventManager()) {
        em->setDeviceState(DEVICE_MOUSE, state);
    }
}

} // namespace

// Scans for ESC and tells by the next two bytes whether a dot row follows. The meter's row "*b30W"
// gives a count of 30, so 200 rows fill the 6000 bytes of the bitmap exactly. Truncated input ends
// the scan and keeps the rows decoded so far.
int decodeRasterRows(const std::uint8_t* s, std::size_t n, std::uint8_t* bitmap,
                     std::size_t bitmapSize) {
    int result = 0;
    std::size_t pos = 0;
    std::size_t written = 0;
    while (pos < n) {
        while (pos < n && s[pos] != ESC) {
            ++pos;
        }
        if (pos >= n) {
            break;
        }
        ++pos; // the ESC
        if (n - pos < 2) {
            break;
        }
        bool row = s[pos] == '*' && s[pos + 1] == 'b';
        pos += 2;
        if (!row) {
            continue; // another printer sequence
        }
        char digits[6] = {};
        std::size_t k = 0;
        // At most five characters are taken, so the zeroed sixth byte always ends the string for
        // strtol.
        while (k < 5 && pos < n && s[pos] != 'W') {
            digits[k++] = static_cast<char>(s[pos++]);
        }
        if (pos >= n) {
            break;
        }
        ++pos; // the "W"
        long count = std::strtol(digits, nullptr, 10);
        // A count of zero or less takes nothing, and a count beyond the end of the stream is cut
        // to the bytes left.
        std::size_t take = count > 0 ? std::min(static_cast<std::size_t>(count), n - pos) : 0;
        // A stream that announces more than the bitmap holds: the excess is passed over.
        std::size_t room = bitmapSize - written;
        std::memcpy(bitmap + written, s + pos, std::min(take, room));
        written += std::min(take, room);
        // Skips the data by its count, including what did not fit the bitmap, so a dot byte equal
        // to 0x1B is not mistaken for the start of a sequence.
        pos += take;
        result = 1;
    }
    return result;
}

PictureObject::PictureObject()
    : UI_WINDOW_OBJECT(28, 3, PICTURE_WIDTH / cellWidthNow(), PICTURE_HEIGHT / cellHeightNow(),
                       WOF_BORDER | WOF_VIEW_ONLY, 0) {
    // Exactly the picture's size, whatever the cell size: a cell-rounded region
    // would clip the last rows on a 350-line screen.
    relative.right = relative.left + PICTURE_WIDTH - 1;
    relative.bottom = relative.top + PICTURE_HEIGHT - 1;
    // The buffers are shared, so constructing an object also blanks the picture of any other that
    // exists.
    std::memset(stream, 0, PICTURE_STREAM_SIZE);
    std::memset(bitmap, 0, PICTURE_BITMAP_SIZE);
    woStatus |= WOS_OWNERDRAW;
    classID = PICTURE_OBJECT_ID;
    stringID = "ID_PICTURE_OBJECT";
    header = new SectionHeader;
}

PictureObject::~PictureObject() {
    delete header;
}

std::int16_t PictureObject::getPicture() {
    setPointer(MOUSE_WAIT);
    std::int16_t r = sendCommand("QP 2", LINK_MODE_BINARY, stream,
                                 static_cast<std::int16_t>(PICTURE_STREAM_SIZE));
    // Runs whatever the link code is, so a failed transfer does not leave the hourglass up.
    setPointer(MOUSE_NORMAL);
    return r;
}

int PictureObject::decodePicture() {
    return decodeRasterRows(stream, PICTURE_STREAM_SIZE, bitmap, PICTURE_BITMAP_SIZE);
}

int PictureObject::handleEvent(const KitEvent& event) {
    // The display events draw the picture through the base's call of draw, once.
    return UI_WINDOW_OBJECT::handleEvent(event);
}

// An event without a region redraws the whole object.
int PictureObject::draw(const KitEvent& event, int) {
    drawPicture(event.region.empty() ? screen : event.region);
    return 1;
}

// Expands the bitmap to one colour byte per pixel and paints it band by band, so only 2400 pixel
// bytes are held at a time. Nothing is drawn on a text display.
void PictureObject::drawPicture(const Region& clip) {
    const Display* display = kit::display();
    if (display == nullptr || display->displayIsText) {
        return;
    }
    Region area = clip.intersect(screen);
    if (const auto* window = dynamic_cast<const UIW_WINDOW*>(parent)) {
        area = area.intersect(window->clientRegion()); // never over the window's frame
    }
    Painter paint(*this, area);
    if (!paint) {
        return;
    }
    // Eight pixel colours for each possible bitmap byte, leftmost dot first: 0xA0 gives dot,
    // paper, dot and five times paper.
    auto table = std::make_unique<std::uint8_t[]>(256 * 8);
    for (int v = 0; v < 256; ++v) {
        for (int bit = 0; bit < 8; ++bit) {
            table[static_cast<std::size_t>(v * 8 + bit)] =
                (v & (0x80 >> bit)) != 0 ? DOT_COLOUR : PAPER_COLOUR;
        }
    }
    for (int b = 0; b < BANDS; ++b) {
        auto band = std::make_unique<std::uint8_t[]>(PICTURE_WIDTH * BAND_ROWS);
        // Band 3 starts at byte 3 * 10 * 30 = 900 of the bitmap and is painted 30 rows below the
        // object's top.
        const std::uint8_t* from = bitmap + b * BAND_ROWS * PICTURE_ROW_BYTES;
        for (int i = 0; i < BAND_ROWS * PICTURE_ROW_BYTES; ++i) {
            // Each bitmap byte selects its eight table entries, which fill the next eight pixels
            // of the band.
            std::memcpy(&band[static_cast<std::size_t>(i * 8)], &table[from[i] * 8u], 8);
        }
        paint.bitmap(screen.left, screen.top + BAND_ROWS * b, PICTURE_WIDTH, BAND_ROWS,
                     {band.get(), static_cast<std::size_t>(PICTURE_WIDTH * BAND_ROWS)}, area);
    }
}
