#pragma once
// ql470dos start-up: switches, program-wide values, the main function and the
// out-of-memory handler.

#include <cstddef>
#include <cstdint>

#include "dos/path.h"
#include "views/trend_window.h"

namespace kit {
class Display;
class EventManager;
class WindowManager;
} // namespace kit

// The screen and the two managers. workstationMain creates and deletes them; each
// one's constructor puts it in the kit's slot and its destructor empties it, so
// these read the kit's slots (kit::display() and the others), the one route to them.
kit::Display* theDisplay();
kit::EventManager* theEventManager();
kit::WindowManager* theWindowManager();

// Room for any start directory the host can reach, so that trend.tmp stays in
// it however deep it lies.
constexpr std::size_t PROGRAM_DIRECTORY_SIZE = dos::PATH_SIZE + 1;
// Working directory at start in DOS form, lower case, ending in a backslash.
extern char programDirectory[PROGRAM_DIRECTORY_SIZE];
// programDirectory + "trend.tmp" (trendTempPath) is the trend window's.
static_assert(TREND_TEMP_PATH_SIZE == PROGRAM_DIRECTORY_SIZE + 16);

struct StartSwitches {
    bool noConnect = false; // "/n"
    bool text = false;      // "/t"
    bool ega = false;       // "/e": 640 by 350 graphics, wins over "/t"
};

// Each argument after argv[0] must be exactly "/n", "/t" or "/e"; false at the
// first that is not.
bool parseSwitches(int argc, const char* const* argv, StartSwitches& switches);

// Fills programDirectory and trendTempPath from a working directory in DOS form
// ("C:\WORK" or "C:\").
void setProgramDirectory(const char* workingDirectory);

// Free memory below this asks whether to go on.
constexpr std::int32_t MEMORY_THRESHOLD = 150000;

// The whole program: returns its exit code (0 normal end or declined at the memory
// warning, 1 invalid switch or missing ql470dos.dat).
int workstationMain(int argc, char** argv);

// Handler of failed allocations: tears down what exists, prints "Out of Memory!",
// ends the program with exit code 0.
[[noreturn]] void outOfMemory();

// The program's user table (and object table) for the data file.
void installWorkstationTables();

// While on, a serial transfer in progress (a picture takes a minute at 1200 baud,
// and takes no events meanwhile) and a wait for a printer stop once a termination
// signal has come, so that the program ends within a second from any state.
void stopTransfersOnTermination(bool on);
