// The trend listing on the printer, from the window's texts and its file.

#include "dos/stream.h"
#include "formats/trend_file.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "views/message_window.h"
#include "views/trend_window.h"

using namespace kit;

namespace {

// Never returns null: a missing field and a field without text both give "", so the listing head
// can be filled without a check on each entry.
const char* textOf(UIW_WINDOW& window, int number) {
    auto* field =
        static_cast<UI_WINDOW_OBJECT*>(window.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
    const char* text =
        field != nullptr ? static_cast<const char*>(field->handleRequest(REQ_GET_TEXT)) : nullptr;
    return text != nullptr ? text : "";
}

void mouse(int state) {
    if (EventManager* em = kit::eventManager()) {
        em->setDeviceState(DEVICE_MOUSE, state);
    }
}

} // namespace

void TrendWindow::printTrend(std::int16_t printerSelect) {
    // Only the value 1 selects LPT2; 0, 2 or anything else goes to LPT1.
    dos::ofstream printer(printerSelect == 1 ? "LPT2" : "LPT1");
    mouse(MOUSE_WAIT);
    const TrendFile* trend = trendFile();
    // Every failure after the wait pointer is set must leave through here, or the pointer would
    // stay in its wait state. The pointer is put back before the message is shown.
    auto fail = [&] {
        printer.close();
        mouse(MOUSE_NORMAL);
        showErrorMessage(MSG_PRINTER_ERROR);
    };
    if (!printer.good() || trend == nullptr) {
        fail();
        return;
    }
    // The head is built from the texts the window holds at this moment, not from the file, so it
    // prints what the fields show. The entries go by position, so their order here must match the
    // members of TrendListingHead.
    const TrendListingHead head{textOf(*this, 4),  textOf(*this, TREND_START_DATE),
                                textOf(*this, 57), textOf(*this, TREND_START_TIME),
                                textOf(*this, 52), textOf(*this, TREND_STOP_DATE),
                                textOf(*this, 58), textOf(*this, TREND_STOP_TIME),
                                textOf(*this, 5),  textOf(*this, TREND_SAMPLE_COUNT),
                                textOf(*this, 65), textOf(*this, 71),
                                textOf(*this, 62), textOf(*this, 70),
                                textOf(*this, 68)};
    if (!writeTrendListingHead(printer, head)) {
        fail();
        return;
    }
    // The file's own reads: the list's lines stay as they are.
    TrendFileReader lines(*trend);
    // A failure at this point comes after the head was written, so part of the listing may already
    // have gone to the printer.
    if (!writeTrendListingLines(printer, lines)) {
        fail();
        return;
    }
    mouse(MOUSE_NORMAL);
}
