/*
 * Shows a long array of entries through a small set of row objects. The list keeps the half-open
 * range firstShown to endShown over the caller's array; scrolling moves both ends together and
 * puts new texts into the existing rows instead of building new ones. handleEvent moves that range
 * when the current row stands at an edge, passes moves inside it to the base class, and brings
 * currentIndex up to date. The array must stay alive while the list uses it, because the list
 * keeps the pointer, not a copy.
 */
#include "views/dialog_list.h"

#include <algorithm>
#include <cstdio>

#include "kit/globals.h"
#include "pc/memory.h"
#include "views/file_scan.h"

using namespace kit;

namespace {

// One scroll event for every list, made once: an update builds no event.
KitEvent& listScrollEvent() {
    // updateListScrollBar leaves the type at EV_SCROLL, so a user of this shared event has to set
    // both type and scroll again before sending it.
    static KitEvent event(EV_SCROLL_RANGE);
    return event;
}

// k is the row's place in the shown range, not its index in the array: with firstShown 10, entry
// 12 is in ELEMENT2. The names therefore stay valid while the list scrolls.
void elementName(char* out, std::size_t size, int k) {
    std::snprintf(out, size, "%s%d", "ELEMENT", k);
}

} // namespace

DialogList::DialogList(const char* name, UI_STORAGE* file, StorageObject* object)
    : UIW_VT_LIST(name, file, object) {}

// Starts over at the first entry. The range is set before makeRows, which reads it: 12 entries in
// 5 rows show 0 to 4, and the bar runs from 0 to 7.
void DialogList::setListData(void** data, int count, int rows) {
    entryCount = static_cast<std::int16_t>(count);
    entries = data;
    rowCount = static_cast<std::int16_t>(rows);
    firstShown = 0;
    endShown = static_cast<std::int16_t>(std::min(count, rows));
    currentIndex = 0;
    makeRows();
    if (UIW_SCROLL_BAR* bar = scrollBar()) {
        KitEvent& e = listScrollEvent();
        e.type = EV_SCROLL_RANGE;
        e.scroll = ScrollInfo{0, 0, count - rows, rows, 1};
        bar->handleEvent(e);
    }
}

void DialogList::addRow(UI_WINDOW_OBJECT* row, int k) {
    char id[24];
    elementName(id, sizeof id, k);
    row->stringID = id;
    addObject(row);
}

void DialogList::redisplayWhenShown() {
    if (screenId != 0) {
        handleEvent(KitEvent(EV_REDISPLAY));
    }
}

void DialogList::makeRows() {
    handleRequest(REQ_CLEAR);
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        pc::heapMinimize();
        addRow(new UIW_PROMPT(0, 0, 22, static_cast<const char*>(entries[i]), WOF_PLAIN_TEXT), k);
    }
    redisplayWhenShown();
}

void DialogList::showRows() {
    char id[24];
    for (int k = 0, i = firstShown; i < endShown; ++i, ++k) {
        elementName(id, sizeof id, k);
        // Every shown index has its row; one that went missing is skipped.
        if (auto* row = static_cast<UI_WINDOW_OBJECT*>(handleRequest(REQ_FIND_BY_NAME, id))) {
            row->handleRequest(REQ_SET_TEXT, entries[i]);
        }
    }
}

int DialogList::rowOfCurrent() const {
    if (current_ == nullptr) {
        return -1;
    }
    auto it = std::find(fields_.begin(), fields_.end(), current_);
    return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

bool DialogList::currentIsFirst() const {
    return !fields_.empty() && rowOfCurrent() == 0;
}

// Without the empty check an empty list would pass as being on its last row, since rowOfCurrent
// gives -1 and size - 1 is -1 too.
bool DialogList::currentIsLast() const {
    return !fields_.empty() && rowOfCurrent() == static_cast<int>(fields_.size()) - 1;
}

void DialogList::syncCurrentIndex() {
    currentIndex = static_cast<std::int16_t>(firstShown + std::max(0, rowOfCurrent()));
}

void DialogList::updateListScrollBar() {
    UIW_SCROLL_BAR* bar = scrollBar();
    if (bar == nullptr) {
        return;
    }
    KitEvent& e = listScrollEvent();
    e.type = EV_SCROLL_RANGE;
    e.scroll = ScrollInfo{firstShown, 0, entryCount - rowCount, rowCount, 1};
    bar->handleEvent(e);
    e.type = EV_SCROLL;
    bar->handleEvent(e);
    bar->handleEvent(KitEvent(EV_REDISPLAY));
}

// A row of -1 leaves the current row where it is, so its entry can change while the row object
// does not; retell sends it EV_CURRENT again. The texts go in first, so the row already holds its
// new entry when it is told.
void DialogList::showWindow(int first, int end, int row, bool retell) {
    firstShown = static_cast<std::int16_t>(first);
    endShown = static_cast<std::int16_t>(end);
    showRows();
    makeRowCurrent(row);
    if (retell && current_ != nullptr) {
        current_->handleEvent(KitEvent(EV_CURRENT));
    }
    updateListScrollBar();
}

void DialogList::makeRowCurrent(int row) {
    if (row >= 0 && row < static_cast<int>(fields_.size())) {
        addObject(fields_[static_cast<std::size_t>(row)]);
    }
}

int DialogList::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    int result = code;
    const int lastRow = static_cast<int>(fields_.size()) - 1;
    switch (code) {
    case EV_UP:
    case EV_LEFT:
        if (currentIsFirst() && firstShown > 0) {
            showWindow(firstShown - 1, endShown - 1, -1, true);
        } else {
            result = UIW_VT_LIST::handleEvent(event);
            updateListScrollBar();
        }
        break;
    case EV_DOWN:
    case EV_RIGHT:
        if (currentIsLast() && endShown < entryCount) {
            showWindow(firstShown + 1, endShown + 1, lastRow, true);
        } else {
            result = UIW_VT_LIST::handleEvent(event);
            if (entryCount > rowCount) {
                updateListScrollBar();
            }
        }
        break;
    case EV_TOP:
        showWindow(0, std::min(entryCount, rowCount), 0, false);
        break;
    case EV_PAGE_UP:
        if (currentIsFirst() && firstShown > 0) {
            // One entry overlaps: from firstShown 9 with 5 rows the range becomes 5 to 9, and the
            // old top entry is now in the bottom row.
            int first = std::max(0, firstShown - (rowCount - 1));
            showWindow(first, first + std::min(entryCount, rowCount), -1, true);
        } else {
            result = UIW_VT_LIST::handleEvent(event);
        }
        break;
    case EV_BOTTOM:
    case EV_PAGE_DOWN:
        // With fewer entries than rows, entryCount - rowCount would put firstShown below 0, so
        // this case moves row by row. guard ends the loop even if EV_DOWN does not move the
        // current row.
        if (entryCount < rowCount) {
            // Down one row at a time, so that each row becomes current on the way.
            for (int guard = 0; guard <= lastRow && !currentIsLast() && !fields_.empty(); ++guard) {
                handleEvent(KitEvent(EV_DOWN));
            }
            return code;
        }
        if (code == EV_BOTTOM) {
            showWindow(entryCount - rowCount, entryCount, lastRow, false);
        } else if (currentIsLast() && endShown < entryCount) {
            // One entry overlaps here too: 12 entries in 5 rows go from 0-4 to 4-8 and then, cut
            // at the end, to 7-11. The unary plus turns entryCount into an int, as std::min needs
            // two arguments of one type.
            int end = std::min(endShown + rowCount - 1, +entryCount);
            showWindow(end - rowCount, end, lastRow, true);
        } else {
            result = UIW_VT_LIST::handleEvent(event);
        }
        break;
    case EV_SCROLL: {
        int d = event.scroll.delta;
        if (d > 0) {
            if (endShown == entryCount) {
                result = UIW_VT_LIST::handleEvent(event);
                break;
            }
            // Both ends stop at the array's end: from 6-10 of 12 entries, a delta of 3 moves just
            // one step, to 7-11.
            for (int n = 0; n < d && endShown < entryCount; ++n) {
                ++firstShown;
                ++endShown;
            }
        } else {
            if (firstShown == 0) {
                result = UIW_VT_LIST::handleEvent(event);
                break;
            }
            for (int n = 0; n < -d && firstShown > 0; ++n) {
                --firstShown;
                --endShown;
            }
        }
        showWindow(firstShown, endShown, -1, true);
        break;
    }
    default:
        result = UIW_VT_LIST::handleEvent(event);
        break;
    }
    syncCurrentIndex();
    return result;
}
