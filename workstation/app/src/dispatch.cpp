// MAIN_WIN's command dispatcher.
#include <cstdio>

#include "app/comm_settings_file.h"
#include "app/connection.h"
#include "app/file_commands.h"
#include "app/main_win.h"
#include "app/picture_commands.h"
#include "app/setup_commands.h"
#include "app/status_line.h"
#include "app/trend_commands.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/help.h"
#include "kit/window_manager.h"
#include "meter/meter_link.h"
#include "views/codes.h"
#include "views/comm_dialog.h"
#include "views/message_window.h"

using namespace kit;

namespace {

// Help contexts of the help topics 10602..10609.
const int topicContexts[] = {4, 5, 6, 7, 8, 16, 17, 18};

// The flag alone is not enough: REQ_FLAGS_CHANGED tells the button that its flags were changed
// from outside. A dialog without such a button is left as it is.
void disableConnectButton(UIW_WINDOW& dialog) {
    auto* button = static_cast<UI_WINDOW_OBJECT*>(
        dialog.handleRequest(REQ_FIND_BY_NUMBER, nullptr, COMM_CONNECT_BUTTON));
    if (button != nullptr) {
        button->woFlags |= WOF_NON_SELECTABLE;
        button->handleRequest(REQ_FLAGS_CHANGED, nullptr, 0);
    }
}

// Leaves `connected` as it was, so a caller that goes on running must set it. The wake source is
// synced after the close, since it has to follow the link's new state.
void closeMeterLink() {
    theMeterLink().closeLink();
    syncLinkWakeSource();
}

void showCommFailed(std::int16_t linkCode) {
    // The code travels as the argument; the text has no place for it.
    char argument[8];
    // The longest 16-bit code, "-32768", takes 7 characters with its NUL, so 8 are enough.
    std::snprintf(argument, sizeof argument, "%d", linkCode);
    showErrorMessage(MSG_COMM_FAILED, argument);
}

} // namespace

int MAIN_WIN::handleEvent(const KitEvent& event) {
    // Only the local code is changed for the help key; any other key goes on to UIW_WINDOW as the
    // event it came in.
    int code = event.type;
    // The help key reaches the main window as a raw key.
    if (code == DEVICE_KEYBOARD && logicalEvent(event) == EV_HELP) {
        code = EV_HELP;
    }
    switch (code) {
    case EV_HELP:
    case CMD_HELP_CONTENTS:
        if (WindowManager* wm = kit::windowManager()) {
            // Centred like every other window, clear of the title and the menu bar.
            auto* contents = new UIW_WINDOW("ql470dos.dat~HELP_CONTENTS_WINDOW");
            wm->centerWindow(contents);
            wm->addWindow(contents);
        }
        return code;
    case CMD_EXIT:
        exitCommand();
        return code;
    case CMD_OPEN:
        FileCommands(*this).openCommand();
        return code;
    case DO_OPEN_DIALOG:
        // The file window keeps this code as its openingCommand, so its answer returns here and
        // not to CMD_OPEN, which would ask about unsaved data a second time.
        FileCommands(*this).fileOpen(DO_OPEN_DIALOG);
        return code;
    case CMD_SAVE_AS:
        FileCommands(*this).fileSaveAs(CMD_SAVE_AS);
        return code;
    case EV_TERMINATE:
        terminateSession();
        return code;
    case CMD_COMM_SETTINGS:
        commSettingsCommand();
        return code;
    case DO_COMM_CONNECT:
        commConnect();
        return code;
    case CMD_PRINT:
        // Both print calls are made without a test here, as each looks for its own shown data.
        // Afterwards the status line goes back to what `connected` says.
        showStatus(*this, STATUS_PRINTING);
        printShownPicture(*this);
        printShownTrend(*this);
        showConnectionStatus(*this);
        return code;
    case CMD_GET_PICTURE:
        getPictureCommand(*this);
        return code;
    case DO_GET_PICTURE:
        doGetPicture(*this);
        return code;
    case DO_OPEN_PICTURE:
        doOpenPicture(*this);
        return code;
    case CMD_TREND_START:
        trendStartCommand(*this);
        return code;
    case DO_TREND_START:
        doTrendStart(*this);
        return code;
    case CMD_TREND_STOP:
        trendStopCommand(*this);
        return code;
    case DO_OPEN_TREND:
        doOpenTrend(*this);
        return code;
    case CMD_GET_CONFIG:
        getConfigCommand(*this);
        return code;
    case DO_GET_CONFIG:
        doGetConfig(*this);
        return code;
    case DO_OPEN_CONFIG:
        doOpenConfig(*this);
        return code;
    case CMD_SEND_CONFIG:
        sendConfigCommand(*this);
        return code;
    default:
        break;
    }
    if (code >= CMD_HELP_TOPIC_FIRST && code <= CMD_HELP_TOPIC_LAST) {
        // The code's distance from the first topic is the index: 10607 - 10602 = 5 gives context
        // 16. The range test above keeps the index inside the table's eight entries, so the two
        // must change together.
        helpContext = topicContexts[code - CMD_HELP_TOPIC_FIRST];
        if (UI_HELP_SYSTEM* help = kit::helpSystem()) {
            help->showHelpContext(kit::windowManager(), helpContext);
        }
        return code;
    }
    return UIW_WINDOW::handleEvent(event);
}

void MAIN_WIN::exitCommand() {
    // Exit asked again while its own question is open (Alt+F4 or Ctrl+C once more) is
    // the same request: the open question answers it.
    if (exitQuestionOpen) {
        return;
    }
    // The flag is up only while the question waits, because events handled during that wait can
    // bring CMD_EXIT here again. An answer of 0 abandons the exit with nothing torn down; 1 and -1
    // both go on.
    if (savedFlag == 0) {
        exitQuestionOpen = true;
        std::int16_t r =
            askSaveChanges("Save As", "Displayed data has not been saved to a file yet. Do you "
                                      "want to save to a file before exit?");
        exitQuestionOpen = false;
        if (r == 0) {
            return;
        }
    }
    // Cleared before the link is closed, so that no trend pass tries to read from a closed link.
    trendRunning = 0;
    if (connected != 0) {
        closeMeterLink();
    }
    closeDataWindow();
    // A failed write shows its message and the exit still goes on.
    saveCommSettings(*this);
    if (EventManager* em = kit::eventManager()) {
        em->putEvent(KitEvent(EV_EXIT, 0), Q_END);
    }
}

// Runs in two phases under one command code. With no dialog open it shows one and returns; called
// again while that dialog is open, it takes the values as the answer and connects with them.
void MAIN_WIN::commSettingsCommand() {
    WindowManager* wm = kit::windowManager();
    if (!isOpenDialog(commDialog, commDialogSerial)) {
        commDialog =
            new CommDialog(this, commSettings.portIndex, commSettings.baud, commSettings.parity);
        // Kept beside the pointer so that a later window at the same address is not taken for this
        // dialog.
        commDialogSerial = commDialog->serial;
        commDialog->openingCommand = CMD_COMM_SETTINGS;
        if (connected != 0) {
            disableConnectButton(*commDialog);
        }
        wm->addWindow(commDialog);
        return;
    }
    // The choices are copied out first, since the dialog is deleted just below.
    commSettings = CommSettings{commDialog->portIndex, commDialog->baud, commDialog->parity};
    wm->removeWindow(commDialog);
    delete commDialog;
    commDialog = nullptr;
    commDialogSerial = 0;

    // An open link still runs with the old settings, so it is closed before the meter is
    // identified with the new ones.
    if (connected != 0) {
        closeMeterLink();
    }
    showStatus(*this, STATUS_CONNECTING);
    std::int16_t r = identifyWithSettings(*this);
    if (r == 0) {
        parseIdentity(*this);
        showStatus(*this, STATUS_CONNECTED);
        connected = 1;
        if (isChild(configWindow)) {
            menuStateConfigShown(*this);
        }
    } else {
        // Unlike in commConnect, the new settings stay in commSettings after a failure, and exit
        // writes them to comm.cfg.
        showStatus(*this, STATUS_NO_CONNECTION);
        connected = 0;
        showCommFailed(r);
    }
}

// Tries the dialog's settings while the dialog stays open, so that after a failure others can be
// chosen. Does nothing when already connected or when the dialog is gone.
void MAIN_WIN::commConnect() {
    if (connected != 0 || !isOpenDialog(commDialog, commDialogSerial)) {
        return;
    }
    // identifyWithSettings is handed only the main window, so the settings on trial have to stand
    // in commSettings; the old ones are kept here and put back if the meter does not answer.
    CommSettings previous = commSettings;
    commSettings = CommSettings{commDialog->portIndex, commDialog->baud, commDialog->parity};
    showStatus(*this, STATUS_CONNECTING);
    std::int16_t r = identifyWithSettings(*this);
    if (r == 0) {
        parseIdentity(*this);
        showStatus(*this, STATUS_CONNECTED);
        disableConnectButton(*commDialog);
        commDialog->handleEvent(KitEvent(EV_UP, 0));
        commDialog->handleEvent(KitEvent(EV_REDISPLAY, 0));
        connected = 1;
    } else {
        showStatus(*this, STATUS_NO_CONNECTION);
        connected = 0;
        commSettings = previous;
        showErrorMessage(MSG_COMM_FAILED);
    }
}
