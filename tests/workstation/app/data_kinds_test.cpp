// The table of data kinds that Open and Save As work from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/file_commands.h"
#include "views/codes.h"
#include "views/directory_service.h"

namespace {

TEST(DataKinds, APathPicksTheRowOfItsLastExtension) {
    // A dot in a directory name does not count, so c:\old.47t\a.47c is a setup, and with several
    // dots the last one decides. The extension must match as a whole: neither the shorter .47 nor
    // the longer .47tx finds a row.
    struct Case {
        const char* path;
        int typeItem; // 0: no row
    };
    const Case cases[] = {
        {"c:\\work\\a.47t", TYPE_TREND},
        {"c:\\a.47s", TYPE_PICTURE},
        {"c:\\a.47c", TYPE_CONFIG},
        {"c:\\a.pcx", TYPE_PCX},
        {"c:\\old.47t\\a.47c", TYPE_CONFIG},
        {"c:\\a.b.47s", TYPE_PICTURE},
        {"c:\\a", 0},
        {"c:\\a.47", 0},
        {"c:\\a.47tx", 0},
        {"c:\\a.txt", 0},
        {"c:\\a.", 0},
    };
    for (const Case& c : cases) {
        const DataKind* kind = kindOfPath(c.path);
        EXPECT_EQ(kind != nullptr ? kind->typeItem : 0, c.typeItem) << c.path;
    }
}

TEST(DataKinds, EveryRowIsWhole) {
    int every = 0;
    for (std::size_t i = 0; i < DATA_KIND_COUNT; ++i) {
        const DataKind& kind = dataKinds[i];
        // The row without an extension stands for files of any kind. It can be listed but not
        // saved as, and the checks on the other rows do not apply to it.
        if (kind.extension == nullptr) {
            ++every;
            EXPECT_EQ(i, DATA_KIND_COUNT - 1) << "the row of every file comes last";
            EXPECT_EQ(kind.save, SaveStyle::none);
            continue;
        }
        // Compares each row with the later ones, which covers each pair once. Two rows with the
        // same extension would leave kindOfPath without a single answer.
        for (std::size_t j = i + 1; j < DATA_KIND_COUNT; ++j) {
            if (dataKinds[j].extension != nullptr) {
                EXPECT_STRNE(kind.extension, dataKinds[j].extension);
            }
        }
        // A kind Open reads shows its data, by which Open tells it worked.
        if (kind.openCode != 0) {
            EXPECT_NE(kind.holdsShown, nullptr) << kind.extension;
        }
        EXPECT_NE(kind.save, SaveStyle::none) << kind.extension;
        EXPECT_NE(kind.write, nullptr) << kind.extension;
        EXPECT_NE(kind.holdsShown, nullptr) << kind.extension;
    }
    EXPECT_EQ(every, 1);
}

} // namespace
