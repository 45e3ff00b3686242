// The trend listing on the printer: a header from the window's texts, the
// heading lines, every recorded line, a form feed.
#include <iomanip>
#include <ostream>
#include <string>

#include "app/message_window.h"
#include "data/trend_window.h"
#include "dos/stream.h"
#include "kit/event_manager.h"
#include "kit/globals.h"

using namespace kit;

namespace {

// A field that is missing or has no text reads as an empty string, so the rest of its line still
// prints.
const char* textOf(UIW_WINDOW& window, int number) {
    auto* field =
        static_cast<UI_WINDOW_OBJECT*>(window.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
    const char* text = field != nullptr ? static_cast<const char*>(field->handleRequest(REQ_GET_TEXT))
                                        : nullptr;
    return text != nullptr ? text : "";
}

void mouse(int state) {
    if (EventManager* em = kit::eventManager()) {
        em->setDeviceState(DEVICE_MOUSE, state);
    }
}

} // namespace

// printerSelect 1 takes LPT2, every other value LPT1. The printer is tested line by line, so a
// failure ends the job early. The trend's read position is remembered and put back, because the
// stream is the one the trend list holds.
void TrendWindow::printTrend(std::int16_t printerSelect) {
    dos::ofstream printer(printerSelect == 1 ? "LPT2" : "LPT1");
    mouse(MOUSE_WAIT);
    dos::fstream* trend = trendList != nullptr ? trendList->trendStream : nullptr;
    bool positioned = false;
    std::streampos remembered = 0;
    // positioned stays false until the read position is known, so a null trend is not touched
    // here. The mouse is set back to normal before the message shows.
    auto fail = [&] {
        printer.close();
        if (positioned) {
            trend->clear();
            trend->seekg(remembered);
        }
        mouse(MOUSE_NORMAL);
        showErrorMessage(MSG_PRINTER_ERROR);
    };
    if (!printer.good() || trend == nullptr) {
        fail();
        return;
    }
    printer << textOf(*this, 4) << std::setw(9) << textOf(*this, TREND_START_DATE) << ' '
            << textOf(*this, 57) << ' ' << textOf(*this, TREND_START_TIME) << '\n';
    if (!printer.good()) {
        fail();
        return;
    }
    printer << textOf(*this, 52) << std::setw(9) << textOf(*this, TREND_STOP_DATE) << ' '
            << textOf(*this, 58) << ' ' << textOf(*this, TREND_STOP_TIME) << '\n';
    if (!printer.good()) {
        fail();
        return;
    }
    printer << textOf(*this, 5) << std::setw(9) << textOf(*this, TREND_SAMPLE_COUNT) << '\n'
            << '\n';
    if (!printer.good()) {
        fail();
        return;
    }
    printer << std::left << std::setw(10) << textOf(*this, 65) << textOf(*this, 71) << '\n';
    if (!printer.good()) {
        fail();
        return;
    }
    // std::left from the line before still holds here until std::right ends it; setw counts for
    // the next item alone and is repeated.
    printer << std::setw(10) << textOf(*this, 62) << std::setw(10) << textOf(*this, 70)
            << textOf(*this, 68) << '\n'
            << std::right;
    if (!printer.good()) {
        fail();
        return;
    }
    printer << std::string(80, '-') << '\n';

    // An earlier read may have left the end or fail state set, and tellg would then give -1.
    trend->clear();
    remembered = trend->tellg();
    positioned = true;
    trend->seekg(TREND_DATA_OFFSET, std::ios::beg);
    char line[TREND_LINE_BUFFER];
    for (;;) {
        line[0] = '\0';
        trend->getline(line, sizeof line);
        // An empty line still counts its line end, so gcount is 1 and the line is printed.
        if (trend->gcount() == 0 && !trend->good()) {
            break; // end of the file (or nothing more can be read)
        }
        if (trend->fail() && !trend->eof() && !trend->bad()) {
            trend->clear(); // a line longer than the buffer: its rest is the next listing line
        }
        printer << line << '\n';
        if (!printer.good()) {
            fail();
            return;
        }
        if (trend->eof()) {
            break; // a last line without its line end
        }
    }
    printer << '\f';
    printer.flush();
    if (!printer.good()) {
        fail();
        return;
    }
    // Reading to the end can leave the fail state set, in which seekg does nothing, so it is
    // cleared first.
    trend->clear();
    trend->seekg(remembered);
    mouse(MOUSE_NORMAL);
}
