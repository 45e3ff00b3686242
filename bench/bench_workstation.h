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
    Workstation(kit::Display* display_, const char* programDir)
        : display(&session.adoptDisplay(display_)) {
        events = &session.startEvents(100);
        windows = &session.startWindows();
        installWorkstationTables();
        std::string argv0 = std::string(programDir) + "/ql470dos";
        storage = &session.openStorage("ql470dos.dat", new kit::PathList(argv0.c_str(), 1));
        main = new MAIN_WIN();
        windows->addWindow(main);
    }
    ~Workstation() {
        session.end(); // and MAIN_WIN
        theMeterLink().closeLink();
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    kit::Session session;
    kit::Display* display;
    kit::EventManager* events = nullptr;
    kit::WindowManager* windows = nullptr;
    kit::UI_STORAGE* storage = nullptr;
    MAIN_WIN* main = nullptr;
};

} // namespace bench
