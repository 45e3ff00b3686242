#pragma once
// The trend list: the pane the trend window's definition places (class id 3504),
// the scrolling list of a trend file's lines inside it, and its rows. The list
// keeps the file open as a stream and holds only the lines it shows.

#include <cstdint>

#include "dos/stream.h"
#include "kit/controls.h"
#include "kit/window.h"

namespace kit {
class UI_STORAGE;
class StorageObject;
} // namespace kit

constexpr int TREND_LINE_ADDED = 21000; // a line was appended, or the stream replaced
constexpr int TREND_PANE_CLASS = 3504;
constexpr int TREND_PANE = 104;

// The scroll bar's fixed scale.
constexpr int TREND_SCROLL_MIN = 1;
constexpr int TREND_SCROLL_MAX = 30000;

// One row: the text of one line (as much of it as the row holds), drawn by the row itself.
class TrendRow : public kit::UI_WINDOW_OBJECT {
public:
    // Display units within the list; textSize with the NUL.
    TrendRow(int left, int top, int width, int height, int textSize);
    ~TrendRow() override;
    int handleEvent(const kit::KitEvent& event) override;
    int draw(const kit::KitEvent& event, int ccode) override;
    void setRowText(const char* text);

    char* rowText = nullptr;

private:
    int textSize_;
};

class TrendList : public kit::UIW_WINDOW {
public:
    TrendList(int left, int top, int width, int height, unsigned woFlags);
    ~TrendList() override;
    int handleEvent(const kit::KitEvent& event) override;

    // Opens path (or, with path null, takes stream) and shows it from line 1.
    // count < 0: the lines are counted. 1 when open and positioned, else 0.
    int openTrendList(const char* path, dos::fstream* stream, std::int16_t lineBufferSize,
                      std::int32_t count, std::int16_t dataOffset);

    dos::fstream* trendStream = nullptr; // owned; the recorder replaces it
    std::int32_t lineCount = 0;
    kit::UIW_SCROLL_BAR* trendScrollBar = nullptr;
    char* lineBuffer = nullptr;
    std::int16_t lineBufferSize = 0;
    std::int32_t currentLine = 0;
    std::int32_t topLine = 0;
    std::int32_t bottomLine = 0;
    std::int32_t rowObjects = 0;
    std::int32_t rowsShown = 0;
    std::int32_t rowsVisible = 0;
    std::int16_t lastRowFull = 1;
    std::int16_t rowHeight = 1;
    std::int16_t rowWidth = 0;
    std::int16_t dataOffset = 0;

    void layoutTrendList();
    void fillTrendRows();
    std::int32_t skipLinesForward(std::int32_t n);
    std::int32_t skipLinesBackward(std::int32_t n);
    void followCurrentLine();
    void selectCurrentRow();
    void updateTrendScrollBar();

    // The row at position i from the top, or null.
    TrendRow* row(std::int32_t i) const;
    // Position of the current row, -1 when none.
    std::int32_t currentRowIndex() const;
    // The thumb position updateTrendScrollBar gives (before the bar's own clamp).
    std::int32_t thumbPosition() const;

private:
    // One read of up to lineBufferSize - 1 characters that leaves the line end
    // in the stream, then one character: 1 it was a line end, 0 it was not,
    // -1 the stream is no longer good.
    int skipPiece();
    void setStream(std::int64_t position);
    void setStreamToEnd();
    std::int64_t streamPosition();
    void newestLine();
    void lineUp();
    void lineDown();
    void goTop();
    void goBottom();
    void pageUp();
    void pageDown();
    int scroll(const kit::KitEvent& event);
    int pick(const kit::KitEvent& event);
    void makeLastFullRowCurrent();
    void emptyExtraRow();
    TrendRow* lastFullRow() const;
    int laidOutHeight_ = -1;
};

class TrendPane : public kit::UIW_WINDOW {
public:
    TrendPane(const char* name, kit::UI_STORAGE* file, kit::StorageObject* object);
    ~TrendPane() override;
    TrendList* paneList = nullptr;
};

// The object-table create function of class id 3504.
kit::UI_WINDOW_OBJECT* createTrendPane(const char* name, kit::UI_STORAGE* file,
                                       kit::StorageObject* object);
