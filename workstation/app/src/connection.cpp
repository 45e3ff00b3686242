/*
 * Finds the meter on the serial link and keeps the main window's status line, connected flag and
 * settings in step with the outcome. The settings in force are tried first; if they bring no
 * answer, searchMeter goes through others, with one callback showing each try and another letting
 * the user stop. syncLinkWakeSource follows the identify and search steps, so that the event
 * manager waits on the port that is open now.
 */
#include "app/connection.h"

#include "app/main_win.h"
#include "app/status_line.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "meter/meter_link.h"
#include "meter/meter_search.h"
#include "views/codes.h"
#include "views/message_window.h"

using namespace kit;

namespace {

const EventMapRow autoConnectEventMap[] = {
    {ID_WINDOW_OBJECT, AUTO_CONNECT_STOP, DEVICE_KEYBOARD, key::ESC, 0},
    {-1, 0, 0, 0, 0},
};

// The rest of ensureConnected once a search is needed.
void connectAndReport(MAIN_WIN& w) {
    if (autoConnect(w) == 0) {
        showStatus(w, STATUS_CONNECTED);
        w.connected = 1;
    } else {
        showStatus(w, STATUS_NO_CONNECTION);
        w.connected = 0;
        if (w.reportConnectFailure == 1) {
            showErrorMessage(MSG_COMM_FAILED);
        }
    }
    // Silence lasts for one attempt only: autoConnect clears this flag when the search is stopped,
    // and the next failure is reported again.
    w.reportConnectFailure = 1;
}

} // namespace

std::int16_t identifyWithSettings(MAIN_WIN& w) {
    std::int16_t r = theMeterLink().identifyMeter(
        w.commSettings.portIndex, w.commSettings.baud, w.commSettings.parity, w.idReply,
        ID_REPLY_SIZE, LINK_TRANSMIT_BUFFER_SIZE, LINK_RECEIVE_BUFFER_SIZE);
    syncLinkWakeSource();
    return r;
}

void parseIdentity(MAIN_WIN& w) {
    splitIdentity(w.idReply, w.meterModel, sizeof w.meterModel, w.meterVersion,
                  sizeof w.meterVersion, w.meterSerial, sizeof w.meterSerial);
}

std::int16_t autoConnect(MAIN_WIN& w) {
    if (identifyWithSettings(w) == 0) {
        parseIdentity(w);
        return 0;
    }
    KitEvent event; // kept across tries: with nothing waiting the last one is looked at again
    bool stopped = false;
    MeterSearchEnd end = searchMeter(
        theMeterLink(), autoConnectBauds, w.idReply, ID_REPLY_SIZE,
        [&](const MeterSearchTry& t) {
            // Stored as the search goes along, so that after an answer commSettings already holds
            // what the search used.
            w.commSettings = CommSettings{t.portNumber, t.baud, t.parity};
            showStatus(w, STATUS_AUTO_CONNECT);
        },
        [&] {
            syncLinkWakeSource();
            EventManager* em = kit::eventManager();
            if (em && em->getEvent(event, Q_NO_WAIT) == 0 &&
                (event.type == EV_QUIT || event.type == EV_EXIT || event.type == EV_TERMINATE)) {
                // Closing the program's window (or Ctrl+C, or a termination signal)
                // stops the search like Esc, and is handed on so the program still closes.
                em->putEvent(event, Q_BEGIN);
                stopped = true;
                return false;
            }
            event.type = mapEvent(autoConnectEventMap, event);
            stopped = event.type == AUTO_CONNECT_STOP;
            return !stopped;
        });
    syncLinkWakeSource();
    if (end == MeterSearchEnd::answered) {
        parseIdentity(w);
        return 0;
    }
    // A stopped search keeps the settings of its last try and suppresses the error message; one
    // that ran to its end without an answer goes back to the defaults.
    if (stopped) {
        w.reportConnectFailure = 0;
        return LINK_FAILED;
    }
    w.commSettings = DEFAULT_COMM_SETTINGS;
    return LINK_FAILED;
}

void ensureConnected(MAIN_WIN& w) {
    if (w.connected == 1) {
        return;
    }
    connectAndReport(w);
}

void startupConnect(MAIN_WIN& w) {
    showStatus(w, STATUS_CONNECTING);
    connectAndReport(w);
}

void syncLinkWakeSource() {
    // What was registered last, kept across calls so that a call with nothing changed costs
    // nothing and no descriptor is added twice.
    static EventManager* registeredWith = nullptr;
    static int registeredFd = -1;
    EventManager* em = kit::eventManager();
    int fd = theMeterLink().port() != nullptr ? serialWakeFd(theMeterLink().port()) : -1;
    if (em == registeredWith && fd == registeredFd) {
        return;
    }
    // The old descriptor is taken back only from the manager that still is the current one; after
    // a change of manager the remembered pointer is compared but not used. Going from descriptor 5
    // to 6 removes 5, then adds 6.
    if (em == registeredWith && em != nullptr && registeredFd >= 0) {
        em->removeWakeSource(registeredFd);
    }
    if (em != nullptr && fd >= 0) {
        em->addWakeSource(fd);
    }
    registeredWith = em;
    registeredFd = em != nullptr ? fd : -1;
}
