#pragma once
// The picture object: the window object that shows a picture's bitmap, with the
// stream it came from and the section header of its file.

#include <cstddef>
#include <cstdint>

#include "formats/picture_format.h"
#include "kit/window_object.h"

struct SectionHeader;

inline constexpr int PICTURE_OBJECT_ID = 4005;

class PictureObject : public kit::UI_WINDOW_OBJECT {
public:
    // At cell 28, 3 of its window, exactly 240 by 200 pixels; clears the stream and
    // the bitmap, so a failed acquisition never shows an older picture.
    PictureObject();
    ~PictureObject() override;

    int handleEvent(const kit::KitEvent& event) override;
    int draw(const kit::KitEvent& event, int ccode) override; // drawPicture; returns 1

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
