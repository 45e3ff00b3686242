// The data kinds of Open and Save As, one row each, with the writers of the shown data.
#include "app/file_commands.h"
#include "app/main_win.h"
#include "formats/config_record.h"
#include "views/codes.h"
#include "views/directory_service.h"
#include "views/picture.h"
#include "views/trend_window.h"

namespace {

bool trendShown(const MAIN_WIN& w) {
    return w.isChild(w.trendWindow);
}

bool pictureShown(const MAIN_WIN& w) {
    return w.isChild(w.pictureWindow);
}

bool setupShown(const MAIN_WIN& w) {
    return w.isChild(w.configWindow);
}

// The handle goes unused because saveTrendFile works from the path. trendWindow is dereferenced
// unchecked, so trendShown must have held before this call.
int saveShownTrend(MAIN_WIN& w, int, const char* path) {
    return w.trendWindow->saveTrendFile(path);
}

// Gives -1 when there is no picture object or it is of another class, since dynamic_cast turns
// both into null.
int saveShownPicture(MAIN_WIN& w, int handle, const char*) {
    auto* picture = dynamic_cast<PictureObject*>(w.pictureObject);
    return picture != nullptr ? picture->savePictureFile(handle) : -1;
}

int exportShownPicture(MAIN_WIN& w, int, const char* path) {
    auto* picture = dynamic_cast<PictureObject*>(w.pictureObject);
    return picture != nullptr ? picture->exportPcx(path) : -1;
}

int saveShownSetup(MAIN_WIN& w, int handle, const char*) {
    return w.configRecord != nullptr ? w.configRecord->saveConfigFile(handle) : -1;
}

} // namespace

// One shown picture matches two rows, .47s and .pcx, which differ in writer and save style. The
// .pcx row has 0 as its open command. The last row holds null pointers, so extension, test and
// writer need a null check before use.
const DataKind dataKinds[DATA_KIND_COUNT] = {
    {".47t", TYPE_TREND, DO_OPEN_TREND, trendShown, SaveStyle::trendFile, saveShownTrend},
    {".47s", TYPE_PICTURE, DO_OPEN_PICTURE, pictureShown, SaveStyle::dataFile, saveShownPicture},
    {".47c", TYPE_CONFIG, DO_OPEN_CONFIG, setupShown, SaveStyle::dataFile, saveShownSetup},
    {".pcx", TYPE_PCX, 0, pictureShown, SaveStyle::plainFile, exportShownPicture},
    {nullptr, TYPE_ALL, 0, nullptr, SaveStyle::none, nullptr},
};
