/*
 * Shows the text for a message code in a window, and turns Escape into a close event. The
 * constructor fills the window before it is added to the window manager; showErrorMessage then
 * returns, while the modal form goes on to serve the window. Without a window manager neither
 * function shows anything.
 */
#include "views/message_window.h"

#include <cstring>

#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "utilities/utilities.h"
#include "views/codes.h"

using namespace kit;

namespace {

const EventMapRow messageEventMap[] = {
    {ID_WINDOW_OBJECT, EV_CLOSE, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};

} // namespace

MessageWindow::MessageWindow(std::int16_t code, const char* argument, const char* windowName)
    : UIW_WINDOW(windowName) {
    if (WindowManager* wm = kit::windowManager()) {
        // The sound tells the kinds apart: one low beep for an error, two high ones for any other
        // window.
        if (std::strcmp(windowName, "ERROR_MSG") == 0) {
            beep(200, 100);
        } else {
            beep(850, 90);
            beep(850, 90);
        }
        wm->centerWindow(this);
    }
    std::string text = formatMessage(code, argument);
    auto* field = static_cast<UI_WINDOW_OBJECT*>(
        handleRequest(REQ_FIND_BY_NUMBER, nullptr, FIELD_MESSAGE_TEXT));
    if (field != nullptr) {
        field->handleRequest(REQ_SET_TEXT, text.data());
    }
}

MessageWindow::~MessageWindow() = default;

int MessageWindow::handleEvent(const KitEvent& event) {
    // An event that is already EV_CLOSE is not queued again; otherwise each close would produce
    // another. The original event still goes to the base class.
    if (mapEvent(messageEventMap, event) == EV_CLOSE && event.type != EV_CLOSE) {
        if (EventManager* em = kit::eventManager()) {
            em->putEvent(KitEvent(EV_CLOSE, 0), Q_END);
        }
    }
    return UIW_WINDOW::handleEvent(event);
}

void showErrorMessage(std::int16_t code, const char* argument) {
    if (WindowManager* wm = kit::windowManager()) {
        wm->addWindow(new MessageWindow(code, argument, "ERROR_MSG"));
    }
}

void showErrorMessageModal(std::int16_t code) {
    WindowManager* wm = kit::windowManager();
    EventManager* em = kit::eventManager();
    if (wm == nullptr || em == nullptr) {
        return;
    }
    wm->addWindow(new MessageWindow(code, nullptr, "ERROR_MSG"));
    wm->serveModal();
}
