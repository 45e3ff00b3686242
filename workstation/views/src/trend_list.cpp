/*
 * Shows a text file of many lines through a few row objects and keeps the rows, the current line
 * and the scroll bar in step. Lines count from 1; topLine, currentLine and bottomLine describe the
 * view, and topOffset_ is the file position of topLine, so they have to move together. A movement
 * that leaves the view sets currentLine, lets followCurrentLine shift the view, and then calls
 * fillTrendRows to read the texts. Until openTrendList has supplied a file and a buffer, events go
 * straight to the base window. TrendPane wraps one such list and makes it the current field.
 */
#include "views/trend_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/display.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/painter.h"
#include "pc/memory.h"

using namespace kit;

namespace {

// The current row's look, in the kit's palette field order.
const Palette currentRowPalette = {' ', 0x3F, 0x0F, 1, 0, 3, 1, 0, 0, 1};

// The most bytes read at once while going back over lines.
constexpr std::int64_t BACKWARD_BLOCK_MAX = 64 * 1024;

// Turns a thumb distance on the 30000-step scale into a share of the file.
constexpr float SCROLL_UNIT = 1.0F / 30000.0F; // 3.3333334e-05

std::int32_t thumbOf(std::int32_t line, std::int32_t count) {
    if (count <= 1) {
        return 0;
    }
    // Rounded to single precision first: line 2 of 4 is 10000, not 9999.
    auto pos = static_cast<float>(static_cast<double>(line - 1) / static_cast<double>(count - 1) *
                                  30000.0);
    return static_cast<std::int32_t>(pos);
}

void sendScrollRange(UIW_SCROLL_BAR* bar, std::int32_t current) {
    if (bar == nullptr) {
        return;
    }
    KitEvent range(EV_SCROLL_RANGE);
    range.scroll = ScrollInfo{static_cast<int>(current), TREND_SCROLL_MIN, TREND_SCROLL_MAX, 5, 1};
    bar->handleEvent(range);
    bar->handleEvent(KitEvent(EV_REDISPLAY));
}

} // namespace

// ---- TrendRow ------------------------------------------------------------------

TrendRow::TrendRow(int left, int top, int width, int height, int textSize)
    : UI_WINDOW_OBJECT(0, 0, 1, 1, WOF_NO_FLAGS), textSize_(textSize > 0 ? textSize : 1) {
    // The corners are inclusive, so a row of width 10 at left 0 ends at column 9.
    relative = {left, top, left + width - 1, top + height - 1};
    // The size includes the closing zero and is at least 1, so writing the first byte is valid for
    // any size passed in.
    rowText = new char[static_cast<std::size_t>(textSize_)];
    rowText[0] = '\0';
    // draw fills the whole row itself, background included.
    woStatus |= WOS_OWNERDRAW | WOS_NO_ERASE;
}

TrendRow::~TrendRow() {
    delete[] rowText;
}

void TrendRow::setRowText(const char* text) {
    std::strncpy(rowText, text != nullptr ? text : "", static_cast<std::size_t>(textSize_) - 1);
    // strncpy adds no closing zero when the text fills the space, so it is set here. A row with
    // textSize_ 8 keeps at most 7 characters.
    rowText[textSize_ - 1] = '\0';
}

// A row does not know which line comes next, so movement goes to the list. The test relies on the
// movement codes lying between EV_UP and EV_PAGE_DOWN.
int TrendRow::handleEvent(const KitEvent& event) {
    int code = mapEvent(kitEventMap(), event, ID_WINDOW);
    if (code >= EV_UP && code <= EV_PAGE_DOWN && parent != nullptr) {
        parent->handleEvent(event);
        return code;
    }
    return UI_WINDOW_OBJECT::handleEvent(event);
}

int TrendRow::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint) {
        return 1;
    }
    const Palette& p = isCurrent() ? currentRowPalette : mapPalette(ID_WINDOW_OBJECT, PS_ACTIVE);
    // The fill is limited to the parent's area, which matters for a last row that reaches below
    // the list.
    paint.fill(screen, p, parent != nullptr ? parent->screen : screen);
    // The text takes the row's own look, so it reads on the current row's fill.
    drawText(screen, rowText, &p, false, ccode);
    return 1;
}

// ---- TrendList -----------------------------------------------------------------

TrendList::TrendList(int left, int top, int width, int height, unsigned flags)
    : UIW_WINDOW(left, top, width, height, flags) {}

// The list owns the file it was given as well as its buffer.
TrendList::~TrendList() {
    delete[] lineBuffer;
    delete trendFile;
}

// Gives null for an index out of range or a field that is not a TrendRow; callers use this as
// their bounds check.
TrendRow* TrendList::row(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(fields_.size())) {
        return nullptr;
    }
    return dynamic_cast<TrendRow*>(fields_[static_cast<std::size_t>(i)]);
}

// Returns -1 when no row is current, for example just after the rows were cleared.
std::int32_t TrendList::currentRowIndex() const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i] == current_) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// With a cut-off row at the bottom, the last usable row is the one before it: of 11 row objects
// that is index 9.
TrendRow* TrendList::lastFullRow() const {
    return row(lastRowFull != 0 ? rowObjects - 1 : rowObjects - 2);
}

std::int32_t TrendList::thumbPosition() const {
    return thumbOf(currentLine, lineCount());
}

void TrendList::setStreamToEnd() {
    topOffset_ = trendFile->end();
}

// Takes over ownership of the file passed in. A path wins over it: that file is deleted and a new
// one is opened from the path. Returns 1 when the list is ready and 0 when no open file results;
// in that case the view fields have already been reset.
int TrendList::openTrendList(const char* path, TrendFile* file, std::int16_t size,
                             std::int32_t count, std::int16_t offset) {
    topLine = 1;
    currentLine = 1;
    bottomLine = 0;
    rowObjects = 0;
    // At least 2, which leaves room for one character and the closing zero.
    lineBufferSize = size > 1 ? size : 2;
    dataOffset = offset;
    delete[] lineBuffer;
    lineBuffer = new char[static_cast<std::size_t>(lineBufferSize)];
    lineBuffer[0] = '\0';
    // The caller may pass the file the list already holds; deleting it then would leave trendFile
    // dangling.
    if (file != trendFile) {
        delete trendFile;
    }
    trendFile = file;
    if (path != nullptr) {
        delete trendFile;
        trendFile = new TrendFile;
        trendFile->open(path, false);
    }
    if (trendFile == nullptr || !trendFile->isOpen()) {
        return 0;
    }
    trendFile->refresh();
    trendFile->setDataOffset(dataOffset);
    // The line count comes from the caller and is not worked out here.
    trendFile->setLineCount(count);
    setStream(dataOffset);
    pc::heapMinimize();
    // Made at the first opening and used again at later ones.
    if (trendScrollBar == nullptr) {
        trendScrollBar = new UIW_SCROLL_BAR(0, 0, 0, 0, SBF_VERTICAL,
                                            WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION | WOF_BORDER);
        addObject(trendScrollBar);
    }
    layoutTrendList();
    return 1;
}

// Rebuilds the row objects for the present height and line count. At height 105 with rows of 10
// and 50 lines, rowsVisible and rowsShown are 10, and an eleventh object covers the 5 left over.
// With 3 lines, rowsShown is 3 and a fourth object is the extra row.
void TrendList::layoutTrendList() {
    if (trendFile == nullptr || lineBuffer == nullptr) {
        return;
    }
    const Display* d = kit::display();
    lastRowFull = 1;
    rowHeight = 1;
    if (d != nullptr && d->displayIsText == 0) {
        // On a graphics display a row is the font height plus one; in text mode it stays at 1.
        rowHeight = static_cast<std::int16_t>(kit::display()->textHeight("W", 5) + 1);
    }
    if (rowHeight < 1) {
        rowHeight = 1;
    }
    int h = screen.bottom - screen.top + 1;
    if (h < 0) {
        h = 0;
    }
    laidOutHeight_ = h;
    rowsVisible = h / rowHeight;
    rowsShown = rowObjects = rowsVisible;
    const std::int32_t lines = lineCount();
    if (lines < rowObjects) {
        rowsShown = rowObjects = lines < 0 ? 0 : lines;
    }
    // Space left below the full rows, from an uneven height or a short file, gets one extra row
    // that cannot be selected.
    if (rowObjects * rowHeight != h) {
        lastRowFull = 0;
        ++rowObjects;
    }
    // Read before REQ_CLEAR removes the rows, so the same position can be made current afterwards.
    // It is cut to the last full row when the list has shrunk.
    std::int32_t k = currentRowIndex();
    if (k > rowsShown - 1) {
        k = rowsShown - 1;
    }
    handleRequest(REQ_CLEAR);
    int barWidth =
        trendScrollBar != nullptr ? trendScrollBar->screen.right - trendScrollBar->screen.left : 0;
    rowWidth = static_cast<std::int16_t>((screen.right - screen.left) - barWidth);
    TrendRow* remembered = nullptr;
    for (std::int32_t i = 0; i < rowObjects; ++i) {
        pc::heapMinimize();
        auto* r = new TrendRow(0, i * rowHeight, rowWidth, rowHeight, lineBufferSize);
        r->setFont(5);
        addObject(r);
        if (i == k) {
            remembered = r;
        }
    }
    bottomLine = topLine + rowsShown - 1;
    if (currentLine > bottomLine) {
        currentLine = bottomLine;
    }
    fillTrendRows();
    updateTrendScrollBar();
    if (lastRowFull == 0) {
        if (TrendRow* extra = row(rowObjects - 1)) {
            extra->woFlags |= WOF_NON_SELECTABLE;
            if (current_ == extra) {
                // The kit made the first row current as it was added: the extra row never is.
                current_ = nullptr;
                extra->woStatus &= ~WOS_CURRENT;
            }
        }
    }
    // Adding a row the list already holds makes it current; the movement methods rely on this too.
    if (remembered != nullptr) {
        addObject(remembered);
    }
    handleEvent(KitEvent(EV_REDISPLAY));
}

// Reads the lines for all rows, the extra one included, in one call. Each text has a slot of
// lineBufferSize bytes, so with size 80 row 2 starts at byte 160. topOffset_ must already point at
// the start of topLine.
void TrendList::fillTrendRows() {
    const auto rows = static_cast<std::int32_t>(fields_.size());
    const auto size = static_cast<std::size_t>(lineBufferSize);
    rowTexts_.resize(static_cast<std::size_t>(rows) * size);
    // Rows after the last line show nothing.
    trendFile->readLines(topOffset_, rows, rowTexts_.data(), size);
    for (std::int32_t i = 0; i < rows; ++i) {
        if (TrendRow* r = row(i)) {
            r->setRowText(rowTexts_.data() + static_cast<std::size_t>(i) * size);
            r->handleEvent(KitEvent(EV_REDISPLAY));
        }
    }
}

// Moves only the file position and reports how many lines were passed; the caller adjusts topLine
// and bottomLine.
std::int32_t TrendList::skipLinesForward(std::int32_t n) {
    std::int32_t passed = 0;
    topOffset_ = trendFile->forward(topOffset_, n, passed);
    return passed;
}

// Moves by n lines or not at all: a negative start leaves the position alone and gives 0.
std::int32_t TrendList::skipLinesBackward(std::int32_t n) {
    std::int64_t start = trendFile->backward(topOffset_, n);
    if (start < 0) {
        return 0;
    }
    topOffset_ = start;
    return n;
}

void TrendList::followCurrentLine() {
    if (currentLine < 1) {
        setStream(dataOffset);
        topLine = 1;
        currentLine = 1;
        bottomLine = rowsShown;
    } else if (currentLine >= lineCount()) {
        const std::int32_t lines = lineCount();
        // With 100 lines and 10 rows the view becomes 91 to 100. A currentLine beyond the end is
        // brought back to 100.
        topLine = lines - rowsShown + 1;
        bottomLine = lines;
        currentLine = lines;
        // The newest lines: the file knows where they start.
        if (rowsShown > 0) {
            std::int64_t start = trendFile->newest(rowsShown);
            topOffset_ = start >= 0 ? start : trendFile->end();
        } else {
            setStreamToEnd();
        }
    } else if (currentLine < topLine) {
        std::int32_t n = topLine - currentLine;
        skipLinesBackward(n);
        topLine -= n;
        bottomLine -= n;
    } else if (currentLine > bottomLine) {
        std::int32_t n = currentLine - bottomLine;
        skipLinesForward(n);
        topLine += n;
        bottomLine += n;
    }
}

// Makes the row that shows currentLine current: with topLine 14 and currentLine 23 that is row 9.
// A line above the view gives row 0.
void TrendList::selectCurrentRow() {
    std::int32_t k = currentLine <= topLine ? 0 : currentLine - topLine;
    if (TrendRow* r = row(k)) {
        addObject(r);
    }
}

void TrendList::updateTrendScrollBar() {
    sendScrollRange(trendScrollBar, thumbOf(currentLine, lineCount()));
}

// Call this after fillTrendRows, which writes a text into the extra row as well.
void TrendList::emptyExtraRow() {
    if (lastRowFull == 0) {
        if (TrendRow* extra = row(rowObjects - 1)) {
            extra->setRowText("");
            extra->handleEvent(KitEvent(EV_REDISPLAY));
        }
    }
}

void TrendList::makeLastFullRowCurrent() {
    if (TrendRow* r = lastFullRow()) {
        addObject(r);
    }
}

void TrendList::newestLine() {
    currentLine = lineCount();
    // While there is room for more full rows, a new line needs a row object of its own, so the
    // rows are laid out again from the first line. Once the view is full, moving it and refilling
    // the rows is enough.
    if (rowsShown < rowsVisible) {
        setStream(dataOffset);
        layoutTrendList();
    } else {
        followCurrentLine();
        fillTrendRows();
    }
    emptyExtraRow();
    makeLastFullRowCurrent();
}

void TrendList::lineUp() {
    std::int32_t k = currentRowIndex();
    // Inside the view only the current row changes and the file is not read. On the first row the
    // view moves up one line, and row 0 stays current with a new text.
    if (k > 0) {
        addObject(row(k - 1));
        --currentLine;
    } else if (topLine > 1 && !fields_.empty()) {
        --currentLine;
        followCurrentLine();
        fillTrendRows();
        if (TrendRow* first = row(0)) {
            first->handleEvent(KitEvent(EV_REDISPLAY));
        }
    }
}

void TrendList::lineDown() {
    std::int32_t k = currentRowIndex();
    TrendRow* next = k >= 0 ? row(k + 1) : nullptr;
    // The cut-off row must not become current: with 11 objects and row 9 current, the next step
    // moves the view instead.
    bool nextIsExtra = lastRowFull == 0 && k + 1 == rowObjects - 1;
    if (next != nullptr && !nextIsExtra && k + 1 < rowsShown) {
        addObject(next);
        ++currentLine;
    } else if (lineCount() > bottomLine && !fields_.empty()) {
        // From the last full row this makes currentLine one more than bottomLine, so
        // followCurrentLine shifts the view by one line.
        ++currentLine;
        followCurrentLine();
        fillTrendRows();
    }
}

void TrendList::goTop() {
    currentLine = lineCount() > 0 ? 1 : 0;
    // The stream may have been replaced (Save As): start from line 1 in any case.
    topLine = 1;
    bottomLine = rowsShown;
    setStream(dataOffset);
    fillTrendRows();
    if (TrendRow* first = row(0)) {
        addObject(first);
    }
}

void TrendList::goBottom() {
    currentLine = lineCount();
    // Also when the view does not move: a stopped recording leaves the list at line 1.
    if (currentLine > 0) {
        followCurrentLine();
    } else {
        setStream(dataOffset);
    }
    fillTrendRows();
    emptyExtraRow();
    makeLastFullRowCurrent();
}

void TrendList::pageUp() {
    std::int32_t k = currentRowIndex();
    if (k != 0 && row(0) != nullptr) {
        addObject(row(0));
        currentLine = topLine;
    } else if (topLine > 1) {
        currentLine -= rowsShown;
        followCurrentLine();
        fillTrendRows();
    }
}

// Mirrors pageUp: first to the last full row, then one page on. From bottomLine 20 with ten rows,
// currentLine becomes 30 and the view 21 to 30; past the end of the file followCurrentLine settles
// on the last page.
void TrendList::pageDown() {
    TrendRow* last = lastFullRow();
    if (last != nullptr && current_ != last) {
        addObject(last);
        currentLine = bottomLine;
    } else if (lineCount() > bottomLine) {
        currentLine += rowsShown;
        followCurrentLine();
        fillTrendRows();
    }
}

// The size of the delta tells what was done: 5 or -5 moves a page, smaller values move that many
// lines, and larger ones are thumb distances.
int TrendList::scroll(const KitEvent& event) {
    const std::int32_t lines = lineCount();
    int d = event.scroll.delta;
    if (d == 0) {
        return EV_SCROLL;
    }
    std::int32_t step = 0;
    if (d == 5) {
        step = rowsShown;
    } else if (d == -5) {
        step = -rowsShown;
    } else if (d >= -4 && d <= 4) {
        step = d;
    } else {
        // A distance of 3000 on the 30000-step scale is a tenth of the file, so 100 lines out of
        // 1000.
        step = static_cast<std::int32_t>(static_cast<double>(d) * static_cast<double>(SCROLL_UNIT) *
                                         static_cast<double>(lines));
        // A thumb taken to an end of the scale shows that end of the file: the step
        // alone stops up to lineCount / 30000 lines short of it.
        std::int32_t at = std::max(thumbOf(currentLine, lines), TREND_SCROLL_MIN);
        // A step of the whole line count is sure to pass the end, and the limits below then stop
        // it at the first or last line.
        if (at + d <= TREND_SCROLL_MIN) {
            step = -lines;
        } else if (at + d >= TREND_SCROLL_MAX) {
            step = lines;
        }
    }
    std::int32_t n = currentLine + step;
    std::int32_t thumb = 0;
    if (n < 1) {
        n = 1;
        thumb = TREND_SCROLL_MIN;
    } else if (n > lines) {
        n = lines;
        thumb = TREND_SCROLL_MAX;
    }
    // The thumb is set from the line really reached. With one line or none the division is skipped
    // and the value chosen above stands.
    if (lines > 1) {
        thumb = static_cast<std::int32_t>(static_cast<double>(n - 1) /
                                          static_cast<double>(lines - 1) * 30000.0);
    }
    currentLine = n;
    followCurrentLine();
    fillTrendRows();
    selectCurrentRow();
    sendScrollRange(trendScrollBar, thumb);
    return UIW_WINDOW::handleEvent(event);
}

int TrendList::pick(const KitEvent& event) {
    int r = UIW_WINDOW::handleEvent(event);
    if (event.position.column < screen.left + rowWidth && rowHeight > 0) {
        // The row under the pointer: rows start at the list's top line.
        int k = (event.position.line - screen.top) / rowHeight;
        if (k >= 0 && k < rowsShown) {
            currentLine = topLine + k;
            updateTrendScrollBar();
        }
    }
    return r;
}

// Cases that move the current line break out of the switch to reach the scroll bar update at the
// end. The others return directly; scroll and pick update the bar themselves where needed.
int TrendList::handleEvent(const KitEvent& event) {
    int code = mapEvent(kitEventMap(), event, ID_WINDOW);
    if (trendFile == nullptr || lineBuffer == nullptr) {
        // Not opened yet: nothing to move over.
        return UIW_WINDOW::handleEvent(event);
    }
    switch (code) {
    case TREND_LINE_ADDED:
        newestLine();
        break;
    case EV_UP:
    case EV_LEFT:
    case EV_PREVIOUS:
        lineUp();
        break;
    case EV_DOWN:
    case EV_RIGHT:
    case EV_NEXT:
        lineDown();
        break;
    case EV_TOP:
        goTop();
        break;
    case EV_BOTTOM:
        goBottom();
        break;
    case EV_PAGE_UP:
        pageUp();
        break;
    case EV_PAGE_DOWN:
        pageDown();
        break;
    case EV_SCROLL:
        return scroll(event);
    case EV_CREATE:
    case EV_SIZE: {
        // The base window goes first, because the layout takes its height and width from the
        // screen area that results.
        int r = UIW_WINDOW::handleEvent(event);
        // The kit lays windows out again with EV_CREATE: rows follow a new height.
        if (code == EV_SIZE || screen.bottom - screen.top + 1 != laidOutHeight_) {
            layoutTrendList();
        }
        return r;
    }
    case EV_POINTER_DOWN:
        return pick(event);
    case EV_POINTER_MOVE:
        if (EventManager* em = kit::eventManager()) {
            em->setDeviceState(DEVICE_MOUSE, MOUSE_NORMAL);
        }
        if (trendScrollBar != nullptr && trendScrollBar->holdsThumb()) {
            // The thumb is being dragged: the bar turns the move into a scroll.
            UIW_WINDOW::handleEvent(event);
        }
        return code;
    default:
        return UIW_WINDOW::handleEvent(event);
    }
    // Reached after a new line or a movement key, both of which may have changed currentLine or
    // the line count.
    updateTrendScrollBar();
    return code;
}

// ---- TrendPane -----------------------------------------------------------------

TrendPane::TrendPane(const char* name, UI_STORAGE* file, StorageObject* object)
    : UIW_WINDOW(name, file, object) {
    // The title is taken out of the window before it is deleted, so the pane keeps no pointer to
    // it.
    if (auto* title = static_cast<UI_WINDOW_OBJECT*>(
            handleRequest(REQ_FIND_BY_NUMBER, nullptr, NUMID_TITLE))) {
        removeObject(title);
        delete title;
    }
    pc::heapMinimize();
    // The list starts without size or file and has no rows until openTrendList succeeds; its
    // layout does nothing before that.
    paneList = new TrendList(0, 0, 0, 0, WOF_NON_FIELD_REGION);
    addObject(paneList);
    // Keys reach the list through the pane: it is the pane's one field.
    setCurrent(paneList);
}

TrendPane::~TrendPane() = default;

UI_WINDOW_OBJECT* createTrendPane(const char* name, UI_STORAGE* file, StorageObject* object) {
    pc::heapMinimize();
    return new TrendPane(name, file, object);
}
