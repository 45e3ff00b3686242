/*
 * Checks the runtime's date, time and case helpers and its one-character console input. The first
 * test formats under the user's locale before switching to "C"; the second swaps the console for
 * string streams and resets that seam at its end.
 */
#include "dos/console.h"
#include "dos/runtime.h"
#include "dos/seams.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

TEST(RuntimeTest, TimesAndCaseFollowTheCLocale) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 99, 2 and 4 print as 03/04/99.
    t.tm_year = 99;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 9;
    std::setlocale(LC_ALL, ""); // whatever the user's locale is
    char buf[10];
    EXPECT_EQ(dos::strftime(buf, sizeof buf, "%x", &t), 8u);
    EXPECT_STREQ(buf, "03/04/99");
    EXPECT_EQ(dos::strftime(buf, sizeof buf, "%X", &t), 8u);
    EXPECT_STREQ(buf, "13:05:09");
    std::setlocale(LC_ALL, "C");
    // The two bytes above 0x7F must pass through both conversions unchanged.
    char text[] = "C:\\Work\\\xC4\xB5Z";
    EXPECT_STREQ(dos::strlwr(text), "c:\\work\\\xC4\xB5z");
    EXPECT_STREQ(dos::strupr(text), "C:\\WORK\\\xC4\xB5Z");
    EXPECT_EQ(dos::tolower(0xC4), 0xC4);
}

TEST(ConsoleTest, WritesAsGivenAndReadsOneCharacter) {
    std::istringstream in(" \n y\nn");
    std::ostringstream out;
    dos::seams().console = {&in, &out};
    dos::consoleWrite("Do you want to continue? (Y/N)");
    EXPECT_EQ(out.str(), "Do you want to continue? (Y/N)");
    // Skipping passes over the blank, the line end and the next blank to reach 'y'. At the end of
    // input both modes give -1.
    EXPECT_EQ(dos::consoleReadChar(true), 'y');
    EXPECT_EQ(dos::consoleReadChar(false), '\n'); // no skipping: Enter is a character
    EXPECT_EQ(dos::consoleReadChar(true), 'n');
    EXPECT_EQ(dos::consoleReadChar(true), -1);
    EXPECT_EQ(dos::consoleReadChar(false), -1);
    dos::seams().console = {};
}
