// A trend file's section header as the trend window reads it, then the list over
// the file's lines with the stored count, walked through with every move, for
// arbitrary bytes. The list must keep its current line among its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dos/file.h"
#include "fuzz_drive.h"
#include "views/trend_list.h"
#include "views/trend_window.h"

namespace {

void check(const TrendList& list) {
    if (list.lineCount() > 0 && list.rowsShown > 0 &&
        (list.currentLine < list.topLine || list.currentLine > list.bottomLine)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The identity block is not the window's to read: the input starts at offset 23.
    if (!fuzz::putFile("FUZZ.47T", data, size, 23)) {
        return 0;
    }

    TrendWindow window("no-such-file.dat~TREND_WIN");
    int handle = dos::open("C:\\FUZZ.47T", dos::RDWR | dos::BINARY);
    if (handle < 0) {
        return 0;
    }
    dos::lseek(handle, 23, SEEK_SET);
    std::int16_t r = window.readTrendHeader(handle);
    if (r != -996) {
        dos::close(handle);
    }
    std::int32_t count = r == 0 ? static_cast<std::int32_t>(window.trendTimes->sampleCount) : -1;
    // Keep the walk bounded: a huge stored count is as good as a large one.
    if (count > 5000) {
        count = 5000;
    }

    auto* list = new TrendList(0, 0, 0, 0, kit::WOF_NON_FIELD_REGION);
    list->screen = {0, 0, 39, 4};
    if (list->openTrendList("C:\\FUZZ.47T", nullptr, 100, count, 47) == 1) {
        check(*list);
        const int moves[] = {kit::EV_BOTTOM, kit::EV_PAGE_UP, kit::EV_UP,   kit::EV_PAGE_UP,
                             kit::EV_DOWN,   kit::EV_TOP,     kit::EV_PAGE_DOWN,
                             TREND_LINE_ADDED};
        for (int code : moves) {
            list->handleEvent(kit::KitEvent(code));
            check(*list);
        }
        kit::KitEvent scroll(kit::EV_SCROLL);
        for (int delta : {15000, -3, 30000, -30000, 5}) {
            scroll.scroll.delta = delta;
            list->handleEvent(scroll);
            check(*list);
        }
    }
    delete list;
    return 0;
}
