/*
 * Parses the start switches and derives from the working directory the program directory and the
 * full path of the temporary trend file.
 */
#include <cctype>
#include <cstring>

#include "app/startup.h"

// Collects into a local copy, so an unknown switch returns false with the caller's switches
// untouched. Matching is case-sensitive.
bool parseSwitches(int argc, const char* const* argv, StartSwitches& switches) {
    StartSwitches found;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/n") == 0) {
            found.noConnect = true;
        } else if (std::strcmp(argv[i], "/t") == 0) {
            found.text = true;
        } else if (std::strcmp(argv[i], "/e") == 0) {
            found.ega = true;
        } else {
            return false;
        }
    }
    switches = found;
    return true;
}

char programDirectory[PROGRAM_DIRECTORY_SIZE];

void setProgramDirectory(const char* workingDirectory) {
    std::size_t n = 0;
    for (; workingDirectory[n] != '\0' && n + 1 < PROGRAM_DIRECTORY_SIZE; ++n) {
        programDirectory[n] =
            static_cast<char>(std::tolower(static_cast<unsigned char>(workingDirectory[n])));
    }
    programDirectory[n] = '\0';
    // A drive root ("c:\") already ends in its backslash.
    bool root = n == 3 && programDirectory[1] == ':' && programDirectory[2] == '\\';
    // Needs room for both the backslash and the NUL.
    if (!root && n + 1 < PROGRAM_DIRECTORY_SIZE) {
        programDirectory[n++] = '\\';
        programDirectory[n] = '\0';
    }
    static const char name[] = "trend.tmp";
    // sizeof name counts the NUL: "C:\DOS" becomes "c:\dos\", n is 7, and 7 + 10 = 17 bytes must
    // fit. Otherwise the path is left empty, which doTrendStart tests for before recording.
    if (n + sizeof name <= TREND_TEMP_PATH_SIZE) {
        std::memcpy(trendTempPath, programDirectory, n);
        std::memcpy(trendTempPath + n, name, sizeof name);
    } else {
        trendTempPath[0] = '\0';
    }
}
