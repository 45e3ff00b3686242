#pragma once
// A meter setup: the 176-byte block as the meter sends it ("QD n"), takes it
// ("PM n") and setup files (.47c) store it, its copy in the PC's byte order for
// the display, and the meter's threshold scale ("QW 0"). The exchanges with the
// meter are the setup commands'.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/data_file.h"

constexpr std::size_t CONFIG_BLOCK_SIZE = 176;

// Offsets of the block's fields (words are big-endian on the link and in files).
namespace cfg {
constexpr std::size_t FUNCTION = 0x02;
constexpr std::size_t PRIMARY_READING = 0x04;
constexpr std::size_t SECONDARY_READING = 0x06;
constexpr std::size_t DISPLAY_MODE = 0x08;
constexpr std::size_t DC_AC_RMS = 0x0A;
constexpr std::size_t AUTORANGE = 0x0C;
constexpr std::size_t BEEPER = 0x10;
constexpr std::size_t COMP_TEST_FREQ = 0x12;
constexpr std::size_t HZ_TYPE = 0x14;
constexpr std::size_t DB = 0x16;
constexpr std::size_t DIODE_TEST = 0x18;
constexpr std::size_t MIN_MAX = 0x1A;
constexpr std::size_t PEAK_HOLD = 0x1E;
constexpr std::size_t GLITCH_CAPTURE = 0x20;
constexpr std::size_t SINGLE_SHOT = 0x22;
constexpr std::size_t REL = 0x24;
constexpr std::size_t RMS_AVG = 0x26;
constexpr std::size_t TIME_BASE = 0x28;
constexpr std::size_t TOUCH_HOLD = 0x2A;
constexpr std::size_t TRIGGER_SLOPE = 0x2C;
constexpr std::size_t TRIGGER_TYPE = 0x2E;
constexpr std::size_t TRIGGER_MODE = 0x30;
constexpr std::size_t DB_REFERENCE = 0x32;
constexpr std::size_t TREND_INTERVAL = 0x34;
constexpr std::size_t TREND_TYPE = 0x36;
constexpr std::size_t TREND_OUTPUT = 0x38;
constexpr std::size_t LOGIC_LEVEL = 0x3A;
constexpr std::size_t SINGLE_SCAN = 0x3E;
// Reading groups of 18 bytes; in each, the range code at +4 and the overload flag at +6.
constexpr std::size_t FUNCTION_GROUP = 0x50;
constexpr std::size_t HZ_GROUP = 0x62;
constexpr std::size_t REL_GROUP = 0x74;
constexpr std::size_t GROUP_RANGE = 0x04;
constexpr std::size_t GROUP_OVERLOAD = 0x06;
constexpr std::size_t TIME_SETTING = 0x88;
constexpr std::size_t THRESHOLD_DUAL_POSITIVE = 0x8A; // bytes, 128 is zero
constexpr std::size_t THRESHOLD_NEGATIVE = 0x8B;
constexpr std::size_t THRESHOLD_SINGLE_POSITIVE = 0x8C;
constexpr std::size_t WAVE_SCALE = 0x8E;
constexpr std::size_t LOGIC_TRANSITIONS_1 = 0x90;
constexpr std::size_t LOGIC_TRANSITIONS_2 = 0x92;
constexpr std::size_t LOGIC_TRANSITIONS_3 = 0x94;
constexpr std::size_t DIODE = 0x96;
constexpr std::size_t NAME = 0x98; // 20 bytes, NUL-ended when shorter
constexpr std::size_t NAME_SIZE = 20;
constexpr std::size_t VALID = 0xAC; // 0: nothing to show
} // namespace cfg

// A run of the block, first and last byte inclusive.
struct ConfigRun {
    std::uint8_t first;
    std::uint8_t last;
};
// The block's 16-bit words (73 in all) and the bytes that no conversion touches.
extern const ConfigRun configWordRuns[6];
extern const ConfigRun configByteRuns[5];

struct ConfigBlock {
    std::uint8_t bytes[CONFIG_BLOCK_SIZE] = {};

    // The word at offset in the PC's byte order (read a hostBlock with it).
    std::uint16_t word(std::size_t offset) const;
};

// The program-wide threshold scale, 0.0 until "QW 0" has been answered.
extern float thresholdScale;

// The setup that MAIN_WIN shows.
struct ConfigRecord {
    ConfigRecord();
    ~ConfigRecord();
    ConfigRecord(const ConfigRecord&) = delete;
    ConfigRecord& operator=(const ConfigRecord&) = delete;

    ConfigBlock rawBlock;  // as received or as the file held it; what "PM" sends and files store
    ConfigBlock hostBlock; // rawBlock with its words in the PC's byte order
    std::unique_ptr<SectionHeader> sectionHeader;

    // From a handle standing behind the identity block: the section header and the
    // block. 0; -996 (handle closed); -988 not a setup, -978 version, -975 length
    // (handle open). A file that ends early leaves the rest of the block zero.
    std::int16_t loadConfigFile(int handle);
    // To a handle standing behind a freshly written identity block: the setup's
    // section header (no extra part) and rawBlock. 0, or -995 with the handle closed
    // and errno telling why (ENOSPC: disk full). The handle stays open on success.
    std::int16_t saveConfigFile(int handle);
    // hostBlock := rawBlock with the bytes of every word exchanged.
    void convertConfigBlock();
};
