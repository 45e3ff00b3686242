/*
 * Lets the user pick serial port, baud rate and parity, and reports the decision to the owner
 * window. The constructor marks the list items that match the current settings; later picks arrive
 * as event codes and overwrite portIndex, baud and parity at once, before any confirmation. The
 * dialog ends by calling the owner directly with a command or by queueing a close event.
 * Cancelling does not put the earlier values back into the fields.
 */
#include "views/comm_dialog.h"

#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "serial/serial.h"
#include "views/codes.h"

using namespace kit;

namespace {

const EventMapRow commEventMap[] = {
    {ID_WINDOW_OBJECT, COMM_OK, DEVICE_KEYBOARD, key::ENTER, 0},
    {ID_WINDOW_OBJECT, COMM_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};

// Marks the list's item at position as selected and makes it the current one.
void markItem(UIW_WINDOW& dialog, int listNumber, int position) {
    auto* list = dynamic_cast<UIW_WINDOW*>(static_cast<UI_WINDOW_OBJECT*>(
        dialog.handleRequest(REQ_FIND_BY_NUMBER, nullptr, listNumber)));
    // A position of -1 or past the end marks nothing, so a setting without a matching item leaves
    // the list as it was loaded.
    if (list == nullptr || position < 0 || position >= static_cast<int>(list->fields().size())) {
        return;
    }
    UI_WINDOW_OBJECT* item = list->fields()[static_cast<std::size_t>(position)];
    item->woStatus |= WOS_SELECTED;
    list->addObject(item);
}

void queueClose() {
    if (EventManager* em = kit::eventManager()) {
        em->putEvent(KitEvent(EV_CLOSE, 0), Q_END);
    }
}

} // namespace

CommDialog::CommDialog(UI_WINDOW_OBJECT* owner_, std::int16_t portIndex_, std::int32_t baud_,
                       std::int16_t parity_)
    : UIW_WINDOW("COMM_DIAG"), owner(owner_) {
    if (WindowManager* wm = kit::windowManager()) {
        wm->centerWindow(this);
    }
    portIndex = portIndex_;
    baud = baud_;
    parity = parity_;
    // A rate missing from the table keeps -1, which markItem ignores.
    int baudPosition = -1;
    for (std::size_t i = 0; i < SERIAL_BAUD_RATES.size(); ++i) {
        if (SERIAL_BAUD_RATES[i] == baud) {
            baudPosition = static_cast<int>(i);
        }
    }
    markItem(*this, COMM_BAUD_LIST, baudPosition);
    markItem(*this, COMM_PARITY_LIST, parity);
    markItem(*this, COMM_PORT_LIST, portIndex);
}

CommDialog::~CommDialog() = default;

int CommDialog::handleEvent(const KitEvent& event) {
    int code = mapEvent(commEventMap, event);
    switch (code) {
    case COMM_OK: {
        // ENTER maps to COMM_OK whichever control has the focus, so the focused button decides:
        // Cancel closes, Connect connects, anything else confirms.
        UI_WINDOW_OBJECT* focus = current();
        if (focus != nullptr && focus->numberID == COMM_CANCEL_BUTTON) {
            queueClose();
        } else if (focus != nullptr && focus->numberID == COMM_CONNECT_BUTTON) {
            owner->handleEvent(KitEvent(DO_COMM_CONNECT, 0));
        } else {
            // The owner deletes this dialog: nothing of it may be touched afterwards.
            owner->handleEvent(KitEvent(openingCommand, 0));
        }
        return code;
    }
    case COMM_CANCEL:
        queueClose();
        return code;
    case COMM_CONNECT:
        owner->handleEvent(KitEvent(DO_COMM_CONNECT, 0));
        return code;
    default:
        break;
    }
    // The codes must run without gaps and in the order of SERIAL_BAUD_RATES: COMM_BAUD_1200 + 2
    // selects entry 2.
    if (code >= COMM_BAUD_1200 && code <= COMM_BAUD_19200) {
        baud = SERIAL_BAUD_RATES[static_cast<std::size_t>(code - COMM_BAUD_1200)];
        return code;
    }
    if (code >= COMM_PARITY_NONE && code <= COMM_PARITY_EVEN) {
        parity = static_cast<std::int16_t>(code - COMM_PARITY_NONE);
        return code;
    }
    if (code == COMM_PORT_COM1 || code == COMM_PORT_COM2) {
        portIndex = static_cast<std::int16_t>(code - COMM_PORT_COM1);
        return code;
    }
    return UIW_WINDOW::handleEvent(event);
}
