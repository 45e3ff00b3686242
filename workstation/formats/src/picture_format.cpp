// Decoding the picture stream, picture files (.47s), the PCX export and printing.
#include "formats/picture_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bios/printer.h"
#include "dos/file.h"
#include "formats/data_file.h"
#include "formats/message_table.h"

// Buffers shared by the whole program: a later picture overwrites the earlier one.
std::uint8_t PictureStream[PICTURE_STREAM_SIZE];
std::uint8_t PictureBitmap[PICTURE_BITMAP_SIZE];

namespace {

constexpr std::uint8_t ESC = 0x1B;

constexpr std::uint16_t PICTURE_VERSION = 1;
constexpr std::uint16_t PICTURE_REVISION = 0;
// Returned when the section header is readable but announces another kind of section.
constexpr std::int16_t WRONG_PICTURE_KIND = -988;

// The stream's fixed layout, on which the export relies.
constexpr std::size_t STREAM_SETUP_BYTES = 11;
// A row is 36 bytes, of which the first 6 are its printer command, leaving 30 raster bytes.
constexpr std::size_t STREAM_ROW_BYTES = 36;
constexpr std::size_t STREAM_ROW_PREFIX = 6;

constexpr int PCX_WIDTH = 256;
constexpr int PCX_HEIGHT = 216;
constexpr int PCX_BYTES_PER_LINE = PCX_WIDTH / 8;
// White lines above and below: 216 - 2 * 8 leaves 200 lines for the picture itself.
constexpr int PCX_MARGIN_LINES = 8;

// Only these status bits stop a print; other bits are ignored while characters are being sent.
constexpr std::uint8_t PRINTER_FAILURE =
    bios::PRINTER_TIMEOUT | bios::PRINTER_IO_ERROR | bios::PRINTER_PAPER_OUT;
constexpr std::uint8_t FORM_FEED = 0x0C;

// Low byte first, as PCX header words are stored: 1024 (0x0400) goes out as 00 04.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A run of n equal bytes (n at most 63) in the PCX run-length code.
void putRun(std::vector<std::uint8_t>& out, int n, std::uint8_t value) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | n));
    out.push_back(value);
}

// One run covers the line: 32 bytes of 0xFF are written as the two bytes E0 FF.
void putWhiteLine(std::vector<std::uint8_t>& out) {
    putRun(out, PCX_BYTES_PER_LINE, 0xFF);
}

// Builds the whole PCX file in memory: a 128-byte header, then the lines. It finds the raster by
// fixed offsets instead of parsing the printer commands, so the stream must have exactly the
// layout given by the constants above.
std::vector<std::uint8_t> pcxImage(const std::uint8_t* stream) {
    std::vector<std::uint8_t> out;
    // Enough for the worst case, a line of 32 bytes with each taking two in the run code.
    out.reserve(128 + PCX_HEIGHT * 64);
    out.push_back(0x0A); // manufacturer
    out.push_back(3);    // version
    out.push_back(1);    // run-length encoding
    out.push_back(1);    // bits per pixel
    put16(out, 0);
    put16(out, 0);
    put16(out, PCX_WIDTH - 1);
    put16(out, PCX_HEIGHT - 1);
    put16(out, 1024);
    put16(out, 768);
    out.insert(out.end(), 48, 0); // colour map
    out.push_back(0);             // reserved
    out.push_back(1);             // planes
    put16(out, PCX_BYTES_PER_LINE);
    put16(out, 1); // palette information
    put16(out, 0);
    put16(out, 0);
    // Fills the header up to its fixed 128 bytes; the pixel data must begin right after it.
    out.insert(out.end(), 54, 0);

    for (int i = 0; i < PCX_MARGIN_LINES; ++i) {
        putWhiteLine(out);
    }
    for (std::size_t r = 0; r < static_cast<std::size_t>(PICTURE_HEIGHT); ++r) {
        putRun(out, 1, 0xFF); // 8 white pixels at the left
        // Row 1, for example, has its raster at 11 + 36 + 6 = byte 53 of the stream.
        const std::uint8_t* row =
            stream + STREAM_SETUP_BYTES + STREAM_ROW_BYTES * r + STREAM_ROW_PREFIX;
        for (int i = 0; i < PICTURE_ROW_BYTES; ++i) {
            // The stream's 1 is a dot; the image's 0 is black.
            putRun(out, 1, static_cast<std::uint8_t>(~row[i]));
        }
        putRun(out, 1, 0xFF);
    }
    for (int i = 0; i < PCX_MARGIN_LINES; ++i) {
        putWhiteLine(out);
    }
    return out;
}

} // namespace

// Collects the raster bytes of the "ESC * b n W" commands into bitmap, one row directly after
// another, and passes over other printer sequences. Returns 1 once at least one such command was
// met, even one with a count of 0, and 0 otherwise. Bitmap bytes that no row reaches keep their
// old value.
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
        // Two bytes are looked at next, so a stream that ends inside a command stops the decoding
        // here.
        if (n - pos < 2) {
            break;
        }
        bool row = s[pos] == '*' && s[pos + 1] == 'b';
        pos += 2;
        if (!row) {
            continue; // another printer sequence
        }
        // Zero-filled and one longer than the five characters stored, so strtol finds a
        // terminating NUL.
        char digits[6] = {};
        std::size_t k = 0;
        while (k < 5 && pos < n && s[pos] != 'W') {
            digits[k++] = static_cast<char>(s[pos++]);
        }
        if (pos >= n) {
            break;
        }
        ++pos; // the "W"
        long count = std::strtol(digits, nullptr, 10);
        // A count that is negative or not a number takes nothing, and one that runs past the end
        // takes what is left: 30 announced with 12 remaining gives 12.
        std::size_t take = count > 0 ? std::min(static_cast<std::size_t>(count), n - pos) : 0;
        // A stream that announces more than the bitmap holds: the excess is passed over.
        std::size_t room = bitmapSize - written;
        // written never exceeds bitmapSize, so room cannot wrap below zero.
        std::memcpy(bitmap + written, s + pos, std::min(take, room));
        written += std::min(take, room);
        // Moves by the full count, not by what was stored, so that a 0x1B inside the raster is
        // never taken for the start of a command.
        pos += take;
        result = 1;
    }
    return result;
}

// Checks kind, version and length before touching stream, which must hold PICTURE_STREAM_SIZE
// bytes. On success the handle stays open for the caller; a failed read closes it.
std::int16_t loadPictureStream(SectionHeader& header, int handle, std::uint8_t* stream) {
    std::int16_t r = readSectionHeader(header, handle);
    if (r != 0) {
        return r;
    }
    if (header.kind != SECTION_PICTURE) {
        return WRONG_PICTURE_KIND;
    }
    if (header.version != PICTURE_VERSION || header.revision != PICTURE_REVISION) {
        return FILE_BAD_VERSION;
    }
    if (header.length != PICTURE_STREAM_SIZE) {
        return SECTION_BAD_LENGTH;
    }
    std::size_t got = 0;
    // One read may deliver less than asked, so the rest is requested again from where the last one
    // stopped.
    while (got < PICTURE_STREAM_SIZE) {
        int n = dos::read(handle, stream + got, static_cast<unsigned>(PICTURE_STREAM_SIZE - got));
        if (n < 0) {
            dos::close(handle);
            return FILE_READ_FAILED;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

// Overwrites the caller's header with that of a plain picture section, then writes header and
// stream. The handle stays open on success and is closed when writing the stream fails.
std::int16_t savePictureStream(SectionHeader& header, int handle, const std::uint8_t* stream) {
    // The extra block must come from new[]; it is released because a picture section is written
    // without one. Clearing pointer and length keeps it from being freed twice.
    if (header.extraLength > 0) {
        delete[] header.extra;
    }
    header.extra = nullptr;
    header.extraLength = 0;
    header.kind = SECTION_PICTURE;
    header.version = PICTURE_VERSION;
    header.revision = PICTURE_REVISION;
    header.length = PICTURE_STREAM_SIZE;
    std::int16_t r = writeSectionHeader(header, handle);
    if (r != 0) {
        return r;
    }
    if (dos::write(handle, stream, static_cast<unsigned>(PICTURE_STREAM_SIZE)) !=
        static_cast<int>(PICTURE_STREAM_SIZE)) {
        dos::close(handle);
        return FILE_WRITE_FAILED;
    }
    return 0;
}

std::int16_t exportPcxImage(const char* path, const std::uint8_t* stream) {
    // Written beside the file it replaces and put in place only once whole on
    // the disk, so a failed export keeps an old file of that name.
    std::string temporary;
    int handle = dos::createReplacement(path, temporary);
    if (handle < 0) {
        return FILE_WRITE_FAILED;
    }
    std::vector<std::uint8_t> image = pcxImage(stream);
    if (dos::write(handle, image.data(), static_cast<unsigned>(image.size())) !=
        static_cast<int>(image.size())) {
        dos::abandonReplacement(handle, temporary); // errno stays: a full disk is told apart
        return FILE_WRITE_FAILED;
    }
    if (dos::finishReplacement(handle, temporary, path) != 0) {
        return FILE_WRITE_FAILED;
    }
    return 0;
}

// Demands exactly the ready status, so one additional bit means not ready. This is stricter than
// the test made during printing.
bool picturePrinterReady(int printer) {
    return bios::printerStatus(printer) == bios::PRINTER_READY;
}

std::int16_t printPictureStream(int printer, const std::uint8_t* stream) {
    for (std::size_t i = 0; i < PICTURE_STREAM_SIZE; ++i) {
        // Sends the stream byte by byte and gives up at the first failure, ending the job so that
        // it is not left open.
        if ((bios::printCharacter(printer, stream[i]) & PRINTER_FAILURE) != 0) {
            bios::endPrintJob(printer);
            return MSG_PRINTER_ERROR;
        }
    }
    bios::printCharacter(printer, FORM_FEED); // its status does not matter
    // The picture's own form feed ends the job; any 0x0C in the raster was data.
    bios::endPrintJob(printer);
    return 0;
}
