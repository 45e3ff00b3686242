// Pictures: decoding the raster stream, drawing the bitmap, .47s files, the PCX
// export and printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bios/fake_printer.h"
#include "dos/file.h"
#include "dos/seams.h"
#include "formats/data_file.h"
#include "kit/display.h"
#include "kit/memory_display.h"
#include "metersim/meter_simulator.h"
#include "temp_drives.h"
#include "views/picture.h"
#include "workbench.h"

namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

// Builds one raster row sequence: the 3-byte introducer, the count as decimal text, W, then the
// data. For 30 data bytes that is 3 + 2 + 1 + 30 = 36 bytes. Passing count makes the announced
// length differ from the real one, which the overrun test uses.
std::string row(const std::string& data, const std::string& count = "") {
    return "\x1b*b"s + (count.empty() ? std::to_string(data.size()) : count) + "W" + data;
}

// Row r of a recognisable picture: 30 bytes that differ per row and per column.
std::string rowData(int r) {
    std::string d(30, '\0');
    for (int i = 0; i < 30; ++i) {
        // Row 0 starts 1, 8, 15 and row 1 starts 32, 39, 46. Since 31 is odd, the 200 rows differ
        // in each column modulo 256, so a swapped, repeated or shifted row shows up in a
        // comparison.
        d[static_cast<std::size_t>(i)] = static_cast<char>((r * 31 + i * 7 + 1) & 0xFF);
    }
    return d;
}

// A stream in the meter's layout: 11 set-up bytes, 200 rows of 36, 4 closing bytes.
Bytes meterStream() {
    // The two set-up sequences are 6 and 5 bytes, so the first row starts at offset 11 and its
    // data at 17. With 200 * 36 + 4 more bytes the total is 7215. The file and PCX tests rely on
    // these offsets.
    std::string s = "\x1b*t75R\x1b*r0A";
    for (int r = 0; r < 200; ++r) {
        s += row(rowData(r));
    }
    s += "\x1b*rB";
    return {s.begin(), s.end()};
}

// Decodes bytes (zero-padded to the stream size) into a bitmap with a guard behind it.
struct Decoded {
    int result;
    Bytes bitmap; // PICTURE_BITMAP_SIZE bytes, then 64 guard bytes
};
// Input longer than PICTURE_STREAM_SIZE is cut, and shorter input is followed by zeros, so the
// decoder is handed a buffer of the full size in both cases.
Decoded decode(const std::string& s) {
    Bytes stream(PICTURE_STREAM_SIZE, 0);
    std::memcpy(stream.data(), s.data(), std::min(s.size(), stream.size()));
    Decoded d{0, Bytes(PICTURE_BITMAP_SIZE + 64, 0xA5)};
    // Only the bitmap part is cleared. The 64 bytes behind it keep 0xA5, and the decoder is told
    // just PICTURE_BITMAP_SIZE, so a write past that limit changes the guard.
    std::fill(d.bitmap.begin(), d.bitmap.begin() + PICTURE_BITMAP_SIZE, 0);
    d.result = decodeRasterRows(stream.data(), stream.size(), d.bitmap.data(), PICTURE_BITMAP_SIZE);
    return d;
}

// Compares the bytes behind the bitmap with the 0xA5 that decode() put there. A stray write of
// exactly that value would go unnoticed.
bool guardIntact(const Decoded& d) {
    for (std::size_t i = PICTURE_BITMAP_SIZE; i < d.bitmap.size(); ++i) {
        if (d.bitmap[i] != 0xA5) {
            return false;
        }
    }
    return true;
}

TEST(PictureDecode, TwoHundredRowsOfThirtyFillTheBitmapExactly) {
    Bytes s = meterStream();
    // decode() would silently cut or pad a stream of another length, so the helper's size is
    // checked before its result is used.
    ASSERT_EQ(s.size(), PICTURE_STREAM_SIZE);
    Decoded d = decode(std::string(s.begin(), s.end()));
    EXPECT_EQ(d.result, 1);
    for (int r = 0; r < 200; ++r) {
        ASSERT_EQ(std::string(d.bitmap.begin() + r * 30, d.bitmap.begin() + r * 30 + 30),
                  rowData(r))
            << "row " << r;
    }
    EXPECT_EQ(d.bitmap[0], static_cast<std::uint8_t>(rowData(0)[0])) << "top-left 8 dots";
    EXPECT_TRUE(guardIntact(d));
}

TEST(PictureDecode, RowsAreAppendedNotPlaced) {
    // The first row is only 15 bytes, half a line. The next one must start at byte 15, not at the
    // line boundary 30, so the three rows fill bytes 0 to 74 and byte 75 stays 0.
    std::string s = row(rowData(0).substr(0, 15)) + row(rowData(1)) + row(rowData(2));
    Decoded d = decode(s);
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(std::string(d.bitmap.begin(), d.bitmap.begin() + 15), rowData(0).substr(0, 15));
    EXPECT_EQ(std::string(d.bitmap.begin() + 15, d.bitmap.begin() + 45), rowData(1));
    EXPECT_EQ(std::string(d.bitmap.begin() + 45, d.bitmap.begin() + 75), rowData(2));
    EXPECT_EQ(d.bitmap[75], 0);
}

TEST(PictureDecode, OtherSequencesAreSkippedAndRowDataIsTakenByCount) {
    std::string data = rowData(3);
    // These three bytes imitate the start of a row sequence. A decoder that searched for the next
    // escape instead of counting 30 bytes would cut the row here and lose its place in the stream.
    data[4] = '\x1b'; // an escape byte inside the row: data, not a sequence
    data[5] = '*';
    data[6] = 'b';
    // The closing escape and its E are separate literals because a hex escape takes in all hex
    // digits that follow. Written together, E would become part of the number.
    std::string s = "\x1b*t75R\x1b&l0H\x1b*r0A"s + row(data) + "\x1b*rB\x1b&k2G" + row(rowData(4)) +
                    "\x1b"
                    "E";
    Decoded d = decode(s);
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(std::string(d.bitmap.begin(), d.bitmap.begin() + 30), data);
    EXPECT_EQ(std::string(d.bitmap.begin() + 30, d.bitmap.begin() + 60), rowData(4));
    EXPECT_EQ(d.bitmap[60], 0);
}

TEST(PictureDecode, NothingToDecode) {
    // The last two cases are padded with x so that the sequence ends on the last byte of the
    // stream. The decoder must notice the end after a lone escape, and after a count with no W,
    // without reading on. The row that lacks its W counts as no row, so the result is 0.
    struct Case {
        const char* what;
        std::string stream;
    } cases[] = {
        {"all zero", ""},
        {"other sequences only", "\x1b*t75R\x1b*r0A\x1b*rB"},
        {"an ESC at the very end", std::string(PICTURE_STREAM_SIZE - 1, 'x') + "\x1b"},
        {"a row cut before its W", std::string(PICTURE_STREAM_SIZE - 5, 'x') + "\x1b*b30"},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.stream);
        EXPECT_EQ(d.result, 0) << c.what;
        EXPECT_EQ(std::count(d.bitmap.begin(), d.bitmap.begin() + PICTURE_BITMAP_SIZE, 0),
                  static_cast<long>(PICTURE_BITMAP_SIZE))
            << c.what << ": the bitmap stays white";
    }
}

TEST(PictureDecode, NothingIsWrittenBeyondTheBitmap) {
    // 240 rows of 30 announce 7200 bytes; one row announces 99999.
    std::string many;
    for (int r = 0; r < 240 && many.size() + 36 <= PICTURE_STREAM_SIZE; ++r) {
        many += row(rowData(r % 200));
    }
    // The sequence head takes 9 bytes and the data PICTURE_STREAM_SIZE - 10, so decode() cuts
    // nothing off. Both the announced 99999 and the 7205 bytes present exceed the bitmap, so the
    // copy has to stop at the bitmap's end and still return 1.
    std::string huge = row(std::string(PICTURE_STREAM_SIZE - 10, '\x55'), "99999");
    for (const std::string& s : {many, huge}) {
        Decoded d = decode(s);
        EXPECT_EQ(d.result, 1);
        EXPECT_TRUE(guardIntact(d));
    }
    // At the end of the stream a row takes only what is there.
    std::string cut = std::string(PICTURE_STREAM_SIZE - 10, 'x') + "\x1b*b30Wabcd";
    // The head is 6 bytes and abcd is 4, which ends exactly at the stream's end. The row announces
    // 30 but only 4 can be copied, so bitmap byte 4 keeps its 0 and the result is still 1.
    Decoded d = decode(cut);
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(std::string(d.bitmap.begin(), d.bitmap.begin() + 5), "abcd"s + '\0');
}

// The object on a 640 by 480 memory screen.
class PictureDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared pointer takes over what release() gives up. The same backend is then handed
        // to the display, so tests can read back through screen what was drawn.
        screen = std::shared_ptr<kit::MemoryBackend>(kit::MemoryBackend::graphics(4).release());
        display = std::make_unique<kit::GraphicsDisplay>(screen);
    }
    std::shared_ptr<kit::MemoryBackend> screen;
    std::unique_ptr<kit::GraphicsDisplay> display;
};

TEST_F(PictureDraw, IsExactlyThePicturesSizeAtCell28And3) {
    PictureObject picture;
    EXPECT_EQ(picture.relative.left, 28 * display->cellWidth);
    EXPECT_EQ(picture.relative.top, 3 * display->cellHeight);
    // Right and bottom are inclusive edges, hence the + 1. A width of 240 dots is 30 bytes per
    // bitmap line.
    EXPECT_EQ(picture.relative.right - picture.relative.left + 1, 240);
    EXPECT_EQ(picture.relative.bottom - picture.relative.top + 1, 200);
    EXPECT_EQ(picture.classID, PICTURE_OBJECT_ID);
    EXPECT_EQ(picture.stringID, "ID_PICTURE_OBJECT");
    EXPECT_NE(picture.woStatus & kit::WOS_OWNERDRAW, 0u);
    ASSERT_NE(picture.header, nullptr);
    EXPECT_EQ(picture.header->kind, 3u);
}

TEST_F(PictureDraw, DotsAreBlackOnWhiteFromTheLeftmostBit) {
    PictureObject picture;
    const int x0 = 28 * display->cellWidth, y0 = 3 * display->cellHeight;
    // Inclusive again: x0 + 239 is the 240th column and y0 + 199 the 200th row.
    picture.screen = {x0, y0, x0 + 239, y0 + 199};
    picture.screenId = 1;
    picture.bitmap[0] = 0xFF;
    picture.bitmap[1] = 0x00;
    // 0x80 has only its top bit set, so just the first of these 8 dots is black. Drawing from the
    // low bit would blacken the eighth instead.
    picture.bitmap[2] = 0x80;
    // Index 199 * 30 + 29 = 5999 is the last byte of the bitmap, and its lowest bit is the
    // rightmost dot.
    picture.bitmap[199 * 30 + 29] = 0x01; // the bottom-right dot
    picture.drawPicture(picture.screen);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(screen->pixel(x0 + x, y0), kit::BLACK) << x;
        EXPECT_EQ(screen->pixel(x0 + 8 + x, y0), kit::WHITE) << x;
        EXPECT_EQ(screen->pixel(x0 + 16 + x, y0), x == 0 ? kit::BLACK : kit::WHITE) << x;
    }
    EXPECT_EQ(screen->pixel(x0 + 239, y0 + 199), kit::BLACK) << "no row or column clipped";
    EXPECT_EQ(screen->pixel(x0 + 238, y0 + 199), kit::WHITE);
    // Here black means untouched: the screen starts out black, and a blank picture would have
    // painted this pixel white.
    EXPECT_EQ(screen->pixel(x0 + 240, y0 + 199), kit::BLACK) << "nothing beyond the object";
    EXPECT_EQ(screen->pixel(x0 - 1, y0), kit::BLACK);
}

TEST_F(PictureDraw, TheClipLimitsTheDrawing) {
    PictureObject picture;
    // The object covers 240 by 200 pixels, the clip only its first 50 by 50. The bitmap is still
    // clear from construction, so white marks what was drawn and black what was left alone.
    picture.screen = {100, 50, 339, 249};
    picture.screenId = 1;
    picture.drawPicture({100, 50, 149, 99}); // all white, but only the top-left corner
    EXPECT_EQ(screen->pixel(149, 99), kit::WHITE);
    EXPECT_EQ(screen->pixel(150, 99), kit::BLACK);
    EXPECT_EQ(screen->pixel(149, 100), kit::BLACK);
}

// Objects do not own their buffers: stream and bitmap point at the global arrays, and constructing
// an object clears both. A second object therefore wipes the first one's picture, and code that
// still needs the old bytes must copy them first.
TEST_F(PictureDraw, ANewObjectClearsTheStreamAndTheBitmap) {
    PictureStream[100] = 7;
    PictureBitmap[100] = 7;
    PictureObject picture;
    EXPECT_EQ(PictureStream[100], 0);
    EXPECT_EQ(PictureBitmap[100], 0);
    EXPECT_EQ(picture.stream, PictureStream);
    EXPECT_EQ(picture.bitmap, PictureBitmap);
}

// .47s files through DOS handles.
class PictureFile : public ::testing::Test {
protected:
    TempDrives drives;
    static bool isOpen(int handle) { return dos::hostDescriptor(handle) >= 0; }
    // A file with the identity block and then bytes, opened after the identity block.
    int openAfterIdentity(const std::string& rest) {
        // The handle is moved past the identity block because loadPictureFile starts at the
        // section header. In the program's order readIdentity has already consumed that block.
        TempDrives::put(drives.c() / "P.47S", identity() + rest);
        int h = dos::open("C:\\P.47S", dos::RDWR | dos::BINARY);
        dos::lseek(h, IDENTITY_SIZE, SEEK_SET);
        return h;
    }
    static std::string identity() {
        // The s suffix keeps the zero bytes. As a plain C string the block would end after the
        // name, instead of being 11 + 12 = 23 bytes long.
        return "MORVA_TYPE\0\x00\x00\x01\x00\x00\x00\x17\x00\x00\x00\x01\x00"s;
    }
    // Packs the 12-byte section header low byte first: three 16-bit values, a 32-bit length and a
    // signed 16-bit extra length. A length of 7215, which is 0x1C2F, becomes 2F 1C 00 00.
    static std::string sectionHeader(std::uint16_t kind, std::uint16_t version,
                                     std::uint16_t revision, std::uint32_t length,
                                     std::int16_t extraLength) {
        std::string h;
        for (std::uint16_t v : {kind, version, revision}) {
            h += static_cast<char>(v & 0xFF);
            h += static_cast<char>(v >> 8);
        }
        for (int i = 0; i < 4; ++i) {
            h += static_cast<char>((length >> (8 * i)) & 0xFF);
        }
        h += static_cast<char>(extraLength & 0xFF);
        // Shifting a negative value keeps its sign, so the mask after the shift is what leaves a
        // single byte. An extraLength of -1 gives FF FF.
        h += static_cast<char>((extraLength >> 8) & 0xFF);
        return h;
    }
    static std::string streamText() {
        Bytes s = meterStream();
        return {s.begin(), s.end()};
    }
};

TEST_F(PictureFile, SavedFileIsIdentityHeaderAndStreamAndLoadsBackIdentical) {
    PictureObject picture;
    // The local copy is needed for the final comparison, because constructing the second object
    // clears the buffer that picture.stream points to as well.
    std::string s = streamText();
    std::memcpy(picture.stream, s.data(), s.size());
    int h = dos::open("C:\\SAVED.47S", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    FileIdentity id;
    initIdentity(id);
    ASSERT_EQ(writeIdentity(id, h), 0);
    ASSERT_EQ(picture.savePictureFile(h), 0);
    EXPECT_TRUE(isOpen(h)) << "the caller closes it";
    dos::close(h);
    std::string file = TempDrives::get(drives.c() / "SAVED.47S");
    // 35 is the 23-byte identity plus the 12-byte section header, and 7215 is the raw stream. The
    // decoded bitmap is not stored, so it has to be decoded again after loading.
    ASSERT_EQ(file.size(), 35u + 7215u);
    EXPECT_EQ(file.substr(0, 35), "MORVA_TYPE\0"
                                  "\x00\x00\x01\x00\x00\x00\x17\x00\x00\x00\x01\x00"
                                  "\x01\x00\x01\x00\x00\x00\x2F\x1C\x00\x00\x00\x00"s);
    EXPECT_EQ(file.substr(35), s);

    PictureObject loaded; // clears the shared stream
    h = dos::open("C:\\SAVED.47S", dos::RDWR | dos::BINARY);
    initIdentity(id);
    ASSERT_EQ(readIdentity(id, h), 0);
    ASSERT_EQ(loaded.loadPictureFile(h), 0);
    EXPECT_TRUE(isOpen(h));
    dos::close(h);
    EXPECT_EQ(std::string(loaded.stream, loaded.stream + PICTURE_STREAM_SIZE), s);
}

TEST_F(PictureFile, SavingReplacesAnExtraPartThatWasLoaded) {
    PictureObject picture;
    int h = openAfterIdentity(sectionHeader(1, 1, 0, 7215, 4) + "XTRA" + streamText());
    ASSERT_EQ(picture.loadPictureFile(h), 0);
    dos::close(h);
    h = dos::open("C:\\AGAIN.47S", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    // Skips the place of the identity block without writing it, so that the size below can be
    // compared with a complete file. The 4 extra bytes that were loaded must not be counted in it.
    dos::lseek(h, IDENTITY_SIZE, SEEK_SET);
    ASSERT_EQ(picture.savePictureFile(h), 0);
    dos::close(h);
    EXPECT_EQ(TempDrives::get(drives.c() / "AGAIN.47S").size(), 35u + 7215u);
}

TEST_F(PictureFile, LoadingChecksTheSectionHeader) {
    const std::string s = streamText();
    // Besides the result, the cases fix who closes the handle. A header that is refused leaves it
    // open for the caller, while a failed read closes it inside loadPictureFile. The header cut
    // after 3 bytes still holds a valid kind, so it fails on the version, whereas the empty one
    // already fails on the kind with -988.
    struct Case {
        const char* what;
        std::string rest;
        std::int16_t result;
        bool open;
    } cases[] = {
        {"four extra bytes before the stream", sectionHeader(1, 1, 0, 7215, 4) + "XTRA" + s, 0,
         true},
        {"extraLength -1: no extra part", sectionHeader(1, 1, 0, 7215, -1) + s, 0, true},
        {"a setup's kind", sectionHeader(2, 1, 0, 7215, 0) + s, -988, true},
        {"version 2", sectionHeader(1, 2, 0, 7215, 0) + s, FILE_BAD_VERSION, true},
        {"revision 1", sectionHeader(1, 1, 1, 7215, 0) + s, FILE_BAD_VERSION, true},
        {"length one less", sectionHeader(1, 1, 0, 7214, 0) + s, SECTION_BAD_LENGTH, true},
        {"a header cut inside its version", "\x01\x00\x01"s, FILE_BAD_VERSION, true},
        {"an empty section header", "", -988, true},
        {"extra part beyond the file", sectionHeader(1, 1, 0, 7215, 30000) + "abc",
         FILE_READ_FAILED, false},
    };
    for (const Case& c : cases) {
        // A new object per case clears the shared stream, so a match below can only come from this
        // case's file.
        PictureObject picture;
        int h = openAfterIdentity(c.rest);
        ASSERT_GE(h, 0);
        EXPECT_EQ(picture.loadPictureFile(h), c.result) << c.what;
        EXPECT_EQ(isOpen(h), c.open) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(std::string(picture.stream, picture.stream + PICTURE_STREAM_SIZE), s)
                << c.what;
        }
        // After a failed read the handle is already closed, and it must not be closed a second
        // time.
        if (isOpen(h)) {
            dos::close(h);
        }
    }
}

TEST_F(PictureFile, AFileCutInsideTheStreamLoadsWithTheRestBlank) {
    const std::string s = streamText();
    PictureObject picture;
    // Unlike a short extra part, a short stream is no error: the load returns 0 and the rest of
    // the buffer stays zero from construction.
    int h = openAfterIdentity(sectionHeader(1, 1, 0, 7215, 0) + s.substr(0, 1000));
    ASSERT_EQ(picture.loadPictureFile(h), 0);
    dos::close(h);
    EXPECT_EQ(std::string(picture.stream, picture.stream + 1000), s.substr(0, 1000));
    EXPECT_EQ(std::count(picture.stream + 1000, picture.stream + PICTURE_STREAM_SIZE, 0),
              static_cast<long>(PICTURE_STREAM_SIZE - 1000));
    EXPECT_EQ(picture.decodePicture(), 1);
    // The 1000 bytes hold the 11 set-up bytes, 27 whole rows (972) and 17 bytes of the next, of
    // which 11 are data. That gives 27 * 30 + 11 = 821 bitmap bytes, so everything from 1000 on
    // must be blank.
    EXPECT_EQ(std::count(picture.bitmap + 1000, picture.bitmap + PICTURE_BITMAP_SIZE, 0),
              static_cast<long>(PICTURE_BITMAP_SIZE - 1000))
        << "the lower part is blank";
}

TEST_F(PictureFile, AStreamThatCannotBeWrittenClosesTheHandle) {
    PictureObject picture;
    // 5 bytes run out inside the 12-byte section header, 12 + 3000 inside the stream. Both
    // failures must return the same code and close the handle, whereas a successful save leaves it
    // open.
    for (std::size_t room : {std::size_t{5}, std::size_t{12 + 3000}}) {
        int h = dos::open("C:\\FULL.47S", dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
        std::size_t left = room;
        limitDiskRoom(left);
        EXPECT_EQ(picture.savePictureFile(h), FILE_WRITE_FAILED) << room;
        // Clears the write hook so that the disk limit does not carry over to the next pass or to
        // later tests.
        dos::seams().write = {};
        EXPECT_FALSE(isOpen(h)) << room;
    }
}

// The PCX file, built here from its rules.
std::string expectedPcx(const Bytes& stream) {
    std::string p;
    auto put16 = [&p](int v) {
        p += static_cast<char>(v & 0xFF);
        p += static_cast<char>(v >> 8);
    };
    p += "\x0a\x03\x01\x01"s;
    put16(0);
    put16(0);
    // The corners are inclusive, so 255 and 215 describe a 256 by 216 image: the 240 by 200
    // picture with a margin of 8 dots on all sides.
    put16(255);
    put16(215);
    put16(1024);
    put16(768);
    p += std::string(48, '\0');
    p += "\x00\x01"s;
    put16(32);
    put16(1);
    put16(0);
    put16(0);
    // The filler brings the header to its fixed 128 bytes: 16 + 48 + 2 + 8 + 54.
    p += std::string(54, '\0');
    // In a PCX run the top two bits of the first byte mark a count. E0 is C0 plus 32, so these 2
    // bytes expand to 32 bytes of FF, one full white line of 256 dots.
    const std::string white = "\xe0\xff";
    for (int i = 0; i < 8; ++i) {
        p += white;
    }
    for (int r = 0; r < 200; ++r) {
        p += "\xc1\xff";
        for (int i = 0; i < 30; ++i) {
            p += '\xc1';
            // Data is taken from fixed offsets: 17 is the 11 set-up bytes plus the 6-byte row
            // head, and 36 leads to the next row. The bits are inverted because a set bit is black
            // in the stream but white in the PCX.
            p += static_cast<char>(~stream[static_cast<std::size_t>(17 + 36 * r + i)]);
        }
        p += "\xc1\xff";
    }
    for (int i = 0; i < 8; ++i) {
        p += white;
    }
    return p;
}

TEST_F(PictureFile, PcxBytesFollowTheRawStreamsLayout) {
    PictureObject picture;
    Bytes s = meterStream();
    s[17] = 0x00; // becomes C1 FF
    s[18] = 0xFF; // becomes C1 00
    std::memcpy(picture.stream, s.data(), s.size());
    ASSERT_EQ(picture.exportPcx("C:\\PIC.PCX"), 0);
    std::string file = TempDrives::get(drives.c() / "PIC.PCX");
    // Header, 8 top margin lines of 2 bytes, 200 rows of 64 and 8 bottom lines of 2 make 12960
    // bytes.
    EXPECT_EQ(file.size(), 128u + 16u + 200u * 64u + 16u);
    EXPECT_EQ(file, expectedPcx(s));
    EXPECT_EQ(file.substr(128 + 16, 6), "\xc1\xff\xc1\xff\xc1\x00"s);

    // exportPcx does not look for row sequences, so a stream without any still yields a complete
    // file of the same length.
    PictureObject blank; // a zero stream: the same length
    ASSERT_EQ(blank.exportPcx("C:\\BLANK.PCX"), 0);
    EXPECT_EQ(TempDrives::get(drives.c() / "BLANK.PCX").size(), file.size());
}

TEST_F(PictureFile, PcxOpensInARealDecoderAsTheBitmap) {
    const char* python = "/usr/bin/python3";
    // Pillow is an outside dependency, so a machine without it skips the test instead of failing.
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-pil is not installed";
    }
    PictureObject picture;
    Bytes s = meterStream();
    std::memcpy(picture.stream, s.data(), s.size());
    ASSERT_EQ(picture.decodePicture(), 1);
    ASSERT_EQ(picture.exportPcx("C:\\REAL.PCX"), 0);
    std::string cmd = std::string(python) +
                      " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                      "print(im.format, im.size[0], im.size[1]); "
                      "print(\"\".join(\"1\" if im.getpixel((x, y)) else \"0\" "
                      "for y in range(216) for x in range(256)))' " +
                      (drives.c() / "REAL.PCX").string();
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    // The output is read to its end before pclose, since a child still writing to a full pipe
    // could not finish normally. pclose then supplies its exit status.
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
        out.append(buf, n);
    }
    ASSERT_EQ(::pclose(p), 0) << out;
    ASSERT_EQ(out.substr(0, out.find('\n')), "PCX 256 216");
    std::string pixels = out.substr(out.find('\n') + 1, 256 * 216);
    ASSERT_EQ(pixels.size(), 256u * 216u);
    int wrong = 0;
    for (int y = 0; y < 216; ++y) {
        for (int x = 0; x < 256; ++x) {
            bool dot = false;
            if (y >= 8 && y < 208 && x >= 8 && x < 248) {
                int by = y - 8, bx = x - 8;
                // Maps an image pixel back to its bitmap bit. For x = 17, y = 8 the picture
                // position is column 9 of row 0, which is byte 1 with mask 0x40. Pixels in the
                // margin have no bit and must be white.
                dot = (picture.bitmap[by * 30 + bx / 8] & (0x80 >> (bx % 8))) != 0;
            }
            char white = dot ? '0' : '1';
            // Mismatches are added up and checked once, so a wrong layout gives one failure rather
            // than up to 55296.
            wrong += pixels[static_cast<std::size_t>(y * 256 + x)] != white;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PictureFile, PcxThatCannotBeWrittenFails) {
    PictureObject picture;
    EXPECT_EQ(picture.exportPcx("C:\\NO\\SUCH\\DIR\\X.PCX"), FILE_WRITE_FAILED);
    TempDrives::put(drives.c() / "OLD.PCX", "old");
    for (const char* path : {"C:\\FULL.PCX", "C:\\OLD.PCX"}) {
        // 100 bytes is less than the 128-byte header, so the export fails before any picture data
        // is out. One path is new and the other exists already, to check both kinds of leftovers.
        std::size_t room = 100;
        limitDiskRoom(room);
        EXPECT_EQ(picture.exportPcx(path), FILE_WRITE_FAILED) << path;
        // errno has to survive whatever exportPcx does to clean up after the failed write, because
        // the return code alone does not say that the disk is full.
        EXPECT_EQ(errno, ENOSPC) << "the caller tells a full disk";
        dos::seams().write = {};
    }
    EXPECT_EQ(TempDrives::get(drives.c() / "OLD.PCX"), "old") << "an old file stays as it was";
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(drives.c()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "nothing new is left";
}

// Printing shows its failures in a message window.
class PicturePrint : public apptest::Workbench {
protected:
    // Looks up the text field in the front window by its number. If that window has no such field
    // the result is an empty string, so the comparison fails instead of following a null pointer.
    std::string frontMessage() {
        auto* f = static_cast<kit::UI_WINDOW_OBJECT*>(
            frontWindow()->handleRequest(kit::REQ_FIND_BY_NUMBER, nullptr, FIELD_MESSAGE_TEXT));
        return f ? static_cast<const char*>(f->handleRequest(kit::REQ_GET_TEXT)) : "";
    }
    const std::string printerError = "Printer error detected.\nCheck the printer and try again.";
};

TEST_F(PicturePrint, SendsTheStreamUnchangedAndAFormFeed) {
    mainWindow();
    PictureObject picture;
    Bytes s = meterStream();
    std::memcpy(picture.stream, s.data(), s.size());
    bios::FakePrinter printer;
    // The index counts bytes sent: 7215 for the stream, so 7216 is the form feed. An error there
    // must not raise a message, since the picture itself is already out.
    printer.statusAt[7216] = bios::PRINTER_PAPER_OUT; // the form feed's status is ignored
    bios::ScopedPrinter scoped(0, printer);
    std::size_t windows = windowCount();
    picture.printPicture(0);
    EXPECT_EQ(printer.printed, std::string(s.begin(), s.end()) + "\x0c");
    EXPECT_EQ(windowCount(), windows) << "no message";
    EXPECT_EQ(screen->pointer, kit::PointerShape::normal);
}

TEST_F(PicturePrint, APrinterThatIsNotReadyGetsNothing) {
    mainWindow();
    PictureObject picture;
    for (std::uint8_t status :
         {std::uint8_t{0x80}, std::uint8_t{0xB0}, std::uint8_t{0x10}, std::uint8_t{0x98}}) {
        bios::FakePrinter printer(status);
        bios::ScopedPrinter scoped(0, printer);
        // Counted anew in each pass, because the message windows of earlier passes are still open.
        std::size_t windows = windowCount();
        picture.printPicture(0);
        EXPECT_EQ(printer.printed, "") << int(status);
        ASSERT_EQ(windowCount(), windows + 1) << int(status);
        EXPECT_EQ(frontMessage(), printerError);
    }
}

TEST_F(PicturePrint, PaperOutStopsAtThatByteWithoutAFormFeed) {
    mainWindow();
    PictureObject picture;
    Bytes s = meterStream();
    std::memcpy(picture.stream, s.data(), s.size());
    for (std::uint8_t status :
         {bios::PRINTER_PAPER_OUT, std::uint8_t{0x90 | 0x08}, std::uint8_t{0x90 | 0x01}}) {
        bios::FakePrinter printer;
        // The bad status comes back with byte 101, which has then already been sent. So 101 bytes
        // are printed, and neither byte 102 nor the form feed may follow.
        printer.statusAt[101] = status;
        bios::ScopedPrinter scoped(0, printer);
        std::size_t windows = windowCount();
        picture.printPicture(0);
        EXPECT_EQ(printer.printed, std::string(s.begin(), s.begin() + 101)) << int(status);
        EXPECT_EQ(printer.jobEnds, std::vector<std::size_t>{101}) << "the job ends there";
        ASSERT_EQ(windowCount(), windows + 1);
        EXPECT_EQ(frontMessage(), printerError);
        EXPECT_EQ(screen->pointer, kit::PointerShape::normal);
    }
}

} // namespace
