/*
 * Turns a meter's set-up block into the labelled texts of the configuration window and into its
 * title. configFieldTexts walks two row tables in order; a row names a word of the block, the text
 * table for it and the rule that picks the entry. Logic transitions and the two thresholds stand
 * outside the row tables because they combine several words or bytes. The block's words must
 * already be in the host's byte order, as convertConfigBlock leaves them, since word() copies them
 * without swapping.
 */
#include "formats/config_display.h"

#include <cstdio>
#include <iterator>

#include "formats/config_record.h"

// The micro sign of ISO 8859-1.
#define MU "\xB5"

namespace {

// The position of a text is its function code, so repeated texts must stay: codes 2 and 3 both
// read "V AC". Inserting or dropping one would give the later codes wrong names.
const char* const functionTexts[] = {
    "OFF",        "OFF",         "V AC",      "V AC",        "V DC",         "mV DC",
    "mV AC",      "mVDC Hi-Z",   "Ohms",      "Conductance", "Continuity",   "Manual Diode",
    "Auto Diode", "Capacitance", "A DC",      "A AC",        "A AC",         MU "A DC",
    "mA DC",      MU "A AC",     "mA AC",     MU "A AC",     "mA AC",        "Set Up",
    "Comp Test",  "Logic",       "Self Test", "Power Up",    "WaveForm Cal",
};
static_assert(std::size(functionTexts) == 29);
// Entry 3 is empty because rowText shows the function's name for that value; it is still needed to
// keep "CAL Ohms" at 4.
const char* const readingTexts[] = {"NONE", "Hz", "dB", "", "CAL Ohms"};
const char* const displayModeTexts[] = {"Combo",  "View",      "Trend",      "Meter",
                                        "Logic",  "Comp Test", "Meter Only", "Auto Diode",
                                        "Set Up", "Self Test"};
const char* const autoManualTexts[] = {"Auto", "Manual"};
const char* const enableTexts[] = {"Disable", "Enable"};
const char* const compTestFreqTexts[] = {"2 Hz", "20 Hz", "200 Hz", "2 kHz", "18.75 kHz"};
const char* const hzTypeTexts[] = {"Freq", "+ Pulse", "- Pulse", "+ Duty", "- Duty", "Period"};
const char* const minMaxTexts[] = {"Off", "Run", "Pause"};
const char* const rmsAvgTexts[] = {"Rms", "Average"};
const char* const slopeTexts[] = {"Pos", "Neg"};
const char* const triggerTypeTexts[] = {"Auto", "Manual", "External"};
const char* const triggerModeTexts[] = {"Dual", "Single"};
const char* const dbReferenceTexts[] = {
    "2 Ohms",   "4 Ohms",   "8 Ohms",    "16 Ohms",   "50 Ohms",  "75 Ohms",
    "93 Ohms",  "110 Ohms", "125 Ohms",  "135 Ohms",  "150 Ohms", "300 Ohms",
    "600 Ohms", "900 Ohms", "1000 Ohms", "1200 Ohms",
};
const char* const trendIntervalTexts[] = {"1 sec",  "2 sec", "5 sec", "10 sec", "15 sec", "30 sec",
                                          "45 sec", "1 min", "2 min", "5 min",  "10 min", "15 min"};
const char* const trendTypeTexts[] = {"Average", "Sampled", "High Low"};
const char* const logicLevelTexts[] = {"3 V", "5 V", "TTL"};
const char* const singleScanTexts[] = {"Armed", "Captured"};
const char* const offOnTexts[] = {"Off", "On"};
const char* const timeSettingTexts[] = {
    "2 " MU "s",   "4.2 " MU "s", "8.3 " MU "s", "20 " MU "s", "50 " MU "s", "100 " MU "s",
    "200 " MU "s", "500 " MU "s", "1 ms",        "2 ms",       "5 ms",       "10 ms",
    "20 ms",       "50 ms",       "100 ms",      "200 ms",     "500 ms",     "1 sec",
    "2 sec",       "5 sec",       "Cal",         "TB Count",
};
static_assert(std::size(timeSettingTexts) == 22);
const char* const waveScaleTexts[] = {"Full Scale", "Half Scale", "1/4 Scale"};
const char* const diodeTexts[] = {"Open", "Forward", "Short", "Reverse", "Unknown"};
const char* const rangeStatusTexts[] = {"In Range", "OL"};
// Indexed by the result of logicTransitionsText, not by a word of the block.
const char* const logicTransitionTexts[] = {"High", "Low", "High && Low", "No Detect"};

// A table lookup that never reads beyond the table.
struct Table {
    const char* const* items;
    std::size_t count;
};
// Takes the count from the array's own type, so a row cannot carry a count that disagrees with its
// texts.
template <std::size_t N> constexpr Table table(const char* const (&items)[N]) {
    return {items, N};
}

// A value past the end keeps its number in the text: 7 looked up among the five reading texts
// gives "Unknown (7)".
std::string valueText(Table t, std::uint16_t value) {
    if (value < t.count) {
        return t.items[value];
    }
    return "Unknown (" + std::to_string(value) + ")";
}

// How a word picks its text: direct uses it as the index, zeroOrNot takes anything but 0 as 1, and
// reading is direct except for the one value that borrows the function's text.
enum class Rule { direct, zeroOrNot, reading };

struct FieldRow {
    // Handed to the caller with the text, to tell the fields apart. It is independent of the row's
    // position, so rows can be reordered without renumbering.
    int numberId;
    const char* label;
    // Byte offset of a 16-bit word in the block, not a word index.
    std::size_t offset;
    Table values;
    Rule rule;
};

using namespace cfg;

// Rows of the window before the thresholds, in the order they are written.
const FieldRow rowsBefore[] = {
    {80, "Function: ", FUNCTION, table(functionTexts), Rule::direct},
    {47, "Primary Reading: ", PRIMARY_READING, table(readingTexts), Rule::reading},
    {48, "Secondary Reading: ", SECONDARY_READING, table(readingTexts), Rule::reading},
    {50, "DC && AC rms: ", DC_AC_RMS, table(offOnTexts), Rule::direct},
    {37, "rms/Avg: ", RMS_AVG, table(rmsAvgTexts), Rule::direct},
    {36, "Rel: ", REL, table(offOnTexts), Rule::zeroOrNot},
    {66, "Rel Offset: ", REL_GROUP + GROUP_OVERLOAD, table(rangeStatusTexts), Rule::zeroOrNot},
    {67, "Rel Range: ", REL_GROUP + GROUP_RANGE, table(rangeNames), Rule::direct},
    {60, "Function Reading: ", FUNCTION_GROUP + GROUP_OVERLOAD, table(rangeStatusTexts),
     Rule::zeroOrNot},
    {61, "Function Range: ", FUNCTION_GROUP + GROUP_RANGE, table(rangeNames), Rule::direct},
    {63, "Hz Reading: ", HZ_GROUP + GROUP_OVERLOAD, table(rangeStatusTexts), Rule::zeroOrNot},
    {64, "Hz Reading Range: ", HZ_GROUP + GROUP_RANGE, table(rangeNames), Rule::direct},
    {55, "Hz Type: ", HZ_TYPE, table(hzTypeTexts), Rule::direct},
    {54, "Comp Test Freq: ", COMP_TEST_FREQ, table(compTestFreqTexts), Rule::direct},
    {58, "Logic Level: ", LOGIC_LEVEL, table(logicLevelTexts), Rule::direct},
    // 72, Logic Transitions, has its own rule (below).
    {49, "Display Mode: ", DISPLAY_MODE, table(displayModeTexts), Rule::direct},
    {33, "Peak Hold: ", PEAK_HOLD, table(offOnTexts), Rule::direct},
    {56, "dB: ", DB, table(offOnTexts), Rule::direct},
    {43, "dB Reference: ", DB_REFERENCE, table(dbReferenceTexts), Rule::direct},
    {38, "Time Base: ", TIME_BASE, table(autoManualTexts), Rule::direct},
    {70, "Time Setting: ", TIME_SETTING, table(timeSettingTexts), Rule::direct},
    {34, "Glitch Capture: ", GLITCH_CAPTURE, table(offOnTexts), Rule::direct},
    {35, "Single Shot: ", SINGLE_SHOT, table(offOnTexts), Rule::direct},
    {59, "Single Scan: ", SINGLE_SCAN, table(singleScanTexts), Rule::direct},
    {71, "Wave Scale: ", WAVE_SCALE, table(waveScaleTexts), Rule::direct},
    {42, "Trigger Mode: ", TRIGGER_MODE, table(triggerModeTexts), Rule::direct},
    {40, "Trigger Slope: ", TRIGGER_SLOPE, table(slopeTexts), Rule::direct},
    {41, "Trigger Type: ", TRIGGER_TYPE, table(triggerTypeTexts), Rule::direct},
};
// An index into rowsBefore: the text goes out just before entry 15, Display Mode. Adding or
// removing a row above that entry means changing this number too.
constexpr std::size_t LOGIC_TRANSITIONS_POSITION = 15; // written after Logic Level

const FieldRow rowsAfter[] = {
    {44, "Trend Interval: ", TREND_INTERVAL, table(trendIntervalTexts), Rule::direct},
    {45, "Trend Type: ", TREND_TYPE, table(trendTypeTexts), Rule::direct},
    {46, "Trend Output: ", TREND_OUTPUT, table(enableTexts), Rule::direct},
    {51, "Autorange: ", AUTORANGE, table(autoManualTexts), Rule::direct},
    {39, "Touch Hold: ", TOUCH_HOLD, table(offOnTexts), Rule::direct},
    {53, "Beeper: ", BEEPER, table(enableTexts), Rule::direct},
    {31, "Min Max: ", MIN_MAX, table(minMaxTexts), Rule::direct},
    {57, "Diode Test: ", DIODE_TEST, table(autoManualTexts), Rule::direct},
    {73, "Diode: ", DIODE, table(diodeTexts), Rule::direct},
};

// For this value both reading rows show what the FUNCTION word says instead of a text of their
// own.
constexpr std::uint16_t READING_SHOWS_FUNCTION = 3;

std::string rowText(const FieldRow& row, const ConfigBlock& b) {
    std::uint16_t value = b.word(row.offset);
    std::string text = row.label;
    switch (row.rule) {
    case Rule::direct:
        text += valueText(row.values, value);
        break;
    case Rule::zeroOrNot:
        // Folding the word to 0 or 1 keeps the lookup inside a two-entry table: a Rel word of 5
        // shows "On", never "Unknown (5)".
        text += valueText(row.values, value == 0 ? 0 : 1);
        break;
    case Rule::reading:
        // With a reading word of 3 and a FUNCTION word of 4 the text ends in "V DC". A function
        // code of 29 or more still goes through the bounds check and is shown as unknown.
        text += value == READING_SHOWS_FUNCTION ? valueText(table(functionTexts), b.word(FUNCTION))
                                                : valueText(row.values, value);
        break;
    }
    return text;
}

// Three words make one text, and their order of testing matters. The third word overrides the
// other two with "No Detect"; the first and second together give "High && Low"; the first alone
// gives "Low", and what remains is "High".
std::string logicTransitionsText(const ConfigBlock& b) {
    std::uint16_t index;
    if (b.word(LOGIC_TRANSITIONS_3) != 0) {
        index = 3;
    } else if (b.word(LOGIC_TRANSITIONS_1) != 0 && b.word(LOGIC_TRANSITIONS_2) != 0) {
        index = 2;
    } else {
        index = b.word(LOGIC_TRANSITIONS_1) != 0 ? 1 : 0;
    }
    return std::string("Logic Transitions: ") + logicTransitionTexts[index];
}

// The threshold of byte b: multiplier / divisor * (b - 128) * scale, "%.2f" and the unit.
std::string thresholdText(const RangeScale& row, std::uint8_t b, float scale) {
    // Byte 128 is the zero level, and lower bytes give negative thresholds. With multiplier 1,
    // divisor 0.1, scale 0.5 and byte 148 this is 10 * 20 * 0.5, shown as "100.00" and the unit.
    // The cast to int makes the signed subtraction explicit, and the arithmetic runs in double so
    // that the rounding is left to the two printed decimals.
    double value = static_cast<double>(row.multiplier) / static_cast<double>(row.divisor) *
                   (static_cast<int>(b) - 128) * static_cast<double>(scale);
    // Room for any float's digits: a wild scale gives a long number, never a cut one.
    char number[400];
    std::snprintf(number, sizeof number, "%.2f", value);
    return std::string(number) + row.unit;
}

} // namespace

// The position is the range code, counted from 0, so the repeated names are separate codes and
// must stay. The list goes further than the scale rows below: code 88, "100 Hz", has a name here
// but no scale.
const char* const rangeNames[RANGE_NAME_COUNT] = {
    "300mV AC",
    "3V AC",
    "30V AC",
    "300V AC",
    "1000V AC",
    "300mV AC",
    "3V AC",
    "30V AC",
    "300V AC",
    "1000V AC",
    "30V DC",
    "300V DC",
    "1000V DC",
    "300mV DC",
    "3000mV DC",
    "300mV AC",
    "3000mV AC",
    "300mV DC Hi-Z",
    "3000mV DC Hi-Z",
    "300 Ohms",
    "3K Ohms",
    "30K Ohms",
    "300K Ohms",
    "3M Ohms",
    "30M Ohms",
    "300ns",
    "3000ns",
    "300 Continuity",
    "3K Continuity",
    "30K Continuity",
    "300K Continuity",
    "3M Continuity",
    "30M Continuity",
    "Diode Manual Test",
    "Diode Auto Test",
    "10000pF Caps",
    "0.1 " MU "F Caps",
    "1" MU "F Caps",
    "10" MU "F Caps",
    "100" MU "F Caps",
    "1000" MU "F Caps",
    "10000" MU "F Caps",
    "Extra Caps",
    "3A DC",
    "10A DC",
    "3A AC",
    "10A AC",
    "3A AC",
    "10A AC",
    "300" MU "A DC",
    "3000" MU "A DC",
    "30mA DC",
    "300mA DC",
    "300" MU "A AC",
    "3000" MU "A AC",
    "30mA AC",
    "300mA AC",
    "300" MU "A AC",
    "3000" MU "A AC",
    "30mA AC",
    "300mA AC",
    "Setup",
    "Comp Test V Low",
    "Comp Test V High",
    "Comp Test A Low",
    "Comp Test A High",
    "Logic",
    "Self Test",
    "Power Up",
    "Cal First Step 1000mV",
    "Comparitor 1",
    "Comparitor 2",
    "Offset Volt 1",
    "Offset Volt 2",
    "Offset Volt 3",
    "Offset Volt 4",
    "Bias Volt 1",
    "Bias Volt 2",
    "Bias Volt 3",
    "Bias Volt 4",
    "Freq DAC 1",
    "Freq DAC 2",
    "Level Inv Gain",
    "Level Inv Offset",
    "Trigger DAC Gain",
    "Trigger DAC Offset",
    "300M Ohms Calc",
    "db Range",
    "100 Hz",
    "1000 Hz",
    "10 KHz",
    "100 KHz",
    "1 MHz",
    "10 MHz",
    "100 MHz",
    "99.9%",
    "1000 " MU "s",
    "10 ms",
    "100 ms",
    "1000 ms",
};

namespace {
// One constant for each distinct scale, so that the long table below can be checked by position.
// Each ends in the unit that thresholdText appends directly after the number, with no blank.
constexpr RangeScale MV1{1.0f, 1000.0f, "mV"};
constexpr RangeScale MV01{0.1f, 1000.0f, "mV"};
constexpr RangeScale V01{0.1f, 1.0f, "V"};
constexpr RangeScale V001{0.01f, 1.0f, "V"};
constexpr RangeScale V0001{0.001f, 1.0f, "V"};
constexpr RangeScale V00001{0.0001f, 1.0f, "V"};
constexpr RangeScale A01{0.1f, 1.0f, "A"};
constexpr RangeScale A001{0.01f, 1.0f, "A"};
constexpr RangeScale UA1000{1000.0f, 1000000.0f, MU "A"};
constexpr RangeScale UA100{100.0f, 1000000.0f, MU "A"};
constexpr RangeScale MA10{10.0f, 1000.0f, "mA"};
constexpr RangeScale MA1{1.0f, 1000.0f, "mA"};
constexpr RangeScale NONE{1.0f, 0.0f, "-"};
} // namespace

// Indexed by the same range code as rangeNames: code 43, "3A DC", lands on the first ampere row.
// Ranges without thresholds need their NONE rows, since leaving one out would move the later
// ranges onto a wrong scale and unit.
const RangeScale rangeScales[RANGE_SCALE_ROWS] = {
    // 0..18: voltages
    MV1,
    V01,
    V001,
    V0001,
    V00001,
    MV1,
    V01,
    V001,
    V0001,
    V00001,
    V001,
    V0001,
    V00001,
    MV1,
    MV01,
    MV1,
    MV01,
    MV1,
    MV01,
    // 19..42: ohms, continuity, diode, capacitance: no thresholds
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    // 43..48: amperes
    A01,
    A001,
    A01,
    A001,
    A01,
    A001,
    // 49..60: micro- and milliamperes
    UA1000,
    UA100,
    MA10,
    MA1,
    UA1000,
    UA100,
    MA10,
    MA1,
    UA1000,
    UA100,
    MA10,
    MA1,
    // 61..85: no thresholds
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
    NONE,
};

// Fills out in window order and returns how many entries were written. The two row tables and the
// logic transitions give 38 texts; a range with thresholds adds two, making 40.
std::size_t configFieldTexts(const ConfigBlock& b, float scale, ConfigFieldText* out,
                             std::size_t capacity) {
    std::size_t n = 0;
    // Once out is full, further texts are dropped without a sign, so the count returned never
    // exceeds capacity. A caller that needs the last rows has to offer room for 40.
    auto put = [&](int id, std::string text) {
        if (n < capacity) {
            out[n++] = ConfigFieldText{id, std::move(text)};
        }
    };
    for (std::size_t i = 0; i < std::size(rowsBefore); ++i) {
        if (i == LOGIC_TRANSITIONS_POSITION) {
            put(72, logicTransitionsText(b));
        }
        put(rowsBefore[i].numberId, rowText(rowsBefore[i], b));
    }

    // A range code beyond the scale table has no thresholds, like one whose multiplier is 0.
    std::uint16_t range = b.word(FUNCTION_GROUP + GROUP_RANGE);
    // The bounds test must come first, because the range code comes straight from the block and
    // the second test already indexes the table with it. For a range without thresholds both lines
    // are left out entirely, not shown as dashes.
    if (range < RANGE_SCALE_ROWS && rangeScales[range].multiplier != 0.0f) {
        const RangeScale& row = rangeScales[range];
        const std::string positive = "Positive Threshold: ";
        const std::string negative = "Negative Threshold: ";
        const std::string none = "----- ";
        // Trigger Mode 0 is "Dual", where both thresholds count. In "Single" mode the slope
        // selects one, and the other line shows dashes. The positive threshold has a separate byte
        // for each mode, while the negative one is read from the same byte in both.
        if (b.word(TRIGGER_MODE) == 0) {
            put(CONFIG_FIELD_POSITIVE_THRESHOLD,
                positive + thresholdText(row, b.bytes[THRESHOLD_DUAL_POSITIVE], scale));
            put(CONFIG_FIELD_NEGATIVE_THRESHOLD,
                negative + thresholdText(row, b.bytes[THRESHOLD_NEGATIVE], scale));
        } else if (b.word(TRIGGER_SLOPE) == 0) {
            put(CONFIG_FIELD_POSITIVE_THRESHOLD,
                positive + thresholdText(row, b.bytes[THRESHOLD_SINGLE_POSITIVE], scale));
            // The unused threshold still gets its entry, so the number of texts does not change
            // with the trigger settings.
            put(CONFIG_FIELD_NEGATIVE_THRESHOLD, negative + none);
        } else {
            put(CONFIG_FIELD_POSITIVE_THRESHOLD, positive + none);
            put(CONFIG_FIELD_NEGATIVE_THRESHOLD,
                negative + thresholdText(row, b.bytes[THRESHOLD_NEGATIVE], scale));
        }
    }

    for (const FieldRow& row : rowsAfter) {
        put(row.numberId, rowText(row, b));
    }
    return n;
}

// Setup 0 is the present configuration and shows no name. A positive setup appears with its
// number, as in "Configuration 3 - TEST"; a negative one keeps the name but has no number.
std::string configTitle(const ConfigBlock& b, std::int16_t setup) {
    if (setup == 0) {
        return "Present Configuration";
    }
    std::string name;
    // The name ends at the first zero byte or after NAME_SIZE bytes, so a name that fills its
    // whole field needs no terminator.
    for (std::size_t i = 0; i < NAME_SIZE && b.bytes[NAME + i] != 0; ++i) {
        char c = static_cast<char>(b.bytes[NAME + i]);
        // The meter writes the ohm sign as "'" and the micro sign as "$".
        if (c == '\'') {
            // 0xEA here and 0xE6 below are the ohm and micro signs of DOS code page 437, a
            // different character set from the ISO 8859-1 code in MU.
            c = static_cast<char>(0xEA);
        } else if (c == '$') {
            c = static_cast<char>(0xE6);
        }
        name += c;
    }
    std::string title = "Configuration ";
    if (setup > 0) {
        title += std::to_string(setup);
    }
    return title + " - " + name;
}
