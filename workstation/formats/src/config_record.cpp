#include "formats/config_record.h"

#include <cstring>

#include "dos/file.h"
#include "formats/message_table.h"

const ConfigRun configWordRuns[6] = {
    {0x00, 0x5F}, {0x62, 0x71}, {0x74, 0x83}, {0x86, 0x89}, {0x8E, 0x97}, {0xAC, 0xAF},
};
const ConfigRun configByteRuns[5] = {
    {0x60, 0x61}, {0x72, 0x73}, {0x84, 0x85}, {0x8A, 0x8D}, {0x98, 0xAB},
};

float thresholdScale = 0.0f;

namespace {

constexpr std::int16_t SETUP_FILE_VERSION = 1;

} // namespace

std::uint16_t ConfigBlock::word(std::size_t offset) const {
    std::uint16_t w;
    std::memcpy(&w, &bytes[offset], sizeof w);
    return w;
}

ConfigRecord::ConfigRecord() : sectionHeader(std::make_unique<SectionHeader>()) {}

ConfigRecord::~ConfigRecord() = default;

void ConfigRecord::convertConfigBlock() {
    hostBlock = rawBlock;
    for (const ConfigRun& run : configWordRuns) {
        for (std::size_t at = run.first; at < run.last; at += 2) {
            std::uint8_t high = hostBlock.bytes[at];
            hostBlock.bytes[at] = hostBlock.bytes[at + 1];
            hostBlock.bytes[at + 1] = high;
        }
    }
}

std::int16_t ConfigRecord::loadConfigFile(int handle) {
    std::int16_t r = readSectionHeader(*sectionHeader, handle);
    if (r != 0) {
        return r;
    }
    if (sectionHeader->kind != SECTION_SETUP) {
        return MSG_NOT_CONFIG_FILE;
    }
    if (sectionHeader->version != SETUP_FILE_VERSION || sectionHeader->revision != 0) {
        return FILE_BAD_VERSION;
    }
    if (sectionHeader->length != CONFIG_BLOCK_SIZE) {
        return SECTION_BAD_LENGTH;
    }
    // A file that ends early is accepted; what it did not fill stays zero, so nothing of
    // an earlier setup is shown or sent on.
    rawBlock = ConfigBlock{};
    if (dos::read(handle, rawBlock.bytes, CONFIG_BLOCK_SIZE) == -1) {
        dos::close(handle);
        return MSG_READ_ERROR;
    }
    convertConfigBlock();
    return 0;
}

std::int16_t ConfigRecord::saveConfigFile(int handle) {
    // A fresh header: an extra part that the file it came from had is not written back.
    sectionHeader = std::make_unique<SectionHeader>();
    sectionHeader->kind = SECTION_SETUP;
    sectionHeader->version = SETUP_FILE_VERSION;
    sectionHeader->revision = 0;
    sectionHeader->length = CONFIG_BLOCK_SIZE;
    sectionHeader->extraLength = 0;
    std::int16_t r = writeSectionHeader(*sectionHeader, handle);
    if (r != 0) {
        return r;
    }
    // dos::write stores all or fails (-1), so a short write is a failure too.
    if (dos::write(handle, rawBlock.bytes, CONFIG_BLOCK_SIZE) !=
        static_cast<int>(CONFIG_BLOCK_SIZE)) {
        dos::close(handle); // keeps errno, by which Save As tells a full disk
        return MSG_WRITE_ERROR;
    }
    return 0;
}
