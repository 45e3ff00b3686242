/*
 * Turns a communication state code into the text of the status line. Fixed messages come back as
 * string literals, while the connected and connecting ones are formatted into the caller's buffer,
 * with the parity code put into words first. A caller therefore shows the returned pointer rather
 * than its own buffer, which the fixed messages leave untouched.
 */
#include "views/status_text.h"

#include <cstdio>
#include <cstring>

const char* parityWord(std::int16_t parity) {
    switch (parity) {
    case 0:
        return "no";
    case 1:
        return "odd";
    case 2:
        return "even";
    default:
        return "";
    }
}

// The result may point into statusText, so it lasts no longer than that buffer; text that does not
// fit is cut by snprintf. An unknown state gives null, not an empty string.
const char* composeStatus(std::int16_t state, const MeterIdentityView& identity,
                          const CommSettings& settings, char (&statusText)[STATUS_TEXT_SIZE]) {
    switch (state) {
    case STATUS_CONNECTED:
    case STATUS_TREND_RUNNING:
        std::snprintf(statusText, sizeof statusText, "Connected to %s Serial #%s %s %s",
                      identity.model, identity.serial, identity.version,
                      state == STATUS_CONNECTED ? "- Trend is Stopped" : "- Trend is Running");
        return statusText;
    case STATUS_CONNECTING:
    case STATUS_AUTO_CONNECT: {
        // Holds the longest parity word, "even", and its terminator.
        char word[5];
        std::snprintf(word, sizeof word, "%s", parityWord(settings.parity));
        std::snprintf(
            statusText, sizeof statusText,
            state == STATUS_CONNECTING
                ? "Trying to connect to a Morva 47x using COM%d at %ld baud with %s parity"
                : "AutoConnect using COM%d at %ld baud with %s parity.  Press ESC to stop",
            settings.portIndex + 1, static_cast<long>(settings.baud), word);
        return statusText;
    }
    case STATUS_NO_CONNECTION:
        return "No Communications Connection";
    case STATUS_GETTING_CONFIG:
        return "Trying to get configuration data";
    case STATUS_SENDING_CONFIG:
        return "Trying to send configuration data";
    case STATUS_GETTING_PICTURE:
        return "Trying to get picture data";
    case STATUS_PRINTING:
        return "Printing...";
    default:
        return nullptr;
    }
}
