#pragma once
// The menu bar: its pull-down items and their pop-up items. See kit/controls.h for what every
// control shares.

#include "kit/button.h"
#include "kit/window.h"

#include <string>

namespace kit {

// A menu item: a button whose value is the command code it queues. A
// non-selectable item (WOF_NON_SELECTABLE) is drawn unavailable and cannot be chosen.
class UIW_POP_UP_ITEM : public UIW_BUTTON {
public:
    UIW_POP_UP_ITEM(const char* text, int value, unsigned woFlags = WOF_NO_FLAGS,
                    UserFunction userFunction = nullptr);
    UIW_POP_UP_ITEM(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int draw(const KitEvent& event, int ccode) override;
    bool separator = false;
};

// An entry of the menu bar ("&File") holding its pull-down items (fields).
class UIW_PULL_DOWN_ITEM : public UIW_WINDOW {
public:
    explicit UIW_PULL_DOWN_ITEM(const char* text, unsigned woFlags = WOF_NO_FLAGS);
    UIW_PULL_DOWN_ITEM(const char* name, UI_STORAGE* file, StorageObject* object);
    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    void computeRegion(const Region& clientArea) override;
    std::string text;
    char hotKey() const;
    Region popUpRegion() const; // where its open list is drawn
    bool open = false;          // set by the menu bar
protected:
    void layoutFields(Region area) override;
};

// The menu bar (a support object): its fields are UIW_PULL_DOWN_ITEMs.
// EV_MENU opens the first menu, Alt+letter the menu of that hot key; while
// open, EV_LEFT/EV_RIGHT change menu, EV_UP/EV_DOWN move over the selectable
// items, EV_SELECT chooses (the item's code goes to the end of the queue)
// and ESC closes. An open menu keeps the keys; other codes (a program's
// queued code) go on as unhandled.
class UIW_PULL_DOWN_MENU : public UIW_WINDOW {
public:
    UIW_PULL_DOWN_MENU();
    UIW_PULL_DOWN_MENU(const char* name, UI_STORAGE* file, StorageObject* object);
    int handleEvent(const KitEvent& event) override;
    int draw(const KitEvent& event, int ccode) override;
    Edge edge() const override { return Edge::menuBar; }
    void placeOnEdge(const UIW_WINDOW& window, Region& frame) override;
    void computeRegion(const Region& clientArea) override;
    bool isOpen() const override { return openIndex_ >= 0; }
    void openMenu(int index); // -1 closes
    bool openByHotKey(char letter);
    UIW_PULL_DOWN_ITEM* openItem() const;
    UIW_POP_UP_ITEM* highlighted() const;

protected:
    void layoutFields(Region area) override;

private:
    int openIndex_ = -1;
    int highlight_ = -1;
    void moveHighlight(int direction);
    int choose(UIW_POP_UP_ITEM* item, const KitEvent& event);
};

} // namespace kit
