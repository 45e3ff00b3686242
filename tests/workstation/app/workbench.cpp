/*
 * Builds and dismantles the workstation that a test runs against. A temporary directory stands in
 * for drive C: and the working directory, a simulated meter sits behind the serial port factory,
 * and a kit session holds the display, events, windows, storage and help. SetUp puts the clock,
 * ports, drive and meter in place before it starts the session; TearDown begins with the session
 * and then works back through what it stood on. The other helpers push keys, pump events through
 * the window manager and read results back, such as tones from the port log.
 */
#include "workbench.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/connection.h"
#include "app/status_line.h"
#include "dos/path.h"
#include "dos/seams.h"
#include "meter/meter_link.h"

namespace apptest {

namespace fs = std::filesystem;

ScratchDrive::ScratchDrive() {
    // mkdtemp rewrites the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/ql470-app-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    previous_ = fs::current_path();
    // The old value is copied because setenv below may invalidate getenv's pointer; hadDrive_
    // tells a variable that was unset from one that was set but empty.
    if (const char* d = std::getenv("QL470_DRIVE_C")) {
        hadDrive_ = true;
        previousDrive_ = d;
    }
    ::setenv("QL470_DRIVE_C", dir_.c_str(), 1);
    fs::current_path(dir_);
    dos::resetForTests();
}

ScratchDrive::~ScratchDrive() {
    fs::current_path(previous_);
    if (hadDrive_) {
        ::setenv("QL470_DRIVE_C", previousDrive_.c_str(), 1);
    } else {
        ::unsetenv("QL470_DRIVE_C");
    }
    dos::resetForTests();
    // With an error_code, remove_all reports failure without throwing, which would end the program
    // inside a destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string ScratchDrive::read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void ScratchDrive::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

std::string programDir() {
    return QL470_PROGRAM_DIR;
}

std::vector<int> tonesFromPortLog() {
    std::vector<int> tones;
    const auto& log = pc::portLog();
    // Written as i + 2 < size() because size() - 2 would wrap around for a log of fewer than two
    // entries.
    for (std::size_t i = 0; i + 2 < log.size(); ++i) {
        if (log[i].write && log[i].port == 0x43 && log[i].value == 0xB6 &&
            log[i + 1].port == 0x42 && log[i + 2].port == 0x42) {
            // The low byte is written first, then the high byte: 0xA9 and 0x04 give 0x04A9 = 1193,
            // and 1193180 / 1193 is 1000 Hz. A zero divisor is listed as 0 instead of being
            // divided by.
            int divisor = log[i + 1].value | (log[i + 2].value << 8);
            tones.push_back(divisor ? static_cast<int>(1193180 / divisor) : 0);
        }
    }
    return tones;
}

void pushKeys(kit::MemoryBackend& s, std::initializer_list<int> keys) {
    for (int k : keys) {
        s.pushKey(static_cast<std::uint16_t>(k));
    }
}

metersim::Config Workbench::meterConfig(std::int32_t baud, int parity) {
    metersim::Config c;
    c.identity = "QM475,V2.10,5601234";
    c.baud = baud;
    c.parity = parity;
    return c;
}

void Workbench::attachMeter(std::int32_t baud, int parity) {
    meter = std::make_unique<metersim::MemoryMeter>(meterConfig(baud, parity));
    ports = std::make_unique<serial::MemoryPortFactory>(meter.get());
    serial::setPortFactory(ports->factory());
}

void Workbench::SetUp() {
    scopedClock = std::make_unique<pc::ScopedClock>(clock);
    pc::resetPorts();
    drive = std::make_unique<ScratchDrive>();
    attachMeter(9600, 0);
    session = std::make_unique<kit::Session>();
    if (graphicsScreen) {
        screen = std::shared_ptr<kit::MemoryBackend>(
            kit::MemoryBackend::graphics(graphicsMode).release());
        display = &session->adoptDisplay(new kit::GraphicsDisplay(screen));
    } else {
        screen = std::shared_ptr<kit::MemoryBackend>(kit::MemoryBackend::text(80, 25).release());
        backend = screen.get();
        display = &session->adoptDisplay(new kit::TextDisplay(screen));
    }
    eventManager = &session->startEvents(100);
    eventManager->addDevice(new kit::KeyboardDevice(kit::DEVICE_ON));
    eventManager->addDevice(new kit::MouseDevice(kit::DEVICE_ON, kit::MOUSE_NORMAL));
    windowManager = &session->startWindows(exitRequest);
    installWorkstationTables();
    std::string argv0 = programDir() + "/ql470dos";
    storage = &session->openStorage("ql470dos.dat", new kit::PathList(argv0.c_str(), 1));
    // A failure here leaves SetUp at once with help still null; the test body is then skipped, but
    // TearDown still runs.
    ASSERT_EQ(storage->storageError, 0) << storage->errorText();
    help = &session->startHelp("ql470dos.dat", 18);
}

void Workbench::TearDown() {
    session.reset(); // and MAIN_WIN with the other windows
    theMeterLink().reset();
    syncLinkWakeSource();
    // The installed factory comes from the ports object, and that object was built on a raw
    // pointer to the meter, so they are taken down in that order.
    serial::setPortFactory({});
    ports.reset();
    meter.reset();
    drive.reset();
    scopedClock.reset();
}

MAIN_WIN& Workbench::mainWindow() {
    if (main == nullptr) {
        main = new MAIN_WIN();
        windowManager->addWindow(main);
        windowManager->mainScreenId = main->screenId;
    }
    return *main;
}

MAIN_WIN& Workbench::connectedMainWindow() {
    attachMeter(9600, 0);
    MAIN_WIN& w = mainWindow();
    w.commSettings = {0, 9600, 0};
    startupConnect(w);
    return w;
}

// Q_NO_WAIT makes an empty queue return instead of block, and maxEvents ends the loop even if
// handling events keeps producing new ones.
void Workbench::pump(int maxEvents) {
    kit::KitEvent event;
    for (int i = 0; i < maxEvents; ++i) {
        if (eventManager->getEvent(event, kit::Q_NO_WAIT) != 0) {
            return;
        }
        windowManager->handleEvent(event);
    }
}

// Creates the main window if no test step has done so yet. A null answer becomes "", so the result
// can be compared as a string.
const char* Workbench::statusLineText() {
    auto* text = static_cast<const char*>(
        mainWindow().statusLine->handleRequest(kit::REQ_GET_TEXT, nullptr, STATUS_FIELD_ID));
    return text ? text : "";
}

} // namespace apptest
