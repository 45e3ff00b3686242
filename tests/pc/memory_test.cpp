/*
 * Checks the bounds of the memory figures the program reports, and that figures put into the seams
 * replace them until they are reset.
 */
#include "pc/memory.h"
#include "pc/seams.h"

#include <gtest/gtest.h>

TEST(MemoryTest, RealFiguresStayInTheirDosRanges) {
    pc::MemoryFigures f = pc::memoryFigures();
    // 65535 paragraphs of 16 bytes make 1048560, so a valid figure is also a multiple of 16.
    EXPECT_LE(f.dosLargest, 65535u * 16);
    EXPECT_EQ(f.dosLargest % 16, 0u);
    EXPECT_LE(static_cast<std::uint64_t>(f.dosLargest) + f.farFree, 0x7FFFFFFFull);
    EXPECT_GT(f.stackLeft, 0u);
    pc::heapMinimize();
}

TEST(MemoryTest, TestFiguresOverrideUntilCleared) {
    pc::MemoryFigures set{149000, 999, 1, 2, 3};
    pc::seams().memoryFigures = set;
    pc::MemoryFigures got = pc::memoryFigures();
    EXPECT_EQ(got.farFree, 149000u);
    EXPECT_EQ(got.dosLargest, 999u);
    EXPECT_EQ(got.nearLargest, 3u);
    pc::seams().memoryFigures.reset();
    EXPECT_LE(pc::memoryFigures().dosLargest, 65535u * 16);
}
