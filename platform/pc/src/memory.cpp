#include "pc/memory.h"
#include "pc/seams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

namespace pc {
namespace {

constexpr std::uint64_t kDosLargestMax = 65535ull * 16; // DOS answers in 16-bit paragraphs
constexpr std::uint64_t kInt32Max = 0x7FFFFFFF;

// MemAvailable from /proc/meminfo, in bytes; 0 when it cannot be read.
std::uint64_t memAvailable() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    std::uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long v = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
            kb = v;
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

// What the address-space limit still allows, or "no limit".
std::uint64_t addressSpaceLeft() {
    rlimit lim{};
    if (getrlimit(RLIMIT_AS, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    std::uint64_t used = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(f, "%llu", &pages) == 1)
            used = pages * 4096;
        std::fclose(f);
    }
    return lim.rlim_cur > used ? lim.rlim_cur - used : 0;
}

// Stack bytes between the current position and the stack's low end.
std::uint64_t stackLeft() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* base = nullptr;
    std::size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return 0;
    char here = 0;
    auto sp = reinterpret_cast<std::uintptr_t>(&here);
    auto low = reinterpret_cast<std::uintptr_t>(base);
    return sp > low ? sp - low : 0;
}

std::uint16_t clamp16(std::uint64_t v) {
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(v, 0xFFFF));
}

} // namespace

MemoryFigures memoryFigures() {
    if (const auto& fixed = seams().memoryFigures)
        return *fixed;
    struct mallinfo2 mi = mallinfo2();
    std::uint64_t heapFree = mi.fordblks;
    std::uint64_t system = std::min(memAvailable(), addressSpaceLeft());

    MemoryFigures f{};
    std::uint64_t dos = std::min(system, kDosLargestMax) & ~std::uint64_t{15};
    f.dosLargest = static_cast<std::uint32_t>(dos);
    f.farFree = static_cast<std::uint32_t>(std::min(heapFree, kInt32Max - dos));
    f.nearAvailable = clamp16(heapFree + system);
    f.stackLeft = clamp16(stackLeft());
    f.nearLargest = f.nearAvailable; // the heap grows, so its largest block is what it can give
    return f;
}

void heapMinimize() {
    malloc_trim(0);
}

} // namespace pc
