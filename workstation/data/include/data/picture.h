#pragma once
// A picture of the meter's display: the meter's raster printer stream as it came
// ("QP 2", 7215 bytes), the 240 by 200 one-bit bitmap decoded from it, and the
// window object that shows the bitmap. The stream is what .47s files hold, what
// the PCX export reads and what goes to the printer.
//
// Stream layout as the meter sends it: 11 bytes of printer set-up, 200 dot rows of
// ESC "*b30W" and 30 data bytes, 4 closing bytes. Bitmap: 200 rows of 30 bytes from
// the top, most significant bit leftmost, 1 = dot (black).

#include <cstddef>
#include <cstdint>

#include "kit/window_object.h"

struct SectionHeader;

inline constexpr std::size_t PICTURE_STREAM_SIZE = 7215;
inline constexpr std::size_t PICTURE_BITMAP_SIZE = 6000;
inline constexpr int PICTURE_WIDTH = 240;  // dots
inline constexpr int PICTURE_HEIGHT = 200; // dots
inline constexpr int PICTURE_ROW_BYTES = 30;
inline constexpr int PICTURE_OBJECT_ID = 4005;

// The program's one stream and one bitmap, shared by every picture object.
extern std::uint8_t PictureStream[PICTURE_STREAM_SIZE];
extern std::uint8_t PictureBitmap[PICTURE_BITMAP_SIZE];

// Appends the data of every ESC "*b<count>W" row of stream to bitmap (other
// escape sequences are passed over; a row's count only says how many bytes to
// take). Writes no byte beyond bitmapSize. 1 when at least one row was found, else 0.
int decodeRasterRows(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* bitmap,
                     std::size_t bitmapSize);

class PictureObject : public kit::UI_WINDOW_OBJECT {
public:
    // At cell 28, 3 of its window, exactly 240 by 200 pixels; clears the stream and
    // the bitmap, so a failed acquisition never shows an older picture.
    PictureObject();
    ~PictureObject() override;

    int handleEvent(const kit::KitEvent& event) override;
    int draw(const kit::KitEvent& event, int ccode) override; // drawPicture; returns 1

    // "QP 2" into the stream with the hourglass up: the link code (0: all 7215 bytes came).
    std::int16_t getPicture();
    // The stream into the bitmap: 1 when at least one dot row was found, else 0.
    int decodePicture();
    // Draws the bitmap at the object's screen position in 20 bands of 10 rows,
    // black dots on white, within clip.
    void drawPicture(const kit::Region& clip);

    // .47s files; handle open and positioned after the identity block.
    // Load: 0; -996 when the section header or the stream cannot be read (handle
    // closed); -988 wrong kind, -978 wrong version or revision, -975 length not 7215
    // (handle still open). A file that ends early leaves the rest of the stream zero.
    std::int16_t loadPictureFile(int handle);
    // Save: the section header (kind 1, version 1, length 7215, no extra part) and the
    // stream: 0, or -995 with the handle closed.
    std::int16_t savePictureFile(int handle);
    // The PCX image (256 by 216, one bit per pixel) at DOS path: 0, or -995 when the
    // file cannot be created or a write fails (what was written stays; errno tells why).
    std::int16_t exportPcx(const char* path);
    // The stream unchanged, then a form feed, on BIOS printer (0: LPT1). A printer
    // that is not ready, or reports an error while printing, gets MSG_PRINTER_ERROR
    // shown (not waited for); printing stops there.
    void printPicture(int printer);

    std::uint8_t* stream = PictureStream;
    std::uint8_t* bitmap = PictureBitmap;
    SectionHeader* header = nullptr; // owned; for loading and saving
};
