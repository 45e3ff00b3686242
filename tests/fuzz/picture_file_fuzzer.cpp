// A picture file as the workstation opens it: the identity block, the section
// header and the stream, then the decoding of the stream; and the decoder over
// the raw bytes as a stream of any length. Nothing may be written beyond the
// 6000-byte bitmap, and every handle is closed once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dos/file.h"
#include "formats/data_file.h"
#include "fuzz_drive.h"
#include "views/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decoder alone, over exactly the bytes given and an exact-size bitmap.
    std::vector<std::uint8_t> stream(data, data + size);
    std::vector<std::uint8_t> bitmap(PICTURE_BITMAP_SIZE, 0);
    decodeRasterRows(stream.data(), stream.size(), bitmap.data(), bitmap.size());

    if (!fuzz::putFile("FUZZ.47S", data, size)) {
        return 0;
    }
    int handle = dos::open("C:\\FUZZ.47S", dos::RDWR | dos::BINARY);
    if (handle < 0) {
        return 0;
    }
    FileIdentity identity;
    initIdentity(identity);
    std::int16_t r = readIdentity(identity, handle);
    if (r == FILE_READ_FAILED) {
        return 0;
    }
    // The section header and stream are read whatever the identity said, as a
    // damaged file would reach them.
    dos::lseek(handle, SECTION_HEADER_OFFSET, SEEK_SET);
    PictureObject picture;
    r = picture.loadPictureFile(handle);
    if (r != FILE_READ_FAILED) {
        if (dos::close(handle) != 0) {
            std::abort(); // the loader closed a handle it should have left open
        }
    } else if (dos::hostDescriptor(handle) >= 0) {
        std::abort(); // a failed read leaves the handle open
    }
    if (r == 0) {
        picture.decodePicture();
    }
    return 0;
}
