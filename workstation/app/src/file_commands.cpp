// File - Open and File - Save As: each shows the file selection window, and its
// answer opens or writes the chosen file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_win.h"
#include "bios/disk.h"
#include "dos/file.h"
#include "dos/path.h"
#include "formats/data_file.h"
#include "kit/controls.h"
#include "kit/display.h"
#include "kit/globals.h"
#include "kit/window_manager.h"
#include "views/codes.h"
#include "views/directory_service.h"
#include "views/message_window.h"
#include "views/trend_window.h"

using namespace kit;

namespace {

constexpr const char* SAVE_QUESTION = "Displayed data has not been saved to a file yet. Do you "
                                      "want to save to a file before overwriting it?";

// The name field is grown once per window, not at every showing.
std::uint64_t grownWindowSerial = 0;

bool sameFile(const char* a, const char* b) {
    std::string ha, hb;
    if (a[0] == '\0' || b[0] == '\0' || dos::resolve(a, ha) != 0 || dos::resolve(b, hb) != 0) {
        return false;
    }
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(ha.c_str(), &sa) == 0 && ::stat(hb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

void MAIN_WIN::openCommand() {
    if (savedFlag == 0 && askSaveChanges("Save As", SAVE_QUESTION) == 0) {
        return;
    }
    sendSelf(DO_OPEN_DIALOG);
}

namespace {

// The type list offers the kinds that Open reads (keeping the type chosen last,
// .pcx aside) or that the shown data can be saved as (shown: 1 trend, 2 picture,
// 3 setup, 0 none).
void arrangeTypes(UIW_WINDOW& types, UI_WINDOW_OBJECT* const (&typeItems)[5], bool open,
                  int shown) {
    UI_WINDOW_OBJECT* before = types.current();
    for (UI_WINDOW_OBJECT* item : typeItems) {
        types.removeObject(item);
    }
    auto offer = [&types](UI_WINDOW_OBJECT* item) {
        if (item != nullptr) {
            types.addObject(item);
        }
    };
    UI_WINDOW_OBJECT* trend = typeItems[0];
    UI_WINDOW_OBJECT* picture = typeItems[1];
    UI_WINDOW_OBJECT* config = typeItems[2];
    UI_WINDOW_OBJECT* pcx = typeItems[3];
    UI_WINDOW_OBJECT* all = typeItems[4];
    if (open) {
        offer(trend);
        offer(picture);
        offer(config);
        offer(all);
        if (before != nullptr && before != pcx) {
            types.addObject(before);
        }
    } else if (shown == 1) {
        offer(trend);
        offer(all);
    } else if (shown == 2) {
        offer(picture);
        offer(pcx);
        offer(all);
    } else if (shown == 3) {
        offer(config);
        offer(all);
    }
    types.redisplay();
}

} // namespace

// Open and Save As come here twice. The first time the file selection window is
// shown, titled for the command, with its types and list; null then (and without a
// window manager or file window). The second time, the window is still shown and
// holds the answer: the window is returned.
int MAIN_WIN::shownKind() const {
    return isChild(trendWindow) ? 1 : isChild(pictureWindow) ? 2 : isChild(configWindow) ? 3 : 0;
}

DIRECTORY_SERVICE* MAIN_WIN::fileWindowAnswer(int command, bool open) {
    WindowManager* wm = kit::windowManager();
    DIRECTORY_SERVICE* ds = directoryService;
    if (wm == nullptr || ds == nullptr) {
        return nullptr;
    }
    if (wm->contains(ds)) {
        return ds;
    }
    ds->openingCommand = static_cast<std::int16_t>(command);
    ds->handleRequest(REQ_SET_TEXT, const_cast<char*>(open ? "Open" : "Save As"));
    if (auto* types = dynamic_cast<UIW_WINDOW*>(typeList)) {
        int shown = shownKind();
        arrangeTypes(*types, typeItems, open, shown);
    }
    wm->addWindow(ds);
    if (auto* field = static_cast<UI_WINDOW_OBJECT*>(
            ds->handleRequest(REQ_FIND_BY_NAME, const_cast<char*>("FILE_STRING")))) {
        ds->addObject(field);
        const Display* d = kit::display();
        if (d != nullptr && d->displayHeight == 350 && grownWindowSerial != ds->serial) {
            grownWindowSerial = ds->serial;
            field->relative.bottom += 5;
            field->handleEvent(KitEvent(EV_SIZE));
        }
    }
    ds->handleEvent(KitEvent(FD_FILTER, 0));
    return nullptr;
}

void MAIN_WIN::fileOpen(int command) {
    DIRECTORY_SERVICE* ds = fileWindowAnswer(command, true);
    if (ds == nullptr) {
        return;
    }
    ds->getSelection(dataFilePath, dataFileName);
    if (checkFileName() == 0) {
        return;
    }
    if (dataFileExists() == 0) {
        showErrorMessage(MSG_NOT_VALID_PATH, dataFilePath);
        return;
    }
    auto* types = dynamic_cast<UIW_WINDOW*>(typeList);
    auto choose = [types](UI_WINDOW_OBJECT* item) {
        if (types != nullptr && item != nullptr) {
            types->addObject(item);
        }
    };
    bool opened = false;
    switch (fileKind()) {
    case 1:
        choose(typeItems[0]);
        sendSelf(DO_OPEN_TREND);
        opened = isChild(trendWindow);
        break;
    case 2:
        choose(typeItems[1]);
        sendSelf(DO_OPEN_PICTURE);
        opened = isChild(pictureWindow);
        break;
    case 3:
        choose(typeItems[2]);
        sendSelf(DO_OPEN_CONFIG);
        opened = isChild(configWindow);
        break;
    default:
        showErrorMessage(MSG_NOT_VALID_PATH, dataFilePath);
        return;
    }
    if (opened) {
        kit::windowManager()->removeWindow(ds);
        savedFlag = 1;
    }
}

void MAIN_WIN::fileSaveAs(int command) {
    DIRECTORY_SERVICE* ds = fileWindowAnswer(command, false);
    if (ds == nullptr) {
        return;
    }
    WindowManager* wm = kit::windowManager();
    ds->getSelection(dataFilePath, dataFileName);
    if (checkFileName() == 0) {
        return;
    }
    int chosen = fileKind();
    int shown = shownKind();
    if (chosen == 4 && shown == 2) {
        shown = 4;
    }
    if (chosen != shown) {
        showErrorMessage(MSG_BAD_EXTENSION);
        return;
    }
    if (dataFilePath[0] == 'a' || dataFilePath[0] == 'b') {
        if (checkFloppyWritable(dataFilePath[0] - 'a') == 1) {
            char letter[2] = {dataFilePath[0], '\0'};
            showErrorMessage(MSG_DISK_PROTECTED, letter);
            return;
        }
    }
    if (dataFileExists() == 1) {
        char question[DATA_PATH_SIZE + 64];
        std::snprintf(question, sizeof question,
                      "The file %s already exists, do you want to overwrite it?", dataFilePath);
        std::int16_t answer = askYesNoCancel("Save As", question, 1);
        if (answer == ANSWER_CANCEL) {
            wm->removeWindow(ds);
            return;
        }
        if (answer != ANSWER_YES) {
            return;
        }
    }
    if (!saveShown(chosen)) {
        return;
    }
    savedFlag = 1;
    wm->removeWindow(ds);
}

bool MAIN_WIN::saveShown(int kind) {
    if (kind == 1) {
        bool onItself = sameFile(dataFilePath, trendWindow->trendFilePath);
        if (trendRunning == 1) {
            sendSelf(CMD_TREND_STOP);
        }
        // The file must be one the program can write. It is not emptied: an existing
        // file stays whole until the trend replaces it (and the trend shown may live
        // in it already).
        bool created = false;
        if (!onItself) {
            created = dataFileExists() == 0;
            int handle = dos::open(dataFilePath, dos::RDWR | dos::CREAT | dos::BINARY,
                                   dos::PERM_READ | dos::PERM_WRITE);
            if (handle < 0) {
                showErrorMessage(MSG_CANNOT_ACCESS, dataFilePath);
                return false;
            }
            dos::close(handle);
        }
        int r = saveShownTrend();
        if (r == MSG_DISK_FULL) {
            showErrorMessage(MSG_DISK_FULL, dataFileName);
            if (created) {
                dos::unlink(dataFilePath); // the empty file made above; an old one stays
            }
            return false;
        }
        if (r != 0) {
            showErrorMessage(MSG_WRITE_ERROR, dataFileName);
            return false;
        }
        setTitleName(dataFileName);
        return true;
    }
    // The new file is written beside the old one and takes its place only when it
    // is whole, so a failed write keeps the old file.
    const std::string fresh = newFileBeside(dataFilePath);
    int r = -1;
    if (kind == 4) {
        r = exportShownPicture(fresh.c_str());
    } else {
        int handle = createDataFileAt(fresh.c_str());
        if (handle < 0) {
            dos::remove(fresh.c_str());
            return false;
        }
        r = kind == 2 ? saveShownPicture(handle) : saveShownSetup(handle);
        if (r == 0) {
            r = dos::commit(handle);
            int error = errno;
            dos::close(handle);
            errno = error;
        }
    }
    if (r != 0) {
        if (errno == ENOSPC) {
            showErrorMessage(MSG_DISK_FULL, dataFileName);
        } else {
            showErrorMessage(MSG_WRITE_ERROR, dataFileName);
        }
        dos::remove(fresh.c_str());
        return false;
    }
    if (dos::replace(fresh.c_str(), dataFilePath) != 0) {
        // A read-only file in the way, as creating it would have found.
        showErrorMessage(kind == 4 ? MSG_WRITE_ERROR : MSG_CANNOT_ACCESS, dataFileName);
        dos::remove(fresh.c_str());
        return false;
    }
    setTitleName(dataFileName);
    return true;
}

std::int16_t MAIN_WIN::checkFileName() {
    char name[DATA_PATH_SIZE];
    std::snprintf(name, sizeof name, "%s", dataFileName);
    if (std::strchr(name, ' ') != nullptr) {
        showErrorMessage(MSG_NOT_VALID_PATH, dataFileName);
        return 0;
    }
    const char* dot = std::strchr(name, '.');
    std::size_t extension = dot != nullptr ? std::strlen(dot) : 0;
    if (extension > 4) {
        showErrorMessage(MSG_EXTENSION_TOO_LONG, dataFileName);
        return 0;
    }
    std::size_t base = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    if (base > 8) {
        showErrorMessage(MSG_NAME_TOO_LONG, dataFileName);
        return 0;
    }
    return 1;
}

std::int16_t MAIN_WIN::fileKind() {
    const char* dot = std::strrchr(dataFilePath, '.');
    if (dot == nullptr) {
        return 5;
    }
    if (std::strcmp(dot, ".47s") == 0) {
        return 2;
    }
    if (std::strcmp(dot, ".47t") == 0) {
        return 1;
    }
    if (std::strcmp(dot, ".47c") == 0) {
        return 3;
    }
    if (std::strcmp(dot, ".pcx") == 0) {
        return 4;
    }
    return 5;
}

std::int16_t MAIN_WIN::checkFloppyWritable(int drive) {
    // The sector read is written back unchanged.
    unsigned char sector[bios::SECTOR_SIZE];
    if (!bios::probeFloppySector(bios::DISK_READ, drive, sector))
        return 1;
    return bios::probeFloppySector(bios::DISK_WRITE, drive, sector) ? 0 : 1;
}

std::int16_t MAIN_WIN::dataFileExists() {
    int handle = dos::open(dataFilePath, dos::RDWR | dos::BINARY);
    if (handle < 0) {
        return 0;
    }
    dos::close(handle);
    return 1;
}
