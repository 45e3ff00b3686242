#pragma once
// UIW_WINDOW: a window, and the base of every container (lists, combo boxes,
// menus). It owns its children: support objects (WOF_SUPPORT_OBJECT: title,
// border, system and maximize buttons, menu bar, scroll bars) and fields.
//
// Events go to the current field first; what it does not handle the window
// does: EV_UP/EV_DOWN/EV_LEFT/EV_RIGHT and EV_NEXT/EV_PREVIOUS move the
// current field among the selectable fields, EV_POINTER_DOWN makes the field
// under the pointer current, EV_MENU and Alt+letter open the menu bar, EV_CREATE
// lays the children out again, EV_REDISPLAY draws the window. A raw ESC is
// never a close: ESC that the current field leaves chooses the window's
// cancel button (BTF_CANCEL), when it has one. EV_ADD_OBJECT adds
// event.object or makes it current.
// REQ_FIND_BY_NUMBER and REQ_FIND_BY_NAME search the support objects before
// the fields, depth first. REQ_CLEAR deletes the fields and keeps the support
// objects. REQ_SET_TEXT/REQ_GET_TEXT on a window are its title's text.

#include "kit/window_object.h"

#include <string>
#include <utility>
#include <vector>

namespace kit {

class UIW_TITLE;
class UIW_PULL_DOWN_MENU;

class UIW_WINDOW : public UI_WINDOW_OBJECT {
public:
    // "NAME" from the default storage, "file~NAME" from the file found along
    // the search path. A window that cannot be read is empty; loadError() says why.
    explicit UIW_WINDOW(const char* name);
    // The create-function form: the definition `object` of `file`.
    UIW_WINDOW(const char* name, UI_STORAGE* file, StorageObject* object);
    // Cells, like every object built in code.
    UIW_WINDOW(int left, int top, int width, int height, unsigned woFlags = WOF_NO_FLAGS,
               unsigned woAdvancedFlags = 0);
    ~UIW_WINDOW() override; // deletes every child

    void* handleRequest(int request, void* data = nullptr, int objectNumber = 0) override;
    int handleEvent(const KitEvent& event) override;
    int load(StorageObject* object) override;
    int draw(const KitEvent& event, int ccode) override;
    void computeRegion(const Region& clientArea) override;
    bool isContainer() const override { return true; }

    // Adds object (support objects to their own list); an object that is
    // already a field becomes the current field. Returns object.
    virtual UI_WINDOW_OBJECT* addObject(UI_WINDOW_OBJECT* object);
    // Detaches object without deleting it; returns it (null when not a child).
    virtual UI_WINDOW_OBJECT* removeObject(UI_WINDOW_OBJECT* object);

    const std::vector<UI_WINDOW_OBJECT*>& fields() const { return fields_; }
    const std::vector<UI_WINDOW_OBJECT*>& supportObjects() const { return support_; }
    UI_WINDOW_OBJECT* current() const { return current_; }
    // Makes a selectable field current (EV_NON_CURRENT / EV_CURRENT, redraws both).
    void setCurrent(UI_WINDOW_OBJECT* field);
    bool hasChild(const UI_WINDOW_OBJECT* object) const;

    unsigned windowStatus = 0; // WNS_MAXIMIZED
    // Client area: the screen region less border, title and menu bar (and
    // the edge bars laid out so far).
    Region clientRegion() const { return client_; }
    // The area a child's region is computed in (its slot in a list, the
    // free client area for a non-field object, else the fields' area).
    Region areaFor(const UI_WINDOW_OBJECT* child) const override;
    // Selectable while one of its fields is.
    bool isSelectable() const override;
    UIW_TITLE* title() const;
    UIW_PULL_DOWN_MENU* menuBar() const;
    const std::string& loadError() const { return loadError_; }
    // Places the support objects, the non-field objects and the fields again
    // (EV_CREATE does this after computing the window's own region).
    void layoutChildren();

protected:
    // Moves the current field: +1 next, -1 previous (wrapping). Returns false when none can take
    // it.
    bool moveCurrent(int direction);
    // Draws the frame (border, title, menu bar) and the children.
    void drawChildren(const KitEvent& event, int ccode);
    // Places fields in `area` (stacked lists override it).
    virtual void layoutFields(Region area);
    // Places a field added after the layout (stacked lists put it below the last row).
    virtual void placeField(UI_WINDOW_OBJECT* field);
    void loadChildren(StorageObject* object, UI_STORAGE* file);

    Region fieldArea_; // the client area the fields are placed in
    std::vector<std::pair<const UI_WINDOW_OBJECT*, Region>> nonFieldAreas_;
    bool laidOut_ = false;
    std::vector<UI_WINDOW_OBJECT*> support_;
    std::vector<UI_WINDOW_OBJECT*> fields_;
    UI_WINDOW_OBJECT* current_ = nullptr;
    Region client_;
    std::string loadError_;

private:
    friend class UI_STORAGE;
    void loadByName(const char* name);
    UI_WINDOW_OBJECT* lastClick_ = nullptr;
    UI_WINDOW_OBJECT* pressed_ = nullptr;
    std::int64_t lastClickMs_ = 0;
};

} // namespace kit
