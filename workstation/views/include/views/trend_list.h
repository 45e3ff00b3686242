#pragma once
// The trend list: the pane the trend window's definition places (class id 3504),
// the scrolling list of a trend file's lines inside it, and its rows. The list
// holds the trend file object and only the lines it shows, which it asks the
// file for whenever the shown lines move.

#include <cstdint>
#include <vector>

#include "formats/trend_file.h"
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

    // Opens path (or, with path null, takes file, which it then owns) and shows it
    // from line 1. count < 0: the lines are counted. 1 when open, else 0.
    int openTrendList(const char* path, TrendFile* file, std::int16_t lineBufferSize,
                      std::int32_t count, std::int16_t dataOffset);

    TrendFile* trendFile = nullptr; // owned
    // The file's lines after dataOffset.
    std::int32_t lineCount() const { return trendFile != nullptr ? trendFile->lineCount() : 0; }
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
    void setStream(std::int64_t position) { topOffset_ = position; }
    void setStreamToEnd();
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
    std::int64_t topOffset_ = 0; // where line topLine starts
    std::vector<char> rowTexts_; // the rows' lines as read, lineBufferSize each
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
