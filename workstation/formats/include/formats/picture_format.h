#pragma once
// A picture of the meter's display: the meter's raster printer stream as it came
// ("QP 2", 7215 bytes) and the 240 by 200 one-bit bitmap decoded from it. The
// stream is what .47s files hold, what the PCX export reads and what goes to the
// printer.
//
// Stream layout as the meter sends it: 11 bytes of printer set-up, 200 dot rows of
// ESC "*b30W" and 30 data bytes, 4 closing bytes. Bitmap: 200 rows of 30 bytes from
// the top, most significant bit leftmost, 1 = dot (black).

#include <cstddef>
#include <cstdint>

struct SectionHeader;

inline constexpr std::size_t PICTURE_STREAM_SIZE = 7215;
inline constexpr std::size_t PICTURE_BITMAP_SIZE = 6000;
inline constexpr int PICTURE_WIDTH = 240;  // dots
inline constexpr int PICTURE_HEIGHT = 200; // dots
inline constexpr int PICTURE_ROW_BYTES = 30;

// The program's one stream and one bitmap, shared by every picture object.
extern std::uint8_t PictureStream[PICTURE_STREAM_SIZE];
extern std::uint8_t PictureBitmap[PICTURE_BITMAP_SIZE];

// Appends the data of every ESC "*b<count>W" row of stream to bitmap (other
// escape sequences are passed over; a row's count only says how many bytes to
// take). Writes no byte beyond bitmapSize. 1 when at least one row was found, else 0.
int decodeRasterRows(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* bitmap,
                     std::size_t bitmapSize);

// .47s files; handle open and positioned after the identity block.
// Load: header, then the stream: 0; -996 when the section header or the stream
// cannot be read (handle closed); -988 wrong kind, -978 wrong version or revision,
// -975 length not 7215 (handle still open). A file that ends early leaves the rest
// of the stream as it was.
std::int16_t loadPictureStream(SectionHeader& header, int handle, std::uint8_t* stream);
// Save: header becomes kind 1, version 1, length 7215 with no extra part, then the
// stream: 0, or -995 with the handle closed.
std::int16_t savePictureStream(SectionHeader& header, int handle, const std::uint8_t* stream);
// The PCX image (256 by 216, one bit per pixel) of stream at DOS path, put in place
// only once complete: 0, or -995 when the file cannot be created or a write fails
// (a file of that name stays as it was, nothing new is left; errno tells why).
std::int16_t exportPcxImage(const char* path, const std::uint8_t* stream);
// Whether BIOS printer (0: LPT1) is ready to take a picture.
bool picturePrinterReady(int printer);
// The stream unchanged, then a form feed, on BIOS printer: 0, or MSG_PRINTER_ERROR when
// the printer reports an error (printing stops there).
std::int16_t printPictureStream(int printer, const std::uint8_t* stream);
