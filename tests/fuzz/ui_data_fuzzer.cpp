// The UI data-file loader over arbitrary bytes: the file is opened, its windows
// built (named W, MAIN_WIN or A), laid out and drawn on an in-memory text
// screen, its help texts and a bitmap read. No crash, no sanitizer report, and
// no window may reach outside the screen's arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "kit/kit.h"
#include "kit/memory_display.h"
#include "pc/clock.h"

namespace {

const std::string& scratchFile() {
    static std::string path = [] {
        char pattern[] = "/tmp/ql470-fuzz-ui-XXXXXX";
        int fd = ::mkstemp(pattern);
        if (fd >= 0)
            ::close(fd);
        return std::string(pattern);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static pc::ManualClock clock(0);
    static pc::ScopedClock useClock(clock);
    const std::string& path = scratchFile();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    kit::TextDisplay display(kit::MemoryBackend::text(80, 25));
    kit::EventManager events(&display, 100);
    kit::WindowManager windows(&display, &events);
    kit::UI_STORAGE storage(path.c_str(), 1);
    kit::setDefaultStorage(&storage);
    for (const char* name : {"W", "MAIN_WIN", "A"}) {
        auto* w = new kit::UIW_WINDOW(name);
        windows.addWindow(w);
        w->handleEvent(kit::KitEvent(kit::EV_REDISPLAY));
        windows.removeWindow(w);
        delete w;
    }
    std::string title, text;
    for (int context = 0; context < 4; ++context)
        storage.helpText(context, title, text);
    storage.bitmap("b");
    kit::setDefaultStorage(nullptr);
    return 0;
}
