#pragma once
// A workstation on the in-memory display and the in-memory serial port, on
// virtual time: the kit's managers, the UI data file, a scratch drive C: and a
// simulated meter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_win.h"
#include "app/startup.h"
#include "kit/kit.h"
#include "kit/memory_display.h"
#include "metersim/memory_meter.h"
#include "pc/clock.h"
#include "pc/ports.h"
#include "serial/memory_port.h"
#include "views/codes.h"

namespace apptest {

// A scratch directory that is drive C: and the current directory.
class ScratchDrive {
public:
    ScratchDrive();
    ~ScratchDrive();
    const std::filesystem::path& path() const { return dir_; }
    std::string read(const std::string& name) const; // the file's bytes, "" when missing
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
    std::string previousDrive_;
    bool hadDrive_ = false;
};

// Directory of the built ql470dos and its ql470dos.dat.
std::string programDir();

// Frequencies of the tones sounded since the port log was cleared, in order.
std::vector<int> tonesFromPortLog();

// Raw key presses.
void pushKeys(kit::MemoryBackend& screen, std::initializer_list<int> keys);

// The kit's managers over a text screen, the data file as default storage, the
// program's tables, a scratch drive and a simulated meter behind the serial ports.
class Workbench : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // MAIN_WIN shown in the window manager (as main builds it).
    MAIN_WIN& mainWindow();
    // mainWindow() after the start-up connection to a meter at 9600 baud, no parity
    // (put behind the ports first); the caller checks that it connected.
    MAIN_WIN& connectedMainWindow();
    // Runs the window manager on queued input until the queue and the input are empty.
    void pump(int maxEvents = 200);
    // Number of windows the window manager holds.
    std::size_t windowCount() const { return windowManager->windows().size(); }
    kit::UIW_WINDOW* frontWindow() const { return windowManager->front(); }
    const char* statusLineText();

    // Set before SetUp (in a derived fixture's constructor): a 640 by 480 graphics
    // screen in place of the 80 by 25 text screen.
    bool graphicsScreen = false;
    int graphicsMode = 4; // 4: 640x480, 3: 640x350

    pc::ManualClock clock{0, 1};
    std::unique_ptr<pc::ScopedClock> scopedClock;
    std::unique_ptr<ScratchDrive> drive;
    std::shared_ptr<kit::MemoryBackend> screen;
    std::unique_ptr<kit::Session> session; // the kit's objects below
    kit::Display* display = nullptr;
    kit::MemoryBackend* backend = nullptr; // the text display's (screen)
    kit::EventManager* eventManager = nullptr;
    kit::WindowManager* windowManager = nullptr;
    kit::UI_STORAGE* storage = nullptr;
    kit::UI_HELP_SYSTEM* help = nullptr;
    MAIN_WIN* main = nullptr;

    metersim::Config meterConfig(std::int32_t baud, int parity);
    std::unique_ptr<metersim::MemoryMeter> meter;
    std::unique_ptr<serial::MemoryPortFactory> ports;
    // Puts the meter behind the ports at baud and parity (replacing any).
    void attachMeter(std::int32_t baud, int parity);
};

} // namespace apptest
