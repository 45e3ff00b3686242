// Text and number fields: prompts, one-line strings, wrapped multi-line texts and big numbers.
#include "internal.h"
#include "kit/storage_object.h"
#include "kit/fields.h"
#include "kit/painter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kit {

using detail::textMode;

// ---- UIW_PROMPT ----------------------------------------------------------------

UIW_PROMPT::UIW_PROMPT(int left, int top, int width, const char* t, unsigned wo)
    : UI_WINDOW_OBJECT(left, top, width, detail::ONE_LINE, wo | WOF_VIEW_ONLY), text(t ? t : "") {
    classID = ID_PROMPT;
}

UIW_PROMPT::UIW_PROMPT(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_PROMPT;
    woFlags |= WOF_VIEW_ONLY;
    if (o)
        UIW_PROMPT::load(o);
}

int UIW_PROMPT::load(StorageObject* o) {
    text = o->text("text", text.c_str());
    return 0;
}

void* UIW_PROMPT::handleRequest(int request, void* data, int objectNumber) {
    if (auto answer = detail::textRequest(*this, text, request, data))
        return *answer;
    return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
}

int UIW_PROMPT::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    // Window colours, so the prompt blends with the surface it stands on.
    const Palette& p = mapPalette(ID_WINDOW, PS_NORMAL);
    drawText(screen, text, &p, true, ccode, detail::alignOf(woFlags));
    return ccode;
}

// ---- UIW_STRING ----------------------------------------------------------------

UIW_STRING::UIW_STRING(int left, int top, int width, const char* t, int maxLen, unsigned wo,
                       UserFunction fn)
    : UI_WINDOW_OBJECT(left, top, width, detail::ONE_LINE, wo), text(t ? t : ""),
      maxLength(maxLen) {
    classID = ID_STRING;
    userFunction = fn;
    // A maxLength of 0 means no limit. With 5, "abcdefg" starts as "abcde", and the cursor then
    // stands behind the e.
    if (maxLength > 0 && static_cast<int>(text.size()) > maxLength)
        text.resize(static_cast<std::size_t>(maxLength));
    cursor = static_cast<int>(text.size());
}

UIW_STRING::UIW_STRING(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_STRING;
    if (o)
        UIW_STRING::load(o);
}

UIW_STRING::~UIW_STRING() {
    // The display remembers the cursor's owner by address. Without this it would keep pointing at
    // a destroyed field and the caret would stay on screen.
    hideCaret();
}

void UIW_STRING::hideCaret() {
    if (Display* d = display())
        d->hideCursor(this);
}

int UIW_STRING::load(StorageObject* o) {
    // Must come before the text is set, because the text is stored against this limit.
    maxLength = static_cast<int>(o->integer("maxLength", maxLength, 0, INT_MAX));
    detail::setTextFrom(text, o->text("text").c_str(), maxLength);
    cursor = static_cast<int>(text.size());
    return 0;
}

void* UIW_STRING::handleRequest(int request, void* data, int objectNumber) {
    switch (request) {
    case REQ_GET_TEXT:
        return detail::textOf(text, data);
    case REQ_SET_TEXT:
        detail::setTextFrom(text, data, maxLength);
        // The old cursor and scroll position belong to the old text and could lie past the end of
        // the new one.
        cursor = static_cast<int>(text.size());
        scrollLeft = 0;
        // A text put into the field the user is in is a proposal: typing replaces it.
        marked = isCurrent() && !text.empty();
        redisplay();
        return data;
    default:
        return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
    }
}

// The mark covers the whole text or nothing; no start or end is kept. An empty text is not marked,
// so there is nothing for the next key to take away.
void UIW_STRING::markAll() {
    marked = !text.empty();
    cursor = static_cast<int>(text.size());
}

namespace {
// Events that only lay out or draw: they say nothing about what the user did.
bool drawsOnly(int code) {
    switch (code) {
    case EV_CREATE:
    case EV_SIZE:
    case EV_REDISPLAY:
    case EV_SHOW_ACTIVE:
    case EV_SHOW_INACTIVE:
    case EV_SHOW_REGION:
        return true;
    default:
        return false;
    }
}
} // namespace

// A case that breaks out of the switch has changed something and is redrawn; one that returns
// skips that redraw. S_UNKNOWN tells the caller that the field had no use for the event, such as
// Left at the very start.
int UIW_STRING::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    int n = static_cast<int>(text.size());
    // The cases below erase and insert at the cursor, and std::string throws for a position past
    // its end.
    cursor = std::clamp(cursor, 0, n);
    bool edit = !(woFlags & WOF_VIEW_ONLY);
    // True for the first real event after the field became current. Layout and drawing events in
    // between do not use it up, so the press that moved the focus here is still recognised as
    // such.
    bool focusing = justCurrent_;
    if (!drawsOnly(code))
        justCurrent_ = false;
    // Backspace, Delete or a typed character take the marked text away first.
    auto dropMarked = [&] {
        text.clear();
        // n is reset too, since the length test and the insertion that may follow rely on it.
        cursor = scrollLeft = n = 0;
        marked = false;
    };
    switch (code) {
    case EV_INITIALIZE: // its window opens with it current
        markAll();
        return code;
    case EV_CURRENT:
        markAll();
        // Set after the general reset above, so it lasts until the next event that is more than
        // drawing.
        justCurrent_ = true;
        return UI_WINDOW_OBJECT::handleEvent(event);
    case EV_NON_CURRENT:
        marked = false;
        // Gives the caret up at once instead of waiting for the next draw. If another field has
        // already claimed it, this does nothing.
        hideCaret();
        return UI_WINDOW_OBJECT::handleEvent(event);
    case EV_SELECT:
        return callUser(event, EV_SELECT);
    case EV_LEFT:
        if (marked) {
            marked = false;
            cursor = 0; // to the start of what was marked
            break;
        }
        // At either end the arrow is handed back as unknown rather than swallowed.
        if (cursor == 0)
            return S_UNKNOWN;
        --cursor;
        break;
    case EV_RIGHT:
        if (marked) {
            marked = false;
            cursor = n;
            break;
        }
        if (cursor >= n)
            return S_UNKNOWN;
        ++cursor;
        break;
    case EV_TOP:
        marked = false;
        cursor = 0;
        break;
    case EV_BOTTOM:
        marked = false;
        cursor = n;
        break;
    case EV_BACKSPACE:
        if (!edit)
            return code;
        if (marked) {
            dropMarked();
            break;
        }
        if (cursor == 0)
            return code;
        // The cursor steps back first, then the character it now stands on goes: in "abc" with the
        // cursor at 2, the b is removed and the cursor ends at 1.
        text.erase(static_cast<std::size_t>(--cursor), 1);
        break;
    case EV_DELETE:
        if (!edit)
            return code;
        if (marked) {
            dropMarked();
            break;
        }
        if (cursor >= n)
            return code;
        text.erase(static_cast<std::size_t>(cursor), 1);
        break;
    case EV_POINTER_DOWN: {
        if (focusing && marked)
            return code; // the press that brought the focus keeps the text marked
        marked = false;
        int cw = detail::cellW();
        // Counts cells from the left edge and adds what is scrolled out: scrollLeft 3, cells 8
        // wide and a press 20 pixels in give 3 + 2 = 5. A press beyond the text lands at its end.
        cursor = std::clamp(scrollLeft + (event.position.column - screen.left) / cw, 0, n);
        break;
    }
    case DEVICE_KEYBOARD: {
        // The low byte is the character. Keys without one, such as Alt with a letter, have 0 there
        // and are refused along with control codes and 0x7F; codes from 0x80 up are accepted.
        int ch = event.rawCode & 0xFF;
        if (!edit || ch < 0x20 || ch == 0x7F)
            return S_UNKNOWN;
        // Dropped before the length test, so a full field whose text is marked still accepts the
        // new character: n is 0 by then.
        if (marked)
            dropMarked();
        if (maxLength > 0 && n >= maxLength)
            return code;
        text.insert(static_cast<std::size_t>(cursor++), 1, static_cast<char>(ch));
        break;
    }
    default:
        return UI_WINDOW_OBJECT::handleEvent(event);
    }
    redisplay();
    return code;
}

int UIW_STRING::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    int state = paletteState();
    // A current field keeps its normal colours here; the current look is kept for the band behind
    // marked text.
    const Palette& p = mapPalette(ID_STRING, state == PS_CURRENT ? PS_NORMAL : state);
    int cw = detail::cellW();
    Region r = paint.content(screen);
    int cols = std::max(1, r.width() / cw);
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    // Scrolls just far enough to keep the cursor in view. With 10 columns, scrollLeft 0 and the
    // cursor at 12, scrollLeft becomes 3 and the cursor sits in the last column.
    if (cursor < scrollLeft)
        scrollLeft = cursor;
    if (cursor - scrollLeft >= cols)
        scrollLeft = cursor - cols + 1;
    paint.fill(screen, p);
    paint.outline(screen, state == PS_CURRENT ? BLUE : DARKGRAY);
    std::string shown = text.substr(std::min<std::size_t>(text.size(), scrollLeft));
    if (marked && state == PS_CURRENT && !shown.empty()) {
        // The marked text in the look of a current field, on a band as wide as it.
        const Palette& m = mapPalette(ID_STRING, PS_CURRENT);
        int w = paint.display().textWidth(shown, font);
        // Region edges are inclusive, hence the 1 taken off: a text 24 wide from column 10 ends at
        // 33. A text longer than the field stops at its right edge.
        Region band{r.left, r.top, std::min(r.right, r.left + w - 1), r.bottom};
        paint.fill(band, m);
        drawText(r, shown, &m, false, ccode);
    } else {
        drawText(r, shown, &p, false, ccode);
    }
    // The caret is this field's own: shown while it is the current field of the
    // front window, gone as soon as it is not.
    if (state == PS_CURRENT)
        paint.display().showCursor(this, r.left + (cursor - scrollLeft) * cw, r.top);
    else
        hideCaret();
    return ccode;
}

// ---- UIW_TEXT ------------------------------------------------------------------

UIW_TEXT::UIW_TEXT(int left, int top, int width, int height, const char* t, int maxLen, unsigned tx,
                   unsigned wo, UserFunction fn)
    : UI_WINDOW_OBJECT(left, top, width, height, wo), text(t ? t : ""), maxLength(maxLen),
      txFlags(tx) {
    classID = ID_TEXT;
    userFunction = fn;
    if (maxLength > 0 && static_cast<int>(text.size()) > maxLength)
        text.resize(static_cast<std::size_t>(maxLength));
}

UIW_TEXT::UIW_TEXT(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_TEXT;
    if (o)
        UIW_TEXT::load(o);
}

int UIW_TEXT::load(StorageObject* o) {
    // Read first, as the text on the next line is stored against it.
    maxLength = static_cast<int>(o->integer("maxLength", maxLength, 0, INT_MAX));
    detail::setTextFrom(text, o->text("text").c_str(), maxLength);
    if (o->flag("readOnly"))
        txFlags |= TXF_READ_ONLY;
    return 0;
}

void* UIW_TEXT::handleRequest(int request, void* data, int objectNumber) {
    switch (request) {
    case REQ_GET_TEXT:
        return detail::textOf(text, data);
    case REQ_SET_TEXT:
        detail::setTextFrom(text, data, maxLength);
        // A new text is shown from its beginning, whatever was scrolled to before.
        topLine = 0;
        cursor = static_cast<int>(text.size());
        redisplay();
        return data;
    default:
        return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
    }
}

// Splits at newlines, then breaks paragraphs that are too long at spaces. With 10 columns "hello
// big world" becomes "hello big" and "world". The result is worked out afresh on each call and
// holds at least one line, as an empty text gives one empty line.
std::vector<std::string> UIW_TEXT::wrappedLines() const {
    int cw = detail::cellW();
    // Before the field has a place on screen, 80 columns are assumed. On graphics 4 pixels of the
    // width are margin; at least one column is kept so that the loop below makes progress.
    int cols = screen.empty() ? 80 : std::max(1, (screen.width() - (textMode() ? 0 : 4)) / cw);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The start may equal the size: a text ending in a newline then yields a last, empty line,
    // where the next typed character will appear.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        while (static_cast<int>(para.size()) > cols) {
            // The search includes the position just past the last column, so a word that fills the
            // line exactly is kept whole when a space follows it.
            std::size_t cut = para.rfind(' ', static_cast<std::size_t>(cols));
            // With no space to break at, or just one at the very front, the word is cut at the
            // full width. A cut at 0 would add an empty line.
            if (cut == std::string::npos || cut == 0)
                cut = static_cast<std::size_t>(cols);
            lines.push_back(para.substr(0, cut));
            // The single space at the break is dropped; further spaces start the next line.
            para = para.substr(cut < para.size() && para[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(para);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

int UIW_TEXT::rowsShown() const {
    // The lines stand in the content area: one pixel in from top and bottom on graphics.
    int height = screen.height() - (textMode() ? 0 : 2);
    // On graphics a field 50 pixels high with 16 pixel cells shows 48 / 16 = 3 rows. A field lower
    // than one cell still counts as one row, which keeps paging moving.
    return std::max(1, height / std::max(1, detail::cellH()));
}

// The topLine at which the last line stands in the last row: 12 lines in 5 rows give 7. A text
// that fits gives 0.
int UIW_TEXT::lastTopLine() const {
    return std::max(0, static_cast<int>(wrappedLines().size()) - rowsShown());
}

int UIW_TEXT::handleEvent(const KitEvent& event) {
    int code = logicalEvent(event);
    bool edit = !(txFlags & TXF_READ_ONLY) && !(woFlags & WOF_VIEW_ONLY);
    int rows = rowsShown();
    // Measured before the event changes the text, so it serves the scrolling cases; typing
    // measures again.
    int maxTop = lastTopLine();
    switch (code) {
    case EV_SCROLL:
        topLine = std::clamp(topLine + event.scroll.delta, 0, maxTop);
        break;
    case EV_UP:
        // Up and Down are handed back as unknown at the limits, while the page, Home and End keys
        // stay in the field even when nothing moves.
        if (topLine == 0)
            return S_UNKNOWN;
        --topLine;
        break;
    case EV_DOWN:
        if (topLine >= maxTop)
            return S_UNKNOWN;
        ++topLine;
        break;
    case EV_PAGE_UP:
        topLine = std::max(0, topLine - rows);
        break;
    case EV_PAGE_DOWN:
        topLine = std::min(maxTop, topLine + rows);
        break;
    case EV_TOP:
        topLine = 0;
        break;
    case EV_BOTTOM:
        topLine = maxTop;
        break;
    case EV_BACKSPACE:
        if (!edit || text.empty())
            return code;
        // Editing works at the end of the text: this takes the last character, and typing adds
        // behind it.
        text.pop_back();
        break;
    case DEVICE_KEYBOARD: {
        int ch = event.rawCode & 0xFF;
        if (!edit)
            return S_UNKNOWN;
        // ENTER has to be turned into a newline before the next test, which would refuse it as a
        // control code.
        if (ch == 0x0D)
            ch = '\n';
        else if (ch < 0x20 || ch == 0x7F)
            return S_UNKNOWN;
        if (maxLength > 0 && static_cast<int>(text.size()) >= maxLength)
            return code;
        text += static_cast<char>(ch);
        // The new character may have started another line, so the text is wrapped again and
        // scrolled until its last line shows.
        topLine = std::max(0, static_cast<int>(wrappedLines().size()) - rows);
        break;
    }
    default:
        return UI_WINDOW_OBJECT::handleEvent(event);
    }
    redisplay();
    return code;
}

int UIW_TEXT::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    // A text the user cannot enter takes the window's colours and reads as part of the window.
    bool plain = (woFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE)) != 0;
    const Palette& p = plain ? mapPalette(ID_WINDOW, PS_NORMAL) : mapPalette(ID_TEXT, PS_NORMAL);
    paint.fill(screen, p);
    Region area = paint.content(screen);
    int lh = detail::cellH();
    auto lines = wrappedLines();
    int rows = rowsShown();
    // A wider field or a shorter text wraps into fewer lines, so topLine may lie past the end by
    // now. At least the last line remains visible.
    topLine = std::clamp(topLine, 0, std::max(0, static_cast<int>(lines.size()) - 1));
    for (int i = 0; i < rows && topLine + i < static_cast<int>(lines.size()); ++i) {
        // Rows touch without overlapping because the bottom edge is inclusive: with 16 pixel cells
        // the first covers offsets 0 to 15 and the second 16 to 31.
        Region line{area.left, area.top + i * lh, area.right, area.top + (i + 1) * lh - 1};
        drawText(line, lines[static_cast<std::size_t>(topLine + i)], &p, false, ccode);
    }
    return ccode;
}

// ---- UIW_BIGNUM ----------------------------------------------------------------

UIW_BIGNUM::UIW_BIGNUM(int left, int top, int width, const UI_BIGNUM* v, unsigned wo)
    : UI_WINDOW_OBJECT(left, top, width, detail::ONE_LINE, wo) {
    classID = ID_BIGNUM;
    setValue(v ? *v : UI_BIGNUM{});
}

UIW_BIGNUM::UIW_BIGNUM(const char* name, UI_STORAGE* file, StorageObject* o)
    : UI_WINDOW_OBJECT(name, file, o) {
    classID = ID_BIGNUM;
    if (o)
        UIW_BIGNUM::load(o);
}

int UIW_BIGNUM::load(StorageObject* o) {
    // Whole numbers a double holds exactly.
    setValue(UI_BIGNUM{o->integer("value", 0, -(1LL << 53), 1LL << 53)});
    return 0;
}

// Both constructors' values, loading and REQ_SET_TEXT come through here, which keeps the number
// and its shown digits in step. Setting value_ or text alone would break that.
void UIW_BIGNUM::setValue(const UI_BIGNUM& v) {
    value_ = v;
    text = std::to_string(v.value);
    redisplay();
}

void* UIW_BIGNUM::handleRequest(int request, void* data, int objectNumber) {
    switch (request) {
    case REQ_GET_TEXT:
        return detail::textOf(text, data);
    case REQ_SET_TEXT: {
        std::string t = data ? static_cast<const char*>(data) : "";
        // Reads the leading number and ignores the rest: "12ab" gives 12 and "abc" gives 0, while
        // a number too large stops at the limit of long long. The text is then rebuilt from the
        // result, so "007" is shown as 7.
        setValue(UI_BIGNUM{std::strtoll(t.c_str(), nullptr, 10)});
        return data;
    }
    default:
        return UI_WINDOW_OBJECT::handleRequest(request, data, objectNumber);
    }
}

int UIW_BIGNUM::draw(const KitEvent&, int ccode) {
    Painter paint(*this);
    if (!paint)
        return ccode;
    bool plain = (woFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE)) != 0;
    const Palette& p = plain ? mapPalette(ID_WINDOW, PS_NORMAL) : mapPalette(ID_BIGNUM, PS_NORMAL);
    paint.fill(screen, p);
    // Aligned right so that the units of numbers in fields below each other line up.
    drawText(paint.content(screen), text, &p, false, ccode, HAlign::right);
    return ccode;
}

} // namespace kit
