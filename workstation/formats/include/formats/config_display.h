#pragma once
// The setup window's texts: one label and value per field, the trigger
// thresholds and the title that names the setup.

#include <cstddef>
#include <cstdint>
#include <string>

struct ConfigBlock;

// Number ids of the setup window's fields.
constexpr int CONFIG_FIELD_POSITIVE_THRESHOLD = 75;
constexpr int CONFIG_FIELD_NEGATIVE_THRESHOLD = 76;

// The divisor, multiplier and unit of a range code's threshold lines.
struct RangeScale {
    float divisor;
    float multiplier; // 0: the range has no thresholds
    char unit[4];
};
constexpr std::size_t RANGE_SCALE_ROWS = 86;
extern const RangeScale rangeScales[RANGE_SCALE_ROWS];
constexpr std::size_t RANGE_NAME_COUNT = 100;
extern const char* const rangeNames[RANGE_NAME_COUNT];

// One field of the window: its number id and its whole text (label and value).
struct ConfigFieldText {
    int numberId;
    std::string text;
};

// The texts of the 39 table rows and of the thresholds for a block in the PC's
// byte order, in the order they are written. The threshold fields are left out
// when the function range has no thresholds. A value outside its table reads
// "Unknown (n)".
std::size_t configFieldTexts(const ConfigBlock& hostBlock, float scale, ConfigFieldText* out,
                             std::size_t capacity);
constexpr std::size_t CONFIG_FIELD_TEXTS_MAX = 40;

// The setup window's title for setup 0..7, or -1 for a setup from a file; the
// name part holds code page 437 bytes (0xEA ohm, 0xE6 micro).
std::string configTitle(const ConfigBlock& hostBlock, std::int16_t setup);
