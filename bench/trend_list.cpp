// The trend list over a .47t of 1,000,000 lines: the time to open it (count known,
// and count unknown), go to the bottom, page up 100 times and scroll by the thumb to
// the middle, each against the time to read the file once with cat.
// Usage: bench_trend_list [lines]
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "kit/kit.h"
#include "kit/memory_display.h"
#include "views/trend_list.h"

namespace {

using bench::wallSeconds;

// The list is a child of the box, so it must not be used once the box has been deleted.
struct View {
    kit::UIW_WINDOW* box;
    TrendList* list;
};

View makeView(kit::WindowManager& windows) {
    auto* box = new kit::UIW_WINDOW(0, 0, 80, 25);
    auto* list = new TrendList(0, 0, 0, 0, kit::WOF_NON_FIELD_REGION);
    box->addObject(list);
    windows.addWindow(box);
    return {box, list};
}

} // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    char dir[] = "/tmp/ql470-bench-list-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    // Set before a list opens its file: the views below name it "C:\big.47t", while it is written
    // here under the temporary directory.
    setenv("QL470_DRIVE_C", dir, 1);
    std::string file = std::string(dir) + "/big.47t";
    {
        // The inner block closes the stream, so every line has reached the file before cat is
        // timed on it.
        std::ofstream out(file, std::ios::binary);
        // The lines start after 47 bytes, the same offset that both openTrendList calls pass last.
        out << std::string(47, '\0');
        char line[64];
        for (long k = 0; k < lines; ++k) {
            // Times wrap after a day: k = 3661 gives 01:01:01 and k = 86400 gives 00:00:00 again,
            // so the hour keeps two digits.
            long t = k % 86400;
            // Readings run from +1.2345 to +1.7245, so each line is 33 bytes and a million lines
            // make 33,000,047 bytes with the header.
            int n = std::snprintf(line, sizeof line, "%02ld:%02ld:%02ld  %02ld:%02ld:%02ld  %+.4f V DC\n",
                                  t / 3600, t / 60 % 60, t % 60, t / 3600, t / 60 % 60, t % 60,
                                  1.2345 + 0.01 * static_cast<double>(k % 50));
            out.write(line, n);
        }
    }
    std::string cat = "cat '" + file + "' > /dev/null";
    double t0 = wallSeconds();
    if (std::system(cat.c_str()) != 0)
        return 1;
    double catTime = wallSeconds() - t0;

    kit::Session session;
    session.adoptDisplay(new kit::TextDisplay(kit::MemoryBackend::text(80, 25)));
    session.startEvents(100);
    kit::WindowManager* windows = &session.startWindows();
    std::printf("%ld lines, %ld bytes; cat reads it in %.4f s\n", lines,
                static_cast<long>(std::ifstream(file, std::ios::ate | std::ios::binary).tellg()),
                catTime);
    // Takes seconds and also prints them as a multiple of catTime, so 0.5 means half the time cat
    // took.
    auto report = [&](const char* what, double s) {
        std::printf("%-34s %9.5f s  %8.4f x cat\n", what, s, s / catTime);
    };

    View v = makeView(*windows);
    t0 = wallSeconds();
    v.list->openTrendList("C:\\big.47t", nullptr, 100, static_cast<std::int32_t>(lines), 47);
    report("open (count stored)", wallSeconds() - t0);
    t0 = wallSeconds();
    v.list->handleEvent(kit::KitEvent(kit::EV_BOTTOM));
    report("go to the bottom", wallSeconds() - t0);
    t0 = wallSeconds();
    for (int i = 0; i < 100; ++i)
        v.list->handleEvent(kit::KitEvent(kit::EV_PAGE_UP));
    report("page up 100 times", wallSeconds() - t0);
    // Back to the top outside the timed span, so the thumb's move doesn't start from where paging
    // up ended.
    v.list->handleEvent(kit::KitEvent(kit::EV_TOP));
    kit::KitEvent scroll(kit::EV_SCROLL);
    scroll.scroll.delta = 15000;
    t0 = wallSeconds();
    v.list->handleEvent(scroll);
    report("thumb from the top to the middle", wallSeconds() - t0);
    std::printf("   (now at line %ld)\n", static_cast<long>(v.list->currentLine));
    // Taken out of the manager before the delete, which would otherwise leave it holding a dead
    // window.
    windows->removeWindow(v.box);
    delete v.box;

    // A new view, so the count found by the first can't help this one; -1 in place of the count
    // makes it count the lines.
    View u = makeView(*windows);
    t0 = wallSeconds();
    u.list->openTrendList("C:\\big.47t", nullptr, 100, -1, 47);
    report("open (count unknown: counted)", wallSeconds() - t0);
    std::printf("   (counted %ld lines)\n", static_cast<long>(u.list->lineCount()));

    // Ends the second view, still in the window manager, before its file is removed; rmdir then
    // needs the directory empty.
    session.end();
    std::remove(file.c_str());
    rmdir(dir);
    return 0;
}
