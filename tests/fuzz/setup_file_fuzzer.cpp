// A setup file's section header and block as the loader reads them, then every
// text the setup window would show for the block, for arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dos/file.h"
#include "formats/config_display.h"
#include "formats/config_record.h"
#include "fuzz_drive.h"

namespace {

void showAll(const ConfigBlock& block) {
    ConfigFieldText texts[CONFIG_FIELD_TEXTS_MAX];
    std::size_t n = configFieldTexts(block, thresholdScale, texts, CONFIG_FIELD_TEXTS_MAX);
    if (n > CONFIG_FIELD_TEXTS_MAX) {
        std::abort();
    }
    for (std::int16_t setup = -1; setup <= 7; ++setup) {
        if (configTitle(block, setup).size() > 40) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first 4 bytes, when there are that many, are the threshold scale.
    thresholdScale = 0.0f;
    if (size >= 4) {
        std::memcpy(&thresholdScale, data, 4);
        data += 4;
        size -= 4;
    }
    if (!fuzz::putFile("FUZZ.47C", data, size)) {
        return 0;
    }

    int handle = dos::open("C:\\FUZZ.47C", dos::RDONLY | dos::BINARY);
    if (handle < 0) {
        return 0;
    }
    ConfigRecord record;
    std::int16_t r = record.loadConfigFile(handle);
    if (r != -996) { // -996: the loader has closed it
        dos::close(handle);
    }
    // The block read, and the same bytes taken as a block in the PC's byte order.
    showAll(record.hostBlock);
    if (size >= CONFIG_BLOCK_SIZE) {
        ConfigBlock raw;
        std::memcpy(raw.bytes, data + size - CONFIG_BLOCK_SIZE, CONFIG_BLOCK_SIZE);
        showAll(raw);
    }
    return 0;
}
