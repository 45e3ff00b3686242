/*
 * Packs 0xRRGGBB pixels, the form the colour table also uses, into an RGB PNG that is written
 * under a temporary name and renamed into place, so a failed write leaves the target path as it
 * was.
 */
#include "kit/screen_image.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace kit {

const std::uint32_t pcColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool writePng(const std::string& path, std::span<const std::uint32_t> rgb, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return false;
    // PNG wants separate bytes in R, G, B order: 0xAA5500 becomes AA, 55, 00.
    std::vector<png_byte> bytes(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < bytes.size() / 3; ++i) {
        bytes[i * 3] = static_cast<png_byte>(rgb[i] >> 16);
        bytes[i * 3 + 1] = static_cast<png_byte>(rgb[i] >> 8);
        bytes[i * 3 + 2] = static_cast<png_byte>(rgb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const std::string tmp = path + ".tmp";
    bool ok = png_image_write_to_file(&image, tmp.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    // Reached when the write or the rename failed; no partial temporary stays behind.
    std::remove(tmp.c_str());
    return false;
}

} // namespace kit
