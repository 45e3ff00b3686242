#pragma once
// The figures pc::memoryFigures() answers (pc/memory.h).

#include <cstdint>

namespace pc {

struct MemoryFigures {
    std::uint32_t farFree;       // free bytes held by the heap (allocator statistics)
    std::uint32_t dosLargest;    // largest block the system could still give; at most
                                 // 65535 paragraphs (1048560 bytes), a multiple of 16
    std::uint16_t nearAvailable; // bytes the heap can still give, at most 65535
    std::uint16_t stackLeft;     // stack bytes left below the current position, at most 65535
    std::uint16_t nearLargest;   // largest block the heap can give at once, at most 65535
};

} // namespace pc
