/*
 * Runs the two dialogs that choose a setup number, one for getting a setup and one for sending it.
 * Both share one event routine, handleConfigDialog, and differ in their button tables, key maps
 * and command codes. On accept, the marked radio button is turned into chosenSetup and only then
 * is the owner called with openingCommand; on cancel, a close event is queued and the owner hears
 * nothing from here.
 */
#include "views/config_dialogs.h"

#include <iterator>

#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"

using namespace kit;

namespace {

struct RadioChoice {
    const char* name;
    int value;
};

const RadioChoice getChoices[] = {
    {"CONFIG_0", 0},   {"G_CONFIG_1", 1}, {"G_CONFIG_2", 2}, {"G_CONFIG_3", 3},
    {"G_CONFIG_4", 4}, {"G_CONFIG_5", 5}, {"G_CONFIG_6", 6}, {"G_CONFIG_7", 7},
};
const RadioChoice sendChoices[] = {
    {"S_CONFIG_1", 1}, {"S_CONFIG_2", 2}, {"S_CONFIG_3", 3}, {"S_CONFIG_4", 4},
    {"S_CONFIG_5", 5}, {"S_CONFIG_6", 6}, {"S_CONFIG_7", 7},
};

const EventMapRow getEventMap[] = {
    {ID_WINDOW_OBJECT, GETCFG_ACCEPT, DEVICE_KEYBOARD, key::ENTER, 0},
    {ID_WINDOW_OBJECT, GETCFG_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};
const EventMapRow sendEventMap[] = {
    {ID_WINDOW_OBJECT, SENDCFG_ACCEPT, DEVICE_KEYBOARD, key::ENTER, 0},
    {ID_WINDOW_OBJECT, SENDCFG_CANCEL, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};

// Asks for the buttons in table order and returns the value of the first selected one. With none
// selected the result is 0, which in getChoices is also the value of CONFIG_0 but in sendChoices
// belongs to no button.
template <std::size_t N> int markedChoice(UIW_WINDOW& dialog, const RadioChoice (&choices)[N]) {
    for (const RadioChoice& c : choices) {
        auto* button = static_cast<UI_WINDOW_OBJECT*>(
            dialog.handleRequest(REQ_FIND_BY_NAME, const_cast<char*>(c.name)));
        // A button the data file lacks counts as not marked.
        if (button != nullptr && button->isSelected()) {
            return c.value;
        }
    }
    return 0;
}

void centre(UIW_WINDOW* dialog) {
    if (WindowManager* wm = kit::windowManager()) {
        wm->centerWindow(dialog);
    }
}

// What both dialogs do with an event: accept (the owner hears openingCommand),
// cancel (EV_CLOSE queued), or the window's own handling. select() is called
// just before the owner; the owner deletes the dialog, so nothing of it is
// touched afterwards.
template <typename Dialog>
int handleConfigDialog(Dialog& dialog, const KitEvent& event, const EventMapRow* map, int accept,
                       int cancel) {
    int code = mapEvent(map, event);
    if (code == accept) {
        auto* cancelButton = static_cast<UI_WINDOW_OBJECT*>(
            dialog.handleRequest(REQ_FIND_BY_NUMBER, nullptr, CONFIG_DIALOG_CANCEL_BUTTON));
        // ENTER arrives as accept even with the focus on Cancel. A missing Cancel button counts as
        // not focused, so accepting still works.
        if (cancelButton == nullptr || !cancelButton->isCurrent()) {
            // Fills chosenSetup while the buttons still exist to be asked.
            dialog.selectedSetup();
            UI_WINDOW_OBJECT* owner = dialog.owner;
            owner->handleEvent(KitEvent(dialog.openingCommand, 0));
            return code;
        }
        // ENTER on Cancel cancels.
    } else if (code != cancel) {
        // The qualified name calls the base version directly; a plain handleEvent call would
        // dispatch back to the dialog's override and recurse without end.
        return dialog.UIW_WINDOW::handleEvent(event);
    }
    // Reached by the cancel code and by ENTER on Cancel; chosenSetup stays as it was.
    if (EventManager* em = kit::eventManager()) {
        em->putEvent(KitEvent(EV_CLOSE, 0), Q_END);
    }
    return code;
}

} // namespace

GetConfigDialog::GetConfigDialog(UI_WINDOW_OBJECT* owner_)
    : UIW_WINDOW("GET_CONFIG_DIAG"), owner(owner_) {
    centre(this);
}

GetConfigDialog::~GetConfigDialog() = default;

int GetConfigDialog::handleEvent(const KitEvent& event) {
    return handleConfigDialog(*this, event, getEventMap, GETCFG_ACCEPT, GETCFG_CANCEL);
}

void GetConfigDialog::selectedSetup() {
    chosenSetup = static_cast<std::int16_t>(markedChoice(*this, getChoices));
}

SendConfigDialog::SendConfigDialog(UI_WINDOW_OBJECT* owner_)
    : UIW_WINDOW("SEND_CONFIG_DIAG"), owner(owner_) {
    centre(this);
}

SendConfigDialog::~SendConfigDialog() = default;

int SendConfigDialog::handleEvent(const KitEvent& event) {
    return handleConfigDialog(*this, event, sendEventMap, SENDCFG_ACCEPT, SENDCFG_CANCEL);
}

void SendConfigDialog::selectedSetup() {
    chosenSetup = static_cast<std::uint8_t>(markedChoice(*this, sendChoices));
}
