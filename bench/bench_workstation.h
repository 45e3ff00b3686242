#pragma once
// The workstation as main builds it, on a display the benchmark makes, with the data
// file of the built program in `programDir`; taken down in main's order, the link
// closed last.
#include <string>

#include "app/main_win.h"
#include "app/startup.h"
#include "kit/kit.h"
#include "meter/meter_link.h"

namespace bench {

struct Workstation {
    Workstation(kit::Display* display_, const char* programDir) : display(display_) {
        events = new kit::EventManager(display, 100);
        windows = new kit::WindowManager(display, events, nullptr);
        installWorkstationTables();
        std::string argv0 = std::string(programDir) + "/ql470dos";
        path = new kit::PathList(argv0.c_str(), 1);
        kit::setSearchPath(path);
        storage = new kit::UI_STORAGE("ql470dos.dat", 1);
        kit::setDefaultStorage(storage);
        main = new MAIN_WIN();
        windows->addWindow(main);
    }
    ~Workstation() {
        delete windows; // and MAIN_WIN
        delete events;
        delete storage;
        kit::setDefaultStorage(nullptr);
        delete path;
        kit::setSearchPath(nullptr);
        delete display;
        theMeterLink().closeLink();
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    kit::Display* display;
    kit::EventManager* events = nullptr;
    kit::WindowManager* windows = nullptr;
    kit::PathList* path = nullptr;
    kit::UI_STORAGE* storage = nullptr;
    MAIN_WIN* main = nullptr;
};

} // namespace bench
