#pragma once
// install: copies the workstation's program files from the distribution
// floppy into a directory the user types.

#include <cstdint>

// Free memory below this asks whether to go on.
constexpr std::int32_t INSTALL_MEMORY_THRESHOLD = 161000;

// The whole program; its exit code is always 0.
int installMain();

// 1 when a sector can be read from drive 0 (A:) or 1 (B:), else 0.
std::int16_t probeFloppy(std::int16_t drive);
// 1 when the file can be opened for reading and writing, else 0.
std::int16_t fileExists(const char* path);

namespace kit {
class Display;
class WindowManager;
} // namespace kit
class INSTALL_WINDOW;

// Creates INSTALL_WINDOW, shows it as the main window (the destination field a
// little taller on 350-line screens) and returns it.
INSTALL_WINDOW* showInstallWindow(kit::Display& display, kit::WindowManager& windowManager);

// The classes insui.dat may use, and no user functions.
void installInstallerTables();
