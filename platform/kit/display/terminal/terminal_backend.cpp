// The text-mode screen on a terminal through ncursesw.
#include "../absent_backend.h"
#include "../fd_wait.h"
#include "../line_walk.h"
#include "../screen_backend.h"
#include "curses_keys.h"
#include "kit/charset.h"
#include "kit/shown_text.h"
#include "pc/clock.h"

#include <curses.h>
#undef border // the kit's border operation, not curses' macro

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <langinfo.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kit {
namespace {

// PC colour index to curses colour number.
constexpr short pcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr std::uint8_t defaultAttrib = 0x07; // light grey on black

struct Cell {
    char32_t ch = U' ';
    std::uint8_t attrib = defaultAttrib;
    attr_t extra = A_NORMAL;
    bool operator==(const Cell&) const = default;
};

// Fatal signals give the shell its terminal back first: the terminal modes
// saved before curses started and the terminal's own reset strings, with
// async-signal-safe calls only, on a stack of their own (a stack overflow
// still gets here). Then the handler that was there before (a sanitizer's
// report) runs, or the default action. SIGINT, SIGTERM and SIGHUP are the
// event manager's: they end the program through its event loop.
constexpr int fatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Entry i belongs to fatalSignals[i]; the handler and the destructor both rely on the shared
// index.
struct sigaction previousActions[std::size(fatalSignals)];
// Set while curses owns the terminal. It tells the signal handler whether there is anything to
// undo.
volatile std::sig_atomic_t cursesActive = 0;
struct termios savedModes;
bool haveSavedModes = false;
char resetBytes[256]; // leave the alternate screen, show the cursor, plain colours, no mouse
std::size_t resetLength = 0;
// Lives at file scope because the kernel keeps a pointer into it for as long as the alternate
// stack is installed. It must not be resized during that time.
std::vector<char> altStack;

void addReset(const char* capability) {
    const char* s = tigetstr(const_cast<char*>(capability));
    // tigetstr returns null for a capability the terminal lacks and -1 for a name that is not a
    // string capability.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return;
    std::size_t n = std::strlen(s);
    // A string that does not fit is left out whole, since half an escape sequence would garble the
    // terminal.
    if (resetLength + n <= sizeof resetBytes) {
        std::memcpy(resetBytes + resetLength, s, n);
        resetLength += n;
    }
}

// Must run after newterm, which loads the terminal description, and before the signal handlers are
// installed: looking up capabilities is not async-signal-safe, so the handler can only write bytes
// collected earlier.
void prepareReset() {
    resetLength = 0;
    addReset("sgr0");
    addReset("cnorm");
    addReset("rmcup");
    // Modes 1000, 1002 and 1003 are xterm's kinds of mouse tracking and 1006 its extended report
    // format. The size less one leaves out the terminating zero.
    static const char mouseOff[] = "\033[?1000l\033[?1002l\033[?1003l\033[?1006l";
    if (resetLength + sizeof mouseOff - 1 <= sizeof resetBytes) {
        std::memcpy(resetBytes + resetLength, mouseOff, sizeof mouseOff - 1);
        resetLength += sizeof mouseOff - 1;
    }
}

void onFatalSignal(int sig, siginfo_t* info, void* context) {
    if (cursesActive) {
        // Cleared before the reset is written, so a second fatal signal during the reset does not
        // start it again.
        cursesActive = 0;
        if (resetLength > 0) [[maybe_unused]]
            ssize_t n = write(STDOUT_FILENO, resetBytes, resetLength);
        if (haveSavedModes)
            tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    }
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        if (fatalSignals[i] != sig)
            continue;
        const struct sigaction& before = previousActions[i];
        // SA_SIGINFO decides which handler form the saved action holds, so it is tested before
        // either is called.
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
            before.sa_sigaction(sig, info, context);
            return;
        }
        // SIG_DFL and SIG_IGN are markers, not functions, and must not be called.
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(sig);
            return;
        }
        // For the default or ignore case the old action goes back first, so that the next delivery
        // of this signal gets it and not this handler.
        sigaction(sig, &before, nullptr);
        if (before.sa_handler == SIG_IGN)
            return;
        // A fault comes again when the handler returns, now with the default action.
        if (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL)
            raise(sig);
        return;
    }
}

class TerminalBackend : public ScreenBackend {
public:
    TerminalBackend() : ScreenBackend({0, 0, 79, 24}) {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
            return;
        // Wide-character output follows the user's character set; numbers
        // and times keep the C formats the programs expect.
        std::setlocale(LC_CTYPE, "");
        utf8_ = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
        haveSavedModes = tcgetattr(STDIN_FILENO, &savedModes) == 0;
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_)
            return;
        set_term(screen_);
        prepareReset();
        cursesActive = 1;
        installSignalHandlers();
        set_escdelay(25); // a lone ESC is ESC; ESC with a letter is Alt+letter
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        // The program reads the keys itself between passes: no look-ahead for
        // typed keys in the middle of an update.
        typeahead(-1);
        idlok(stdscr, FALSE);
        curs_set(0);
        setupColours();
        mouseinterval(0); // presses and releases, not clicks
        mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
        resizeGrid();
        present();
        // Until curses has once been left and resumed it sends what it has after
        // every cursor move, about ten writes for one changed list; from then on
        // once for each update.
        endwin();
        refresh();
    }

    ~TerminalBackend() override {
        if (!screen_)
            return;
        // The flag is cleared only after endwin, so a fatal signal during it still resets the
        // terminal.
        endwin();
        cursesActive = 0;
        for (std::size_t i = 0; i < std::size(fatalSignals); ++i)
            sigaction(fatalSignals[i], &previousActions[i], nullptr);
        // Only a stack installed here is switched off; one that was there before stays in use. The
        // handlers have been restored by now, so none of them expects it.
        if (ownStack_) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        delscreen(screen_);
    }

    bool installed() const override { return screen_ != nullptr; }
    bool isText() const override { return true; }
    int width() const override { return cols_; }
    int height() const override { return lines_; }
    int cellWidth() const override { return 1; }
    int cellHeight() const override { return 1; }

    void fillRect(const Region& r, const Palette& p) override {
        Region a = clip_.intersect(r);
        char32_t fill = toUnicode(p.fillCharacter, Charset::cp437);
        fillCells(a, {fill, attribOf(p), A_NORMAL});
    }

    // One character serves the whole line, picked by its longer direction: (0,0) to (10,3) is
    // drawn with ─ in every cell. A tie counts as horizontal.
    void line(int x1, int y1, int x2, int y2, std::uint8_t colour) override {
        // Cells: horizontal runs as ─, vertical ones as │.
        char32_t ch = std::abs(x2 - x1) >= std::abs(y2 - y1) ? U'\u2500' : U'\u2502';
        walkLine(x1, y1, x2, y2, [&](int x, int y) { putKeepBackground(x, y, ch, colour); });
    }

    void border(const Region& r, std::uint8_t colour) override {
        if (r.empty())
            return;
        // The sides stop short of the corners, which get their own characters below.
        for (int x = r.left + 1; x < r.right; ++x) {
            putKeepBackground(x, r.top, U'\u2500', colour);
            putKeepBackground(x, r.bottom, U'\u2500', colour);
        }
        for (int y = r.top + 1; y < r.bottom; ++y) {
            putKeepBackground(r.left, y, U'\u2502', colour);
            putKeepBackground(r.right, y, U'\u2502', colour);
        }
        // The horizontal test comes first inside, so a single cell is drawn as ─.
        if (r.left == r.right || r.top == r.bottom) {
            // A one-cell-thin box is a line.
            if (r.top == r.bottom)
                for (int x = r.left; x <= r.right; ++x)
                    putKeepBackground(x, r.top, U'\u2500', colour);
            else
                for (int y = r.top; y <= r.bottom; ++y)
                    putKeepBackground(r.left, y, U'\u2502', colour);
        } else {
            putKeepBackground(r.left, r.top, U'\u250C', colour);
            putKeepBackground(r.right, r.top, U'\u2510', colour);
            putKeepBackground(r.left, r.bottom, U'\u2514', colour);
            putKeepBackground(r.right, r.bottom, U'\u2518', colour);
        }
    }

    void text(const Region& r, std::string_view s, const Palette& p, bool fill,
              const TextStyle& style) override {
        Region a = clip_.intersect(r);
        std::uint8_t attrib = attribOf(p);
        if (fill)
            fillCells(a, {U' ', attrib, A_NORMAL});
        ShownText shown = layoutText(s, style.hotKeys, [](std::uint8_t) { return 1; });
        int x0 = shown.left(r, style.align);
        int y = r.top + (r.height() - 1) / 2;
        std::uint8_t fg = style.unavailable ? DARKGRAY : attrib & 0x0F;
        for (const ShownChar& c : shown.chars) {
            int x = x0 + c.x;
            if (!r.contains(x, y) || !clip_.contains(x, y))
                continue;
            std::uint8_t bg = fill ? attrib & 0xF0 : cellAt(x, y).attrib & 0xF0;
            // Hot keys stand out in colour: red on light backgrounds, yellow on dark.
            std::uint8_t hotFg = fg;
            if (colours_)
                hotFg = (bg >> 4) == LIGHTGRAY || (bg >> 4) >= DARKGRAY
                            ? RED
                            : (fg == YELLOW ? WHITE : YELLOW);
            put(x, y, toUnicode(c.code, style.charset),
                static_cast<std::uint8_t>(bg | (c.hot ? hotFg : fg)),
                c.hot ? attr_t{A_UNDERLINE} : attr_t{A_NORMAL});
        }
    }

    // Each pixel becomes one space whose background is the pixel's colour: 4 gives attribute 0x40.
    void bitmap(int x, int y, int w, int h, std::span<const std::uint8_t> pixels,
                const Region& clip) override {
        Region a = clip_.intersect(clip);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                std::size_t i = static_cast<std::size_t>(row) * w + col;
                // Pixels missing from a span shorter than w * h are skipped like transparent ones.
                if (i >= pixels.size() || pixels[i] == 255 || !a.contains(x + col, y + row))
                    continue; // 255 is transparent
                put(x + col, y + row, U' ', static_cast<std::uint8_t>((pixels[i] & 0x0F) << 4));
            }
    }

    int textWidth(std::string_view s, int) const override { return static_cast<int>(s.size()); }
    int textHeight(std::string_view, int) const override { return 1; }

    void setPointer(PointerShape) override {}
    void setCaption(std::string_view) override {}

    void waitInput(int timeoutMs, std::span<const int> wakeFds) override {
        if (!screen_) {
            pollReadable(wakeFds, timeoutMs);
            return;
        }
        const std::int64_t deadline = timeoutMs < 0 ? -1 : pc::runtimeClock().nowMs() + timeoutMs;
        for (;;) {
            if (!drained_)
                readInput(); // ncurses may hold bytes it read ahead
            if (!queue_.empty())
                return;
            int left = -1;
            if (deadline >= 0) {
                std::int64_t rest = deadline - pc::runtimeClock().nowMs();
                if (rest < 0)
                    return;
                left = static_cast<int>(rest);
            }
            PollExtra terminal{STDIN_FILENO, true};
            int n = pollReadable(wakeFds, left, &terminal);
            if (n < 0 && errno == EINTR) {
                drained_ = false;
                continue; // a resize arrives as KEY_RESIZE on the next read
            }
            // The wait has just looked at the terminal: the read that follows it
            // need not ask again when it found nothing (nor did ncurses hold any).
            lookedEmpty_ = n >= 0 && !terminal.ready && !terminal.hangup;
            if (n <= 0)
                return;
            if (terminal.hangup) {
                InputEvent quit;
                quit.kind = InputEvent::Kind::quit;
                queue_.push_back(quit); // the terminal is gone
            }
            return;
        }
    }

private:
    void installSignalHandlers() {
        // An alternate stack, unless one is there already (a sanitizer's).
        stack_t current{};
        // This call only asks for the current state; SS_DISABLE means no alternate stack is set.
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
            // Takes at least 64 KiB, also where SIGSTKSZ is smaller, because an earlier handler
            // called from ours runs on this stack too.
            altStack.resize(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
            stack_t s{};
            s.ss_sp = altStack.data();
            s.ss_size = altStack.size();
            if (sigaltstack(&s, nullptr) == 0)
                ownStack_ = true;
        }
        for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
            struct sigaction sa {};
            sa.sa_sigaction = onFatalSignal;
            sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&sa.sa_mask);
            // Saves the earlier action in the same step, for the handler to chain to and the
            // destructor to restore.
            sigaction(fatalSignals[i], &sa, &previousActions[i]);
        }
    }

    void setupColours() {
        if (!has_colors())
            return;
        start_color();
        // A 256-colour terminal counts as 16; anything below 16 is treated as 8. Without colours
        // the value stays 0.
        colours_ = COLORS >= 16 ? 16 : 8;
    }

    std::uint8_t attribOf(const Palette& p) const {
        return colours_ ? p.colorAttrib : p.monoAttrib;
    }

    // The curses pair for a PC attribute, allocated on first use.
    int pairFor(std::uint8_t attrib) {
        // 0x1E is background 1 and foreground 14. With 8 colours the foreground drops to 6, and
        // attrsFor() brings the brightness back as bold.
        int fg = attrib & 0x0F, bg = (attrib >> 4) & 0x0F;
        if (colours_ == 8) {
            fg &= 7;
            bg &= 7;
        }
        // 0 marks a combination not allocated yet, which works because pair 0 is curses' own
        // default and nextPair_ starts at 1.
        int& pair = pairs_[bg][fg];
        // When the pairs run out, or one cannot be created, the result is pair 0 and the cell
        // shows in the default colours.
        if (pair == 0 && nextPair_ < COLOR_PAIRS) {
            auto colour = [](int c) {
                // PC and curses order red and blue differently, and the bright half sits 8 higher:
                // PC 12, bright red, is COLOR_RED + 8.
                return c < 8 ? pcToCurses[c] : static_cast<short>(pcToCurses[c - 8] + 8);
            };
            if (init_extended_pair(nextPair_, colour(fg), colour(bg)) == OK)
                pair = nextPair_++;
        }
        return pair;
    }

    attr_t attrsFor(std::uint8_t attrib) const {
        if (colours_ == 8)
            return (attrib & 0x08) ? A_BOLD : A_NORMAL; // bright foregrounds
        if (colours_ == 16)
            return A_NORMAL;
        attr_t a = A_NORMAL; // monochrome: the mono attribute's look
        // Any background bit means reverse video and the bright bit means bold, so 0x70 is
        // reversed and 0x0F is bold.
        if (attrib & 0x70)
            a |= A_REVERSE;
        if (attrib & 0x08)
            a |= A_BOLD;
        return a;
    }

    // Row by row, with no range check: the caller must know that x and y lie within the grid.
    Cell& cellAt(int x, int y) { return grid_[static_cast<std::size_t>(y) * cols_ + x]; }

    // Drawing only changes the grid; the update hands curses the cells that differ
    // from what it was given before (a row filled and then written over is one
    // change of each of its cells, or none).
    void put(int x, int y, char32_t ch, std::uint8_t attrib, attr_t extra = A_NORMAL) {
        if (!screen_ || !clip_.contains(x, y) || x < 0 || y < 0 || x >= cols_ || y >= lines_)
            return;
        cellAt(x, y) = {ch, attrib, extra};
        changed_ = true;
        if (cursorVisible_ && x == cursorX_ && y == cursorY_)
            cursorVisible_ = false; // drawn over: its field shows it again when it draws
        Span& row = dirty_[static_cast<std::size_t>(y)];
        row.left = std::min(row.left, x);
        row.right = std::max(row.right, x);
    }

    // put for each cell of a clipped region, a row at a time.
    void fillCells(const Region& a, const Cell& cell) {
        const int left = std::max(a.left, 0), right = std::min(a.right, cols_ - 1);
        const int top = std::max(a.top, 0), bottom = std::min(a.bottom, lines_ - 1);
        if (!screen_ || left > right || top > bottom)
            return;
        for (int y = top; y <= bottom; ++y) {
            auto row = grid_.begin() + static_cast<std::ptrdiff_t>(y) * cols_;
            std::fill(row + left, row + right + 1, cell);
            Span& d = dirty_[static_cast<std::size_t>(y)];
            d.left = std::min(d.left, left);
            d.right = std::max(d.right, right);
        }
        changed_ = true;
        if (cursorVisible_ && cursorX_ >= left && cursorX_ <= right && cursorY_ >= top &&
            cursorY_ <= bottom)
            cursorVisible_ = false; // drawn over: its field shows it again when it draws
    }

    cchar_t cursesCell(const Cell& cell) {
        int pair = colours_ ? pairFor(cell.attrib) : 0;
        attr_t attrs = attrsFor(cell.attrib) | cell.extra;
        cchar_t cc{};
        const cchar_t* acs = utf8_ ? nullptr : lineDrawing(cell.ch);
        if (acs) {
            wchar_t wch[CCHARW_MAX + 1] = {};
            attr_t acsAttrs = 0;
            short acsPair = 0;
            getcchar(acs, wch, &acsAttrs, &acsPair, nullptr);
            setcchar(&cc, wch, attrs | (acsAttrs & A_ALTCHARSET), 0, &pair);
        } else {
            wchar_t wch[2] = {printable(cell.ch), 0};
            setcchar(&cc, wch, attrs, 0, &pair);
        }
        return cc;
    }

    // Each run of changed cells of a row goes to curses in one call.
    void sendChanges() {
        for (int y = 0; y < lines_; ++y) {
            Span& row = dirty_[static_cast<std::size_t>(y)];
            const std::size_t base = static_cast<std::size_t>(y) * cols_;
            for (int x = row.left; x <= row.right;) {
                if (grid_[base + x] == sent_[base + x]) {
                    ++x;
                    continue;
                }
                const int from = x;
                run_.clear();
                for (; x <= row.right && !(grid_[base + x] == sent_[base + x]); ++x) {
                    run_.push_back(cursesCell(grid_[base + x]));
                    sent_[base + x] = grid_[base + x];
                }
                mvadd_wchnstr(y, from, run_.data(), static_cast<int>(run_.size()));
            }
            row = {};
        }
    }

    void putKeepBackground(int x, int y, char32_t ch, std::uint8_t colour) {
        // This check cannot be left to put(), because the grid is read before put() is called.
        if (x < 0 || y < 0 || x >= cols_ || y >= lines_)
            return;
        put(x, y, ch, static_cast<std::uint8_t>((cellAt(x, y).attrib & 0xF0) | (colour & 0x0F)));
    }

    // A character the terminal can show in one cell, or '?'.
    wchar_t printable(char32_t ch) const {
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0))
            return L' ';
        if (ch < 0x7F)
            return static_cast<wchar_t>(ch);
        auto w = static_cast<wchar_t>(ch);
        // Double-width and zero-width characters would push the rest of the row out of its
        // columns, and characters unknown to the locale give -1. All of these become '?'.
        return wcwidth(w) == 1 ? w : L'?';
    }

    // Box and block characters through the terminal's line-drawing set when
    // the locale cannot show them as Unicode.
    static const cchar_t* lineDrawing(char32_t ch) {
        // Double-line shapes share the single-line glyphs, and the three shades share one
        // checkerboard.
        switch (ch) {
        case U'\u2500':
        case U'\u2550':
            return WACS_HLINE;
        case U'\u2502':
        case U'\u2551':
            return WACS_VLINE;
        case U'\u250C':
        case U'\u2554':
            return WACS_ULCORNER;
        case U'\u2510':
        case U'\u2557':
            return WACS_URCORNER;
        case U'\u2514':
        case U'\u255A':
            return WACS_LLCORNER;
        case U'\u2518':
        case U'\u255D':
            return WACS_LRCORNER;
        case U'\u251C':
        case U'\u2560':
            return WACS_LTEE;
        case U'\u2524':
        case U'\u2563':
            return WACS_RTEE;
        case U'\u252C':
        case U'\u2566':
            return WACS_TTEE;
        case U'\u2534':
        case U'\u2569':
            return WACS_BTEE;
        case U'\u253C':
        case U'\u256C':
            return WACS_PLUS;
        case U'\u2591':
        case U'\u2592':
        case U'\u2593':
            return WACS_CKBOARD;
        case U'\u2588':
        case U'\u25A0':
            return WACS_BLOCK;
        case U'\u00B0':
            return WACS_DEGREE;
        case U'\u00B1':
            return WACS_PLMINUS;
        default:
            return nullptr;
        }
    }

    // One update for the pass: ncurses sends the cells that differ from what
    // the terminal shows.
    void present() override {
        if (!screen_)
            return;
        sendChanges();
        bool inside = cursorVisible_ && cursorX_ >= 0 && cursorY_ >= 0 && cursorX_ < cols_ &&
                      cursorY_ < lines_;
        curs_set(inside ? 1 : 0);
        if (inside)
            move(cursorY_, cursorX_);
        refresh();
    }

    void resizeGrid() {
        cols_ = COLS;
        lines_ = LINES;
        grid_.assign(static_cast<std::size_t>(cols_) * lines_, Cell{});
        sent_ = grid_; // erased below to blanks of the default colours
        dirty_.assign(static_cast<std::size_t>(lines_), Span{});
        clip_ = {0, 0, cols_ - 1, lines_ - 1};
        clips_.clear();
        int pair = colours_ ? pairFor(defaultAttrib) : 0;
        cchar_t blank{};
        wchar_t wch[2] = {L' ', 0};
        setcchar(&blank, wch, A_NORMAL, 0, &pair);
        wbkgrnd(stdscr, &blank);
        erase();
        changed_ = true;
    }

    void readInput() override {
        if (!screen_)
            return;
        if (std::exchange(lookedEmpty_, false))
            return;
        drained_ = false;
        for (;;) {
            wint_t ch = 0;
            int status = wget_wch(stdscr, &ch);
            if (status == ERR) {
                // Nothing read ahead is left with ncurses until it is asked again.
                drained_ = true;
                return;
            }
            decode(status == KEY_CODE_YES, ch, false);
        }
    }

    // Sends one read result to the resize, mouse or key path. alt is true only in the inner call
    // for a key that followed an ESC, which stops a second look-ahead: ESC ESC becomes Alt+Escape.
    void decode(bool isKeyCode, wint_t ch, bool alt) {
        if (isKeyCode && ch == KEY_RESIZE) {
            resizeGrid();
            InputEvent e;
            e.kind = InputEvent::Kind::resize;
            e.x = cols_;
            e.y = lines_;
            queue_.push_back(e);
            return;
        }
        if (isKeyCode && ch == KEY_MOUSE) {
            readMouse();
            return;
        }
        if (!isKeyCode && ch == 27 && !alt) {
            // ncurses already waited the escape delay: whatever is queued
            // now came with the ESC and makes it Alt+key.
            wint_t next = 0;
            int status = wget_wch(stdscr, &next);
            if (status == OK && (next == '[' || next == 'O')) {
                readSequence(static_cast<char>(next));
                return;
            }
            // ERR means nothing followed, and the ESC goes on below as the Escape key.
            if (status != ERR) {
                decode(status == KEY_CODE_YES, next, true);
                return;
            }
        }
        InputEvent e;
        const char* name = isKeyCode ? keyname(static_cast<int>(ch)) : nullptr;
        if (term::decodeCursesKey(isKeyCode, static_cast<std::uint32_t>(ch), alt, name ? name : "",
                                  e))
            queue_.push_back(e);
    }

    // ESC [ or ESC O that ncurses did not know as a key: an xterm-style
    // modified key, or Alt with [ or O when nothing follows.
    void readSequence(char introducer) {
        std::string seq(1, introducer);
        for (;;) {
            wint_t c = 0;
            int status = wget_wch(stdscr, &c);
            if (status != OK || c > 0x7E || c < 0x20)
                break;
            seq.push_back(static_cast<char>(c));
            // Parameter bytes lie below 0x40. In "[1;5D" the bytes 1, ; and 5 are collected and D
            // ends the sequence.
            if (c >= 0x40) // the final byte
                break;
        }
        InputEvent e;
        // Only the introducer was read, so the user typed Alt+[ or Alt+O.
        if (seq.size() == 1) {
            if (term::decodeCursesKey(false, static_cast<std::uint8_t>(introducer), true, "", e))
                queue_.push_back(e);
        } else if (term::decodeEscapeSequence(seq, e)) {
            queue_.push_back(e);
        } // anything else is dropped rather than typed as characters
    }

    void readMouse() {
        MEVENT m{};
        // getmouse takes one queued report per call and fails when the queue is empty.
        while (getmouse(&m) == OK) {
            struct Button {
                mmask_t pressed, released;
                std::uint8_t bit;
            };
            // Curses numbers the middle button 2 and the right one 3, while the event mask gives
            // the right button bit 2 and the middle one bit 4.
            static constexpr Button buttons[] = {
                {BUTTON1_PRESSED, BUTTON1_RELEASED, 1},
                {BUTTON3_PRESSED, BUTTON3_RELEASED, 2},
                {BUTTON2_PRESSED, BUTTON2_RELEASED, 4},
            };
            std::uint16_t mods = 0;
            if (m.bstate & BUTTON_SHIFT)
                mods |= MOD_SHIFT;
            if (m.bstate & BUTTON_CTRL)
                mods |= MOD_CTRL;
            if (m.bstate & BUTTON_ALT)
                mods |= MOD_ALT;
            // Takes the button state at the moment of the call, so buttons_ must be updated before
            // each push.
            auto push = [&] {
                InputEvent e;
                e.kind = InputEvent::Kind::pointer;
                e.x = m.x;
                e.y = m.y;
                e.buttons = buttons_;
                e.modifiers = mods;
                queue_.push_back(e);
            };
            bool any = false;
            // One report may hold several changes. Each gets its own event, with a press before
            // the release of the same button.
            for (const Button& b : buttons) {
                if (m.bstate & b.pressed) {
                    buttons_ |= b.bit;
                    push();
                    any = true;
                }
                if (m.bstate & b.released) {
                    buttons_ &= static_cast<std::uint8_t>(~b.bit);
                    push();
                    any = true;
                }
            }
            // Movement counts only when no button changed, as the button events already carry the
            // position. A report with neither adds nothing to the queue.
            if (!any && (m.bstate & REPORT_MOUSE_POSITION))
                push();
        }
    }

    SCREEN* screen_ = nullptr;
    bool utf8_ = false;
    bool ownStack_ = false;
    int colours_ = 0; // 0 monochrome, 8 or 16
    int cols_ = 80, lines_ = 25;
    std::vector<Cell> grid_; // what is drawn
    std::vector<Cell> sent_; // what curses has been given
    struct Span {
        int left = INT_MAX, right = -1;
    };
    std::vector<Span> dirty_; // the drawn part of each row since the last update
    std::vector<cchar_t> run_;
    bool drained_ = false; // the last read of the keys found none left
    bool lookedEmpty_ = false; // the wait just found no key, and ncurses held none
    int pairs_[16][16] = {};
    int nextPair_ = 1;
    // Buttons held down, kept between reports because a report tells only what changed.
    std::uint8_t buttons_ = 0;
};

} // namespace

// Never returns null: without a usable terminal the caller gets an absent backend that stands for
// an 80 by 25 text screen with one-unit cells.
std::unique_ptr<DisplayBackend> makeTerminalBackend() {
    auto t = std::make_unique<TerminalBackend>();
    if (t->installed())
        return t;
    return std::make_unique<AbsentBackend>(true, 80, 25, 1, 1);
}

} // namespace kit
