/*
 * Copies a configuration record into the numbered fields of a window and sets the window's title.
 * Both functions do nothing when the record or the window is null.
 */
#include "views/setup_window.h"

#include <string>

#include "formats/config_display.h"
#include "formats/config_record.h"
#include "kit/controls.h"

using namespace kit;

namespace {

UI_WINDOW_OBJECT* findNumber(UI_WINDOW_OBJECT& window, int number) {
    return static_cast<UI_WINDOW_OBJECT*>(
        window.handleRequest(REQ_FIND_BY_NUMBER, nullptr, number));
}

} // namespace

std::int16_t showConfiguration(UI_WINDOW_OBJECT* window, const ConfigRecord* record) {
    if (record == nullptr || window == nullptr) {
        return 0;
    }
    const ConfigBlock& b = record->hostBlock;
    // A block whose VALID word is 0 leaves the fields as they were, and the result 0 tells the
    // caller that nothing was shown.
    if (b.word(cfg::VALID) == 0) {
        return 0;
    }
    // The array's size is passed along as the limit, and only the n texts reported back are used.
    ConfigFieldText texts[CONFIG_FIELD_TEXTS_MAX];
    std::size_t n = configFieldTexts(b, thresholdScale, texts, CONFIG_FIELD_TEXTS_MAX);
    for (std::size_t i = 0; i < n; ++i) {
        // A field the window lacks is skipped; the others still show.
        if (UI_WINDOW_OBJECT* field = findNumber(*window, texts[i].numberId)) {
            field->handleRequest(REQ_SET_TEXT, texts[i].text.data());
        }
    }
    return 1;
}

void setConfigTitle(UI_WINDOW_OBJECT* window, const ConfigRecord* record, std::int16_t setup) {
    if (record == nullptr || window == nullptr) {
        return;
    }
    std::string title = configTitle(record->hostBlock, setup);
    UI_WINDOW_OBJECT* titleObject = findNumber(*window, NUMID_TITLE);
    // The window is code page 437, its title with it: the name's ohm and micro signs.
    if (titleObject != nullptr && setup != 0) {
        // The font is changed on the title object, but the text is sent to the window. The font is
        // set first, so it is in place when the title changes.
        titleObject->setFont(3);
    }
    window->handleRequest(REQ_SET_TEXT, title.data());
}
