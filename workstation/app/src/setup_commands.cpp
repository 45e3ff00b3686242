/*
 * Moves meter setups between the meter, setup files and the main window. Get and Send each run in
 * two phases under one command: the first call opens a dialog and returns, the second finds it
 * open, takes its choice into setupNumber and goes on. The record in the main window holds the raw
 * block, which is what gets sent, and the values converted from it for display. As with any data,
 * the old window is closed before a new record is made, and a failed load or fetch drops that
 * record again.
 */
#include "app/setup_commands.h"

#include <cctype>
#include <cstdio>

#include "app/connection.h"
#include "app/main_win.h"
#include "app/status_line.h"
#include "dos/file.h"
#include "formats/config_record.h"
#include "kit/display.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "meter/meter_link.h"
#include "views/codes.h"
#include "views/config_dialogs.h"
#include "views/message_window.h"
#include "views/setup_window.h"

using namespace kit;

// Carries the choice across from the dialog to the exchange, because the DO_GET_CONFIG event
// brings no number along. It keeps its value until the next dialog is taken.
std::int16_t setupNumber = 0;

// The meter's setup block is the one the setup files and texts hold.
static_assert(METER_SETUP_SIZE == CONFIG_BLOCK_SIZE);

namespace {

// The dialogs' serials: a later window at a dialog's old address is not the dialog.
std::uint64_t getDialogSerial = 0;
std::uint64_t sendDialogSerial = 0;

const char* const overwriteText = "Displayed data has not been saved to a file yet. Do you want "
                                  "to save to a file before overwriting it?";

void sendSelf(MAIN_WIN& w, int code) {
    w.handleEvent(KitEvent(code, 0));
}

// False for null as well, so a window that was never created counts as not shown.
bool isShown(MAIN_WIN& w, const UI_WINDOW_OBJECT* window) {
    return window != nullptr && w.hasChild(window);
}

// The pointer is cleared because other code takes a non-null configRecord for a loaded setup.
void dropRecord(MAIN_WIN& w) {
    delete w.configRecord;
    w.configRecord = nullptr;
}

// CONFIG_WIN_TXT on a text display, CONFIG_WIN otherwise; added to MAIN_WIN.
void createConfigWindow(MAIN_WIN& w) {
    // A missing display counts as graphic, as in the main window's constructor.
    const Display* display = kit::display();
    bool text = display != nullptr && display->displayIsText != 0;
    w.configWindow =
        new UIW_WINDOW(text ? "ql470dos.dat~CONFIG_WIN_TXT" : "ql470dos.dat~CONFIG_WIN");
    w.addObject(w.configWindow);
}

// The second phase of a setup dialog: its choice into setupNumber, the dialog gone.
template <class Dialog> void takeChosenSetup(UIW_WINDOW*& dialogSlot, std::uint64_t& serial) {
    // The cast and the read are valid only after isOpenDialog has confirmed the slot, so call this
    // on no other path.
    auto* dialog = static_cast<Dialog*>(dialogSlot);
    setupNumber = dialog->chosenSetup;
    kit::windowManager()->removeWindow(dialog);
    delete dialog;
    // With slot and serial cleared, the next command starts again at the first phase and opens a
    // new dialog.
    dialogSlot = nullptr;
    serial = 0;
}

// The hourglass shows for the length of one exchange with the meter, whatever its result.
class Hourglass {
public:
    Hourglass() { set(MOUSE_WAIT); }
    ~Hourglass() { set(MOUSE_NORMAL); }
    // A copy would reset the pointer when it went away, while the exchange was still running.
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    static void set(int state) {
        if (EventManager* em = kit::eventManager()) {
            em->setDeviceState(DEVICE_MOUSE, state);
        }
    }
};

} // namespace

// The result goes into the shared thresholdScale, which getConfiguration tests to see whether this
// exchange is still needed.
std::int16_t getThresholdScale(MeterLinkSession& link) {
    Hourglass wait;
    return link.readThresholdScale(thresholdScale);
}

// Returns 0 or the link's own code. The converted values are set only after a good read; on
// failure the record must not be shown.
std::int16_t getConfiguration(MeterLinkSession& link, ConfigRecord& record, std::int16_t setup) {
    // A scale of 0 means it has not been read yet. It is fetched before the setup block, and any
    // other value skips that exchange.
    if (thresholdScale == 0.0f) {
        std::int16_t r = getThresholdScale(link);
        if (r != 0) {
            return r;
        }
    }
    std::int16_t r;
    {
        // The inner block ends the hourglass as soon as the exchange is over, before the result is
        // looked at.
        Hourglass wait;
        r = link.readSetup(setup, record.rawBlock.bytes);
    }
    if (r != 0) {
        return r;
    }
    record.convertConfigBlock();
    return 0;
}

// Sends the raw block as it stands, not the converted values. Any link failure comes back as
// MSG_COMM_FAILED, so the caller does not learn the link's own code.
std::int16_t sendConfiguration(MeterLinkSession& link, const ConfigRecord& record,
                               std::int16_t memory) {
    std::int16_t r;
    {
        Hourglass wait;
        r = link.sendSetup(memory, record.rawBlock.bytes);
    }
    return r == 0 ? 0 : MSG_COMM_FAILED;
}

void getConfigCommand(MAIN_WIN& w) {
    WindowManager* wm = kit::windowManager();
    // The serial is checked along with the pointer, so a dialog that was closed without a choice
    // counts as gone and a new one opens.
    if (!w.isOpenDialog(w.getConfigDialog, getDialogSerial)) {
        auto* dialog = new GetConfigDialog(&w);
        dialog->openingCommand = CMD_GET_CONFIG;
        w.getConfigDialog = dialog;
        getDialogSerial = dialog->serial;
        wm->addWindow(dialog);
        return;
    }
    // The dialog is gone before the save question appears, so the two never stand on the screen
    // together.
    takeChosenSetup<GetConfigDialog>(w.getConfigDialog, getDialogSerial);

    if (w.savedFlag == 0 && w.askSaveChanges("Save As", overwriteText) == 0) {
        return;
    }
    sendSelf(w, DO_GET_CONFIG);
}

void doGetConfig(MAIN_WIN& w) {
    // Done while the old data is still up: if no connection comes about, nothing shown is lost.
    ensureConnected(w);
    if (w.connected == 0) {
        return;
    }
    w.closeDataWindow();
    w.configRecord = new ConfigRecord();
    showStatus(w, STATUS_GETTING_CONFIG);
    std::int16_t r = getConfiguration(theMeterLink(), *w.configRecord, setupNumber);
    if (r < 0) {
        // The code travels as the argument; the text has no place for it.
        char argument[8];
        std::snprintf(argument, sizeof argument, "%d", r);
        showErrorMessage(MSG_COMM_FAILED, argument);
        w.connected = 0;
        showStatus(w, STATUS_NO_CONNECTION);
        menuStateNoData(w);
        dropRecord(w);
        return;
    }
    createConfigWindow(w);
    sendSelf(w, EV_REDISPLAY);
    // The window has to exist before the record can be shown in it. If showing fails, savedFlag
    // stays 1 from closeDataWindow, so no question about unsaved data follows.
    if (showConfiguration(w.configWindow, w.configRecord) != 0) {
        menuStateConfigShown(w);
        w.savedFlag = 0;
    } else {
        menuStateNoData(w);
    }
    showStatus(w, STATUS_CONNECTED);
    w.setTitleName("(Untitled)");
    setConfigTitle(w.configWindow, w.configRecord, setupNumber);
}

// The old data goes before the file is opened, so a file that cannot be opened or read leaves the
// main window empty.
void doOpenConfig(MAIN_WIN& w) {
    w.closeDataWindow();
    w.configRecord = new ConfigRecord();
    int handle = w.openDataFile();
    if (handle < 0) {
        menuStateNoData(w);
        dropRecord(w);
        return;
    }
    std::int16_t r = w.configRecord->loadConfigFile(handle);
    if (r != 0) {
        showErrorMessage(MSG_READ_ERROR, w.dataFileName);
        // With MSG_READ_ERROR the handle is already closed; any other failure leaves it open, and
        // it must be closed here exactly once.
        if (r != MSG_READ_ERROR) {
            dos::close(handle);
        }
        menuStateNoData(w);
        dropRecord(w);
        return;
    }
    dos::close(handle);
    menuStateConfigShown(w);

    for (char* c = w.dataFileName; *c != '\0'; ++c) {
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    w.setTitleName(w.dataFileName);
    createConfigWindow(w);
    titleFontOn350Lines(*w.configWindow);
    sendSelf(w, EV_REDISPLAY);
    showConfiguration(w.configWindow, w.configRecord);
    showConnectionStatus(w);
    // A setup from a file has no number in the meter, so -1 stands where doGetConfig passes
    // setupNumber.
    setConfigTitle(w.configWindow, w.configRecord, -1);
}

void sendConfigCommand(MAIN_WIN& w) {
    WindowManager* wm = kit::windowManager();
    if (!w.isOpenDialog(w.sendConfigDialog, sendDialogSerial)) {
        // Only a shown setup can be sent; the menu offers the command only then.
        if (w.configRecord == nullptr || !isShown(w, w.configWindow)) {
            return;
        }
        auto* dialog = new SendConfigDialog(&w);
        dialog->openingCommand = CMD_SEND_CONFIG;
        w.sendConfigDialog = dialog;
        sendDialogSerial = dialog->serial;
        wm->addWindow(dialog);
        return;
    }
    // From here on every return leaves no dialog behind, whether or not the setup is sent.
    takeChosenSetup<SendConfigDialog>(w.sendConfigDialog, sendDialogSerial);
    // The setup may have gone while the dialog was open.
    if (w.configRecord == nullptr || !isShown(w, w.configWindow)) {
        return;
    }

    // The link is needed only now, so a dialog closed without a choice never starts a connection.
    if (w.connected == 0) {
        ensureConnected(w);
        showConnectionStatus(w);
        if (w.connected == 0) {
            return;
        }
    }
    showStatus(w, STATUS_SENDING_CONFIG);
    if (sendConfiguration(theMeterLink(), *w.configRecord, setupNumber) != 0) {
        showErrorMessage(MSG_COMM_FAILED);
    } else {
        // The window manager holds the message after addWindow; nothing here deletes it.
        MessageWindow* info = new MessageWindow(MSG_CONFIG_SENT, nullptr, "INFO_MSG");
        kit::windowManager()->addWindow(info);
    }
    showStatus(w, STATUS_CONNECTED);
}
