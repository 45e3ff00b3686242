#pragma once
// The file selection window's two lists: a vertical list that holds only the
// rows it shows, over an array of entries its owner fills, and moves its
// window over the entries instead of holding a row per entry.

#include <cstdint>

#include "kit/controls.h"
#include "kit/storage.h"

class DialogList : public kit::UIW_VT_LIST {
public:
    DialogList(const char* name, kit::UI_STORAGE* file, kit::StorageObject* object);
    int handleEvent(const kit::KitEvent& event) override;
    // Rows for the entries firstShown to endShown - 1.
    virtual void makeRows();
    // The entries firstShown to endShown - 1 in the existing rows.
    virtual void showRows();
    // Stores the entries (the owner keeps them) and makes the rows.
    void setListData(void** data, int count, int rows);

    void** entries = nullptr;
    std::int16_t entryCount = 0;
    std::int16_t firstShown = 0;
    std::int16_t endShown = 0;
    std::int16_t currentIndex = 0;
    std::int16_t rowCount = 0;

protected:
    // Adds row k (string id "ELEMENT" and k) to the list.
    void addRow(kit::UI_WINDOW_OBJECT* row, int k);
    void redisplayWhenShown();

private:
    int rowOfCurrent() const; // -1 when there is none
    void syncCurrentIndex();
    void updateListScrollBar();
    // Shows the entries first to end - 1, makes row `row` current (none: -1), tells
    // the current row again when `retell` (its entry changed under it) and moves the
    // scroll bar.
    void showWindow(int first, int end, int row, bool retell);
    void makeRowCurrent(int row);
    bool currentIsFirst() const;
    bool currentIsLast() const;
};
