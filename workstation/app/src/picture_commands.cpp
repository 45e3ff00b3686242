/*
 * Brings a picture into the main window from the meter or from a file, and prints it. Both ways
 * run alike: clear the old data, make a new PictureObject, fill its stream, decode it, then show
 * it. Until showPictureWindow runs the object belongs to the main window alone, so every earlier
 * failure must discard it and set the menus back to no data. A fetched picture counts as unsaved,
 * an opened one as saved.
 */
#include "app/picture_commands.h"

#include <cctype>
#include <cstdio>

#include "app/connection.h"
#include "app/main_win.h"
#include "app/status_line.h"
#include "dos/file.h"
#include "kit/controls.h"
#include "kit/display.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "meter/meter_link.h"
#include "views/codes.h"
#include "views/message_window.h"
#include "views/picture.h"

using namespace kit;

namespace {

// The meter's reply is what the picture files and the decoder hold.
static_assert(METER_PICTURE_SIZE == PICTURE_STREAM_SIZE);

// "QP 2" into the picture's stream with the hourglass up: the link code (0: all 7215
// bytes came).
std::int16_t fetchPicture(MeterLinkSession& link, PictureObject& picture) {
    auto pointer = [](int state) {
        if (EventManager* em = kit::eventManager()) {
            em->setDeviceState(DEVICE_MOUSE, state);
        }
    };
    pointer(MOUSE_WAIT);
    std::int16_t r = link.fetchPicture(picture.stream);
    pointer(MOUSE_NORMAL);
    return r;
}

const char* const PICTURE_TEXT =
    "A Picture has been acquired.\n\nTo view the picture, run the program in graphic "
    "mode.\n\nThe [File-Save] As function may be used to save the picture.\n\nThe "
    "[File-Print] function will print the picture to a HP printer.";

// The unchecked cast holds because this code puts nothing but a PictureObject into that member.
PictureObject* picture(MAIN_WIN& w) {
    return static_cast<PictureObject*>(w.pictureObject);
}

// For use only before showPictureWindow: on a graphic screen the picture window holds the object
// from then on, and this would leave it a dangling child.
void discardPicture(MAIN_WIN& w) {
    delete w.pictureObject;
    w.pictureObject = nullptr;
}

void showPictureWindow(MAIN_WIN& w) {
    w.pictureWindow = new UIW_WINDOW("ql470dos.dat~PICTURE_WIN");
    w.addObject(w.pictureWindow);
    const Display* display = kit::display();
    if (display != nullptr && display->displayIsText) {
        // The picture object stays with MAIN_WIN alone: a text screen cannot show it.
        w.pictureWindow->addObject(new UIW_TEXT(6, 2, 65, 10, PICTURE_TEXT, 400, TXF_READ_ONLY,
                                                WOF_VIEW_ONLY | WOF_NON_SELECTABLE));
    } else {
        // From here the window deletes the picture with itself, unless it is taken out first as
        // closeDataWindow does.
        w.pictureWindow->addObject(w.pictureObject);
    }
    titleFontOn350Lines(*w.pictureWindow);
}

} // namespace

// Only 0 from the question stops the command; both a saved file and a refusal to save let the new
// picture replace the old data.
void getPictureCommand(MAIN_WIN& w) {
    if (w.savedFlag == 0 &&
        w.askSaveChanges("Save As", "Displayed data has not been saved to a file yet. Do you "
                                    "want to save to a file before overwriting it?") == 0) {
        return;
    }
    w.handleEvent(KitEvent(DO_GET_PICTURE, 0));
}

void doGetPicture(MAIN_WIN& w) {
    // Connecting comes before closeDataWindow, so a failed connection leaves the shown data as it
    // was.
    ensureConnected(w);
    if (w.connected == 0) {
        return;
    }
    w.closeDataWindow();
    w.pictureObject = new PictureObject;
    showStatus(w, STATUS_GETTING_PICTURE);
    std::int16_t r = fetchPicture(theMeterLink(), *picture(w));
    if (r != 0) {
        // Eight bytes are enough for any 16-bit code: "-32768" takes six characters and the end
        // mark.
        char argument[8];
        std::snprintf(argument, sizeof argument, "%d", r);
        showErrorMessage(MSG_COMM_FAILED, argument);
        showStatus(w, STATUS_NO_CONNECTION);
        // After a failed exchange the link no longer counts as up, so the next command has to
        // connect again.
        w.connected = 0;
        menuStateNoData(w);
        discardPicture(w);
        return;
    }
    // Here 0 means failure, the reverse of the fetch. The link itself worked, so connected stays
    // set and only the picture is dropped.
    if (picture(w)->decodePicture() == 0) {
        showErrorMessage(MSG_BAD_PICTURE);
        showConnectionStatus(w);
        menuStateNoData(w);
        discardPicture(w);
        return;
    }
    w.setTitleName("(Untitled)");
    // Must follow closeDataWindow, which sets the flag to 1; doOpenPicture leaves it so, as its
    // data is already in a file.
    w.savedFlag = 0;
    showPictureWindow(w);
    showConnectionStatus(w);
    menuStatePictureShown(w);
    w.handleEvent(KitEvent(EV_REDISPLAY, 0));
}

void doOpenPicture(MAIN_WIN& w) {
    w.closeDataWindow();
    w.pictureObject = new PictureObject;
    int handle = w.openDataFile();
    if (handle < 0) {
        menuStateNoData(w);
        discardPicture(w);
        return;
    }
    std::int16_t r = picture(w)->loadPictureFile(handle);
    if (r != 0) {
        showErrorMessage(MSG_READ_ERROR, w.dataFileName);
        if (r != MSG_READ_ERROR) {
            dos::close(handle); // a failed read has closed it already
        }
        menuStateNoData(w);
        discardPicture(w);
        return;
    }
    // The file is no longer needed: decoding works on the stream in memory.
    dos::close(handle);
    menuStatePictureShown(w);
    if (picture(w)->decodePicture() == 0) {
        showErrorMessage(MSG_BAD_PICTURE);
        menuStateNoData(w);
        discardPicture(w);
        return;
    }
    // The name is changed in place, so "run1.47s" becomes "RUN1.47S" in the title and in
    // dataFileName alike. The unsigned char cast keeps toupper defined for characters above 127.
    for (char* c = w.dataFileName; *c != '\0'; ++c) {
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    w.setTitleName(w.dataFileName);
    showPictureWindow(w);
    showConnectionStatus(w);
}

// Works on a text screen too, where the window shows only a message but the main window still
// holds the picture.
void printShownPicture(MAIN_WIN& w) {
    if (w.pictureWindow != nullptr && w.hasChild(w.pictureWindow) && w.pictureObject != nullptr) {
        picture(w)->printPicture(0);
    }
}
