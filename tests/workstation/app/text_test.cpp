// Message texts, status texts, identity splitting, switches, program directory
// and the comm.cfg format.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>

#include "app/connection.h"
#include "app/startup.h"
#include "formats/comm_settings.h"
#include "formats/message_table.h"
#include "views/status_text.h"

// Compares the table row by row with a list sorted by code, which checks order, completeness and
// uniqueness at once: 20 rows from -1000 to -981.
TEST(MessageTable, HoldsEveryCodeOnceInAscendingOrderWithItsText) {
    // The texts as they stand, typos and double blanks included.
    const struct {
        std::int16_t code;
        const char* text;
    } expected[] = {
        {-1000, "Configuration has been sent successfully."},
        {-999, "Communication problems. Check communication settings and cable."},
        {-998, "Communication problems. Error code: %s"},
        {-997, "Can't access file %s, make sure the path is correct."},
        {-996, "Read error encountered while trying to read file %s."},
        {-995, "Write error encountered while trying to write to file %s.  Make sure there is "
               "enough space on the disk."},
        {-994, "%s is not a valid file or directory."},
        {-993, "Invalid File extension."},
        {-992, "The file extension for file %s is too long."},
        {-991, "The file name %s is too long."},
        {-990, "The file %s is not a valid .47t file."},
        {-989, "The file %s is not a valid .47s file."},
        {-988, "The file %s is not a valid .47c file."},
        {-987, "Error writing to the disk in drive %s.  Make sure it is not write protected."},
        {-986, "Not enough disk space to save file %s."},
        {-985, "Error writing to the comm.cfg file.  Default communication settings will be used "
               "when the program startup next time."},
        {-984, "Error reading from the comm.cfg file.  Default communication setttings will be "
               "used."},
        {-983, "Invalid picture data"},
        {-982, "Disk error occurred while processing:\n%s\n\nTrend has been stopped."},
        {-981, "Printer error detected.\nCheck the printer and try again."},
    };
    // An ASSERT because the loop below indexes the expected list by the table's own row count.
    ASSERT_EQ(MESSAGE_TABLE_ROWS, std::size(expected));
    for (std::size_t i = 0; i < MESSAGE_TABLE_ROWS; ++i) {
        EXPECT_EQ(messageTable[i].code, expected[i].code) << "row " << i;
        EXPECT_STREQ(messageTable[i].text, expected[i].text) << expected[i].code;
    }
}

TEST(MessageTable, FormatsTheArgumentWithoutInterpretingIt) {
    // The argument replaces %s as plain text, so percent signs inside it survive. A null argument
    // counts as empty, which leaves two blanks in "name  is". Texts without %s ignore the
    // argument, and an unknown code such as -5 gives an empty string.
    struct Case {
        std::int16_t code;
        const char* argument;
        const char* expected;
    } cases[] = {
        {MSG_COMM_FAILED, "ignored",
         "Communication problems. Check communication settings and cable."},
        {MSG_NAME_TOO_LONG, nullptr, "The file name  is too long."},
        {MSG_NAME_TOO_LONG, "%s%n%d", "The file name %s%n%d is too long."},
        {MSG_TREND_DISK_ERROR, "12:00:00 1.234 V",
         "Disk error occurred while processing:\n12:00:00 1.234 V\n\nTrend has been stopped."},
        {MSG_PRINTER_ERROR, nullptr, "Printer error detected.\nCheck the printer and try again."},
        {-5, "x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatMessage(c.code, c.argument), c.expected) << c.code;
    }
}

TEST(MessageTable, CutsAtTheLongestMessage) {
    // Uncut, the text would have 14 + 400 + 13 = 427 characters, more than a message may hold. The
    // cut falls at the end, so the opening words stay.
    std::string longName(400, 'a');
    std::string text = formatMessage(MSG_NAME_TOO_LONG, longName.c_str());
    EXPECT_EQ(text.size(), MESSAGE_MAX_LENGTH);
    EXPECT_EQ(text.rfind("The file name aaa", 0), 0u);
}

TEST(StatusText, ComposesEveryState) {
    MeterIdentityView id{"47X", "1234567", "V1.02"};
    // Ports are stored from zero, so 1 reads as COM2. Parity 0, 1 and 2 read as none, odd and
    // even; an unknown value such as 3 leaves an empty word and so two blanks before "parity".
    CommSettings com2{1, 19200, 2};
    struct Case {
        std::int16_t state;
        CommSettings settings;
        const char* expected;
    } cases[] = {
        {STATUS_CONNECTED, com2, "Connected to 47X Serial #1234567 V1.02 - Trend is Stopped"},
        {STATUS_TREND_RUNNING, com2, "Connected to 47X Serial #1234567 V1.02 - Trend is Running"},
        {STATUS_NO_CONNECTION, com2, "No Communications Connection"},
        {STATUS_CONNECTING, com2,
         "Trying to connect to a Morva 47x using COM2 at 19200 baud with even parity"},
        {STATUS_AUTO_CONNECT, CommSettings{0, 1200, 0},
         "AutoConnect using COM1 at 1200 baud with no parity.  Press ESC to stop"},
        {STATUS_AUTO_CONNECT, CommSettings{0, 4800, 1},
         "AutoConnect using COM1 at 4800 baud with odd parity.  Press ESC to stop"},
        {STATUS_CONNECTING, CommSettings{0, 2400, 3},
         "Trying to connect to a Morva 47x using COM1 at 2400 baud with  parity"},
        {STATUS_GETTING_CONFIG, com2, "Trying to get configuration data"},
        {STATUS_SENDING_CONFIG, com2, "Trying to send configuration data"},
        {STATUS_GETTING_PICTURE, com2, "Trying to get picture data"},
        {STATUS_PRINTING, com2, "Printing..."},
    };
    for (const Case& c : cases) {
        // Preset so that a write by a state with a fixed text would show.
        char buffer[STATUS_TEXT_SIZE] = "unchanged";
        const char* text = composeStatus(c.state, id, c.settings, buffer);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.expected) << c.state;
        // Texts that carry the identity or the settings are built in the caller's buffer and
        // returned from there. The others return a pointer elsewhere and leave the buffer alone,
        // so callers must use the returned pointer and not the buffer.
        bool composed = c.state <= STATUS_TREND_RUNNING || c.state == STATUS_CONNECTING ||
                        c.state == STATUS_AUTO_CONNECT;
        EXPECT_EQ(text == buffer, composed);
        if (!composed) {
            EXPECT_STREQ(buffer, "unchanged");
        }
    }
}

TEST(StatusText, EmptyIdentityKeepsItsBlanksAndOutOfRangeStatesGiveNothing) {
    char buffer[STATUS_TEXT_SIZE];
    // Empty fields keep the blanks around them: two after "to" and two after "#".
    MeterIdentityView empty{"", "", ""};
    EXPECT_STREQ(composeStatus(STATUS_CONNECTED, empty, {}, buffer),
                 "Connected to  Serial #  - Trend is Stopped");
    // States outside the known range give null, so a caller has to check the result before it
    // prints it.
    EXPECT_EQ(composeStatus(9, empty, {}, buffer), nullptr);
    EXPECT_EQ(composeStatus(-1, empty, {}, buffer), nullptr);
}

TEST(StatusText, NeverOverflowsItsBuffer) {
    std::string huge(300, 'M');
    // The eight extra bytes are a guard area behind the part that composeStatus may use.
    char buffer[STATUS_TEXT_SIZE + 8];
    std::memset(buffer, 'x', sizeof buffer);
    // composeStatus takes an array of exactly STATUS_TEXT_SIZE, so the larger buffer is passed as
    // a reference to its first part.
    auto& inner = reinterpret_cast<char(&)[STATUS_TEXT_SIZE]>(buffer);
    composeStatus(STATUS_CONNECTED, {huge.c_str(), huge.c_str(), huge.c_str()}, {}, inner);
    // The identity alone is far too long, so the text must fill the buffer up to the terminating
    // zero and no further.
    EXPECT_EQ(std::strlen(buffer), STATUS_TEXT_SIZE - 1);
    for (std::size_t i = STATUS_TEXT_SIZE; i < sizeof buffer; ++i) {
        EXPECT_EQ(buffer[i], 'x');
    }
    // The largest 16-bit port and 32-bit baud rate give the longest numbers in this text, and it
    // must still fit.
    composeStatus(STATUS_AUTO_CONNECT, {"", "", ""}, CommSettings{32767, 2147483647, 2}, inner);
    EXPECT_LT(std::strlen(buffer), STATUS_TEXT_SIZE);
}

TEST(Identity, SplitsAtCommasAsTheTokenSplitterDoes) {
    // Runs of commas count as one separator and leading ones are skipped, so an empty field
    // vanishes and later ones move up. Blanks are kept, fields after the third are ignored and
    // missing ones become empty. In the last case 10, 8 and 9 characters are cut to 9, 7 and 8,
    // leaving room for the terminator.
    struct Case {
        const char* reply;
        const char* model;
        const char* version;
        const char* serial;
    } cases[] = {
        {"A,B,C", "A", "B", "C"},
        {"A,,B,C", "A", "B", "C"},
        {",,A,B,C,D,E", "A", "B", "C"},
        {"A B, V1 ,7", "A B", " V1 ", "7"},
        {"A,B", "A", "B", ""},
        {"", "", "", ""},
        // Fields longer than their buffers are cut, never written past.
        {"MODELXLONG,VERSIONX,SERIALXXX", "MODELXLON", "VERSION", "SERIALXX"},
    };
    for (const Case& c : cases) {
        // splitIdentity is given a writable copy. The longest reply has 29 characters and so just
        // fits with its terminator.
        char reply[30];
        std::snprintf(reply, sizeof reply, "%s", c.reply);
        // A guard follows each buffer. All members are char arrays, so no padding lies between a
        // buffer and its guard, and a write one byte too far is caught.
        struct {
            char model[10];
            char guard1[4];
            char version[8];
            char guard2[4];
            char serial[9];
            char guard3[4];
        } out;
        // Also leaves the buffers without a terminator, so an empty result proves that the
        // function wrote one.
        std::memset(&out, '#', sizeof out);
        splitIdentity(reply, out.model, sizeof out.model, out.version, sizeof out.version,
                      out.serial, sizeof out.serial);
        EXPECT_STREQ(out.model, c.model) << c.reply;
        EXPECT_STREQ(out.version, c.version) << c.reply;
        EXPECT_STREQ(out.serial, c.serial) << c.reply;
        EXPECT_EQ(std::string(out.guard1, 4), "####");
        EXPECT_EQ(std::string(out.guard2, 4), "####");
        EXPECT_EQ(std::string(out.guard3, 4), "####");
    }
}

TEST(Switches, AcceptsOnlyTheThreeExactSwitches) {
    // Repeats and combinations are accepted; choosing between /t and /e is left to the display
    // choice. Upper case, a dash, extra letters or a trailing blank make the whole command line
    // invalid.
    struct Case {
        std::vector<const char*> args;
        bool ok;
        StartSwitches expected;
    } cases[] = {
        {{}, true, {}},
        {{"/n", "/n"}, true, {true, false, false}},
        {{"/t"}, true, {false, true, false}},
        {{"/t", "/e"}, true, {false, true, true}},
        {{"/e", "/t", "/n"}, true, {true, true, true}},
        {{"/N"}, false, {}},
        {{"-n"}, false, {}},
        {{"/n", "/tt"}, false, {}},
        {{"/t "}, false, {}},
    };
    for (const Case& c : cases) {
        // The first entry stands for the program name, which the parser must skip.
        std::vector<const char*> argv{"ql470dos"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        StartSwitches s;
        ASSERT_EQ(parseSwitches(static_cast<int>(argv.size()), argv.data(), s), c.ok);
        // The fields are compared only after success; this test promises nothing about them after
        // a refusal.
        if (c.ok) {
            EXPECT_EQ(s.noConnect, c.expected.noConnect);
            EXPECT_EQ(s.text, c.expected.text);
            EXPECT_EQ(s.ega, c.expected.ega);
        }
    }
}

TEST(ProgramDirectory, LowerCaseWithOneBackslash) {
    // A root already ends in a backslash and gets no second one, while "C:\WORK" below gets one
    // added. Both paths are set together and put into lower case.
    setProgramDirectory("C:\\");
    EXPECT_STREQ(programDirectory, "c:\\");
    EXPECT_STREQ(trendTempPath, "c:\\trend.tmp");
    setProgramDirectory("C:\\WORK");
    EXPECT_STREQ(programDirectory, "c:\\work\\");
    EXPECT_STREQ(trendTempPath, "c:\\work\\trend.tmp");
    // However deep the start directory, trend.tmp stays in it.
    std::string deep = "C:\\" + std::string(200, 'D');
    // With 203 characters in, the directory becomes 204 and the trend path 213. A shorter buffer
    // would cut the name and put the file elsewhere.
    setProgramDirectory(deep.c_str());
    std::string lower = "c:\\" + std::string(200, 'd') + "\\";
    EXPECT_EQ(programDirectory, lower);
    EXPECT_EQ(trendTempPath, lower + "trend.tmp");
}

TEST(CommCfg, ReadsValidatesAndRejects) {
    // Two kinds of bad content differ in effect. A readable number outside the allowed values is
    // replaced on its own: 5, 2000 and 7 become 0, 1200 and 0, while a valid 19200 between two bad
    // values stays. A missing, unreadable or oversized number rejects the whole file. Wrapped to
    // 32 bits, 4294977296 would pass for 10000, so the size must be checked before narrowing.
    struct Case {
        const char* content;
        bool ok;
        CommSettings expected;
    } cases[] = {
        {"1\r\n9600\r\n2\r\n", true, {1, 9600, 2}},
        {"5\n2000\n7\n", true, {0, 1200, 0}},
        {"-1\n19200\n-1\n", true, {0, 19200, 0}},
        {"1\n9600\n", false, {}},
        {"", false, {}},
        {"x\n9600\n1\n", false, {}},
        {"40000\n9600\n1\n", false, {}},   // beyond 16 bits
        {"1\n4294977296\n1\n", false, {}}, // beyond 32 bits
    };
    for (const Case& c : cases) {
        std::istringstream in(c.content);
        // Valid values that differ from the replacements 0, 1200 and 0, so a reset to defaults on
        // failure would be noticed.
        CommSettings s{1, 4800, 1};
        EXPECT_EQ(readCommSettings(in, s), c.ok) << c.content;
        if (c.ok) {
            EXPECT_EQ(s, c.expected) << c.content;
        } else {
            EXPECT_EQ(s, (CommSettings{1, 4800, 1})) << "untouched on failure";
        }
    }
}

TEST(CommCfg, WritesThreeLinesAtTheStartDirectory) {
    std::ostringstream out;
    writeCommSettings(out, {1, 19200, 2});
    // Only line feeds are written here; the carriage returns that the start tests find in comm.cfg
    // are added outside this function.
    EXPECT_EQ(out.str(), "1\n19200\n2\n");
    // As with the program directory, a root gets no second backslash, but here the case of the
    // letters is kept.
    EXPECT_EQ(commCfgPath("C:\\"), "C:\\comm.cfg");
    EXPECT_EQ(commCfgPath("C:\\TOOLS"), "C:\\TOOLS\\comm.cfg");
    std::string deep = "C:\\" + std::string(200, 'x');
    EXPECT_EQ(commCfgPath(deep), deep + "\\comm.cfg");
    // Appending to an empty directory would give "\comm.cfg", a file in the root of the current
    // drive; the empty result prevents that.
    EXPECT_EQ(commCfgPath(""), "") << "an unknown start directory is no drive root";
}
