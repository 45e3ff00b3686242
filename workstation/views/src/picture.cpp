// The picture object: getting the stream from the meter, decoding its raster
// rows and drawing the bitmap.
#include "views/picture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/data_file.h"
#include "kit/display.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/painter.h"
#include "kit/window.h"
#include "views/message_window.h"

using namespace kit;

namespace {

// The picture is expanded ten rows at a time, so a buffer holds PICTURE_WIDTH * 10 bytes instead
// of the whole image. PICTURE_HEIGHT must be a multiple of ten, because the division would drop
// the rows left over.
constexpr int BAND_ROWS = 10;
constexpr int BANDS = PICTURE_HEIGHT / BAND_ROWS;
constexpr std::uint8_t DOT_COLOUR = BLACK;
constexpr std::uint8_t PAPER_COLOUR = WHITE;

// The constructor divides by this, so a missing display or a zero width gives 1.
int cellWidthNow() {
    const Display* d = kit::display();
    return d != nullptr && d->cellWidth > 0 ? d->cellWidth : 1;
}
int cellHeightNow() {
    const Display* d = kit::display();
    return d != nullptr && d->cellHeight > 0 ? d->cellHeight : 1;
}

void setPointer(int state) {
    if (EventManager* em = kit::eventManager()) {
        em->setDeviceState(DEVICE_MOUSE, state);
    }
}

} // namespace

PictureObject::PictureObject()
    : UI_WINDOW_OBJECT(28, 3, PICTURE_WIDTH / cellWidthNow(), PICTURE_HEIGHT / cellHeightNow(),
                       WOF_BORDER | WOF_VIEW_ONLY, 0) {
    // Exactly the picture's size, whatever the cell size: a cell-rounded region
    // would clip the last rows on a 350-line screen.
    relative.right = relative.left + PICTURE_WIDTH - 1;
    // Both edges belong to the region, so the last row is top + height - 1.
    relative.bottom = relative.top + PICTURE_HEIGHT - 1;
    std::memset(stream, 0, PICTURE_STREAM_SIZE);
    // Zero bits are drawn in the paper colour, so a picture not yet decoded appears blank.
    std::memset(bitmap, 0, PICTURE_BITMAP_SIZE);
    woStatus |= WOS_OWNERDRAW;
    classID = PICTURE_OBJECT_ID;
    stringID = "ID_PICTURE_OBJECT";
    // Owned by the object and deleted in the destructor.
    header = new SectionHeader;
}

PictureObject::~PictureObject() {
    delete header;
}

// Drawing reads only the bitmap, and loading fills only the stream, so this has to run after a
// load before the new picture can appear.
int PictureObject::decodePicture() {
    return decodeRasterRows(stream, PICTURE_STREAM_SIZE, bitmap, PICTURE_BITMAP_SIZE);
}

int PictureObject::handleEvent(const KitEvent& event) {
    // The display events draw the picture through the base's call of draw, once.
    return UI_WINDOW_OBJECT::handleEvent(event);
}

int PictureObject::draw(const KitEvent& event, int) {
    // An event without a region draws the whole object.
    drawPicture(event.region.empty() ? screen : event.region);
    return 1;
}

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
    // Holds eight pixel bytes for each possible bitmap byte, the highest bit leftmost: 0x80
    // becomes one dot followed by seven paper pixels. Each byte is then expanded by one copy
    // instead of eight tests.
    auto table = std::make_unique<std::uint8_t[]>(256 * 8);
    for (int v = 0; v < 256; ++v) {
        for (int bit = 0; bit < 8; ++bit) {
            table[static_cast<std::size_t>(v * 8 + bit)] =
                (v & (0x80 >> bit)) != 0 ? DOT_COLOUR : PAPER_COLOUR;
        }
    }
    for (int b = 0; b < BANDS; ++b) {
        auto band = std::make_unique<std::uint8_t[]>(PICTURE_WIDTH * BAND_ROWS);
        // Band 3 starts at row 30, which is 30 * PICTURE_ROW_BYTES into the bitmap.
        const std::uint8_t* from = bitmap + b * BAND_ROWS * PICTURE_ROW_BYTES;
        // Each source byte fills eight pixels, so the band is filled exactly when
        // PICTURE_ROW_BYTES * 8 equals PICTURE_WIDTH.
        for (int i = 0; i < BAND_ROWS * PICTURE_ROW_BYTES; ++i) {
            std::memcpy(&band[static_cast<std::size_t>(i * 8)], &table[from[i] * 8u], 8);
        }
        // The band is passed at full size and placed from the object's own corner; area does the
        // clipping, so a partial redraw stays aligned.
        paint.bitmap(screen.left, screen.top + BAND_ROWS * b, PICTURE_WIDTH, BAND_ROWS,
                     {band.get(), static_cast<std::size_t>(PICTURE_WIDTH * BAND_ROWS)}, area);
    }
}

std::int16_t PictureObject::loadPictureFile(int handle) {
    if (header == nullptr) {
        header = new SectionHeader;
    }
    // A file that ends early leaves the rest of the stream as the object cleared it.
    return loadPictureStream(*header, handle, stream);
}

std::int16_t PictureObject::savePictureFile(int handle) {
    if (header == nullptr) {
        header = new SectionHeader;
    }
    return savePictureStream(*header, handle, stream);
}

// Works from the stream, so it does not need decodePicture to have run; saving and printing do the
// same.
std::int16_t PictureObject::exportPcx(const char* path) {
    return exportPcxImage(path, stream);
}

void PictureObject::printPicture(int printer) {
    if (!picturePrinterReady(printer)) {
        showErrorMessage(MSG_PRINTER_ERROR);
        return;
    }
    // The wait pointer covers only the printing and is put back before the result is tested, so an
    // error window appears with the normal pointer.
    setPointer(MOUSE_WAIT);
    std::int16_t r = printPictureStream(printer, stream);
    setPointer(MOUSE_NORMAL);
    if (r != 0) {
        showErrorMessage(r);
    }
}
