// Save As hands the shown data to the writer of its kind.
#include "app/main_win.h"
#include "formats/config_record.h"
#include "views/picture.h"
#include "views/trend_window.h"

int MAIN_WIN::saveShownTrend() {
    return trendWindow->saveTrendFile(dataFilePath);
}

int MAIN_WIN::saveShownPicture(int handle) {
    auto* picture = dynamic_cast<PictureObject*>(pictureObject);
    return picture != nullptr ? picture->savePictureFile(handle) : -1;
}

int MAIN_WIN::exportShownPicture(const char* path) {
    auto* picture = dynamic_cast<PictureObject*>(pictureObject);
    return picture != nullptr ? picture->exportPcx(path) : -1;
}

int MAIN_WIN::saveShownSetup(int handle) {
    return configRecord != nullptr ? configRecord->saveConfigFile(handle) : -1;
}
