// File - Open and File - Save As: each shows the file selection window, and its
// answer opens or writes the chosen file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/file_commands.h"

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

const DataKind* kindOfPath(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) {
        return nullptr;
    }
    for (const DataKind& kind : dataKinds) {
        if (kind.extension != nullptr && std::strcmp(dot, kind.extension) == 0) {
            return &kind;
        }
    }
    return nullptr;
}

void FileCommands::openCommand() {
    if (w.savedFlag == 0 && w.askSaveChanges("Save As", SAVE_QUESTION) == 0) {
        return;
    }
    w.sendSelf(DO_OPEN_DIALOG);
}

// The type list offers the kinds that Open reads (keeping the type chosen last,
// unless Open does not read it), or those that the shown data can be saved as.
void FileCommands::arrangeTypes(bool open) {
    auto* types = dynamic_cast<UIW_WINDOW*>(w.typeList);
    if (types == nullptr) {
        return;
    }
    UI_WINDOW_OBJECT* before = types->current();
    for (UI_WINDOW_OBJECT* item : w.typeItems) {
        types->removeObject(item);
    }
    bool offered = false;
    UI_WINDOW_OBJECT* every = nullptr;
    for (std::size_t i = 0; i < DATA_KIND_COUNT; ++i) {
        const DataKind& kind = dataKinds[i];
        UI_WINDOW_OBJECT* item = i < w.typeItems.size() ? w.typeItems[i] : nullptr;
        if (kind.extension == nullptr) {
            every = item;
            continue;
        }
        bool offer = open ? kind.openCode != 0 : kind.holdsShown != nullptr && kind.holdsShown(w);
        if (offer && item != nullptr) {
            types->addObject(item);
        }
        offered = offered || offer;
        if (item == before && kind.openCode == 0) {
            before = nullptr; // not one Open reads
        }
    }
    if ((open || offered) && every != nullptr) {
        types->addObject(every);
    }
    if (open && before != nullptr) {
        types->addObject(before);
    }
    types->redisplay();
}

// Open and Save As come here twice. The first time the file selection window is
// shown, titled for the command, with its types and list; null then (and without a
// window manager or file window). The second time, the window is still shown and
// holds the answer: the window is returned.
DIRECTORY_SERVICE* FileCommands::fileWindowAnswer(int command, bool open) {
    WindowManager* wm = kit::windowManager();
    DIRECTORY_SERVICE* ds = w.directoryService;
    if (wm == nullptr || ds == nullptr) {
        return nullptr;
    }
    // The items are taken from the list once, and given back as the window goes.
    if (w.typeItems.empty()) {
        for (const DataKind& kind : dataKinds) {
            w.typeItems.push_back(static_cast<UI_WINDOW_OBJECT*>(
                ds->handleRequest(REQ_FIND_BY_NUMBER, nullptr, kind.typeItem)));
        }
    }
    if (wm->contains(ds)) {
        return ds;
    }
    ds->openingCommand = static_cast<std::int16_t>(command);
    ds->handleRequest(REQ_SET_TEXT, const_cast<char*>(open ? "Open" : "Save As"));
    arrangeTypes(open);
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

void FileCommands::fileOpen(int command) {
    DIRECTORY_SERVICE* ds = fileWindowAnswer(command, true);
    if (ds == nullptr) {
        return;
    }
    ds->getSelection(w.dataFilePath, w.dataFileName);
    if (checkFileName() == 0) {
        return;
    }
    if (dataFileExists() == 0) {
        showErrorMessage(MSG_NOT_VALID_PATH, w.dataFilePath);
        return;
    }
    const DataKind* kind = kindOfPath(w.dataFilePath);
    if (kind == nullptr || kind->openCode == 0) {
        showErrorMessage(MSG_NOT_VALID_PATH, w.dataFilePath);
        return;
    }
    auto* types = dynamic_cast<UIW_WINDOW*>(w.typeList);
    const auto row = static_cast<std::size_t>(kind - dataKinds);
    UI_WINDOW_OBJECT* item = row < w.typeItems.size() ? w.typeItems[row] : nullptr;
    if (types != nullptr && item != nullptr) {
        types->addObject(item);
    }
    w.sendSelf(kind->openCode);
    if (kind->holdsShown(w)) {
        kit::windowManager()->removeWindow(ds);
        w.savedFlag = 1;
    }
}

void FileCommands::fileSaveAs(int command) {
    DIRECTORY_SERVICE* ds = fileWindowAnswer(command, false);
    if (ds == nullptr) {
        return;
    }
    WindowManager* wm = kit::windowManager();
    ds->getSelection(w.dataFilePath, w.dataFileName);
    if (checkFileName() == 0) {
        return;
    }
    const DataKind* chosen = kindOfPath(w.dataFilePath);
    if (chosen == nullptr || chosen->save == SaveStyle::none || chosen->holdsShown == nullptr ||
        !chosen->holdsShown(w)) {
        showErrorMessage(MSG_BAD_EXTENSION);
        return;
    }
    if (w.dataFilePath[0] == 'a' || w.dataFilePath[0] == 'b') {
        if (checkFloppyWritable(w.dataFilePath[0] - 'a') == 1) {
            char letter[2] = {w.dataFilePath[0], '\0'};
            showErrorMessage(MSG_DISK_PROTECTED, letter);
            return;
        }
    }
    if (dataFileExists() == 1) {
        char question[DATA_PATH_SIZE + 64];
        std::snprintf(question, sizeof question,
                      "The file %s already exists, do you want to overwrite it?", w.dataFilePath);
        std::int16_t answer = w.askYesNoCancel("Save As", question, 1);
        if (answer == ANSWER_CANCEL) {
            wm->removeWindow(ds);
            return;
        }
        if (answer != ANSWER_YES) {
            return;
        }
    }
    if (!saveShown(*chosen)) {
        return;
    }
    w.savedFlag = 1;
    wm->removeWindow(ds);
}

bool FileCommands::saveTrend(const DataKind& kind) {
    bool onItself = sameFile(w.dataFilePath, w.trendWindow->trendFilePath);
    if (w.trendRunning == 1) {
        w.sendSelf(CMD_TREND_STOP);
    }
    // The file must be one the program can write. It is not emptied: an existing
    // file stays whole until the trend replaces it (and the trend shown may live
    // in it already).
    bool created = false;
    if (!onItself) {
        created = dataFileExists() == 0;
        int handle = dos::open(w.dataFilePath, dos::RDWR | dos::CREAT | dos::BINARY,
                               dos::PERM_READ | dos::PERM_WRITE);
        if (handle < 0) {
            showErrorMessage(MSG_CANNOT_ACCESS, w.dataFilePath);
            return false;
        }
        dos::close(handle);
    }
    int r = kind.write(w, -1, w.dataFilePath);
    if (r == MSG_DISK_FULL) {
        showErrorMessage(MSG_DISK_FULL, w.dataFileName);
        if (created) {
            dos::unlink(w.dataFilePath); // the empty file made above; an old one stays
        }
        return false;
    }
    if (r != 0) {
        showErrorMessage(MSG_WRITE_ERROR, w.dataFileName);
        return false;
    }
    w.setTitleName(w.dataFileName);
    return true;
}

bool FileCommands::saveShown(const DataKind& kind) {
    if (kind.save == SaveStyle::trendFile) {
        return saveTrend(kind);
    }
    // The new file is written beside the old one and takes its place only when it
    // is whole, so a failed write keeps the old file.
    int r = -1;
    if (kind.save == SaveStyle::plainFile) {
        r = kind.write(w, -1, w.dataFilePath);
    } else {
        std::string temporary;
        int handle = createReplacementDataFile(w.dataFilePath, temporary);
        if (handle < 0) {
            showErrorMessage(static_cast<std::int16_t>(handle), w.dataFileName);
            return false;
        }
        r = kind.write(w, handle, nullptr);
        if (r != 0) {
            dos::abandonReplacement(-1, temporary); // the writer has closed the handle
        } else if (dos::finishReplacement(handle, temporary, w.dataFilePath) != 0) {
            r = -1;
        }
    }
    if (r != 0) {
        if (errno == ENOSPC) {
            showErrorMessage(MSG_DISK_FULL, w.dataFileName);
        } else if (errno == EACCES && kind.save != SaveStyle::plainFile) {
            // A read-only file in the way, as creating it would have found.
            showErrorMessage(MSG_CANNOT_ACCESS, w.dataFileName);
        } else {
            showErrorMessage(MSG_WRITE_ERROR, w.dataFileName);
        }
        return false;
    }
    w.setTitleName(w.dataFileName);
    return true;
}

std::int16_t FileCommands::checkFileName() {
    char name[DATA_PATH_SIZE];
    std::snprintf(name, sizeof name, "%s", w.dataFileName);
    if (std::strchr(name, ' ') != nullptr) {
        showErrorMessage(MSG_NOT_VALID_PATH, w.dataFileName);
        return 0;
    }
    const char* dot = std::strchr(name, '.');
    std::size_t extension = dot != nullptr ? std::strlen(dot) : 0;
    if (extension > 4) {
        showErrorMessage(MSG_EXTENSION_TOO_LONG, w.dataFileName);
        return 0;
    }
    std::size_t base = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    if (base > 8) {
        showErrorMessage(MSG_NAME_TOO_LONG, w.dataFileName);
        return 0;
    }
    return 1;
}

std::int16_t FileCommands::checkFloppyWritable(int drive) {
    // The sector read is written back unchanged.
    unsigned char sector[bios::SECTOR_SIZE];
    if (!bios::probeFloppySector(bios::DISK_READ, drive, sector))
        return 1;
    return bios::probeFloppySector(bios::DISK_WRITE, drive, sector) ? 0 : 1;
}

std::int16_t FileCommands::dataFileExists() {
    int handle = dos::open(w.dataFilePath, dos::RDWR | dos::BINARY);
    if (handle < 0) {
        return 0;
    }
    dos::close(handle);
    return 1;
}
