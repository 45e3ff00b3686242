/*
 * Turns a message code into a centred window showing its text. The ERROR_MESSAGE constructor looks
 * the code up in the table, formats the text with the argument and sets it on a field of the
 * stored window. The lookup needs no window, so installMain can also print a text on the console.
 */
#include "installer/install_window.h"

#include <cstdio>

#include "kit/globals.h"
#include "kit/help.h"
#include "kit/window_manager.h"

using namespace kit;

// Each text is a printf format given one string, so it may hold at most one %s, and a literal
// percent sign must be doubled.
const ErrorMessageEntry errorMessageTable[] = {
    {MSG_FILE_NOT_OPENED, "The file %s could not be opened."},
    {MSG_COPY_FAILED,
     "Error occur while copying file %s.  Make sure the directory you enter is valid"},
    {MSG_BAD_DIRECTORY,
     "Error finding or creating the directory %s.  Make sure the directory you enter is valid"},
    {MSG_INSTALL_DONE, "Quillon 470 for DOS installation completed, press OK to return to DOS.  "
                       "To run Quillon 470 for DOS, type ql470dos at the prompt."},
    {0, nullptr},
};

const char* errorMessageText(std::int16_t code) {
    for (const ErrorMessageEntry* e = errorMessageTable; e->code != 0; ++e) {
        if (e->code == code) {
            return e->text;
        }
    }
    return nullptr;
}

ERROR_MESSAGE::ERROR_MESSAGE(std::int16_t code, const char* argument)
    : UIW_WINDOW("ERROR_MESSAGE") {
    if (WindowManager* wm = kit::windowManager()) {
        wm->centerWindow(this);
        kitBeep();
    }
    const char* format = errorMessageText(code);
    if (format == nullptr) {
        return; // the text insui.dat gives stays
    }
    char text[258];
    // Null becomes an empty string because %s must not be given null; a text over 257 characters
    // is cut.
    std::snprintf(text, sizeof text, format, argument != nullptr ? argument : "");
    if (auto* field = static_cast<UI_WINDOW_OBJECT*>(
            handleRequest(REQ_FIND_BY_NUMBER, nullptr, MSG_FIELD_TEXT))) {
        field->handleRequest(REQ_SET_TEXT, text);
    }
}

ERROR_MESSAGE::~ERROR_MESSAGE() = default;
