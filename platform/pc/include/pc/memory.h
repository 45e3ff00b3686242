#pragma once
// Memory figures of the running program, in the terms the DOS-era callers
// use, read from Linux. Each figure is clamped to its DOS range so that
// dosLargest + farFree always fits a signed 32-bit number.

#include <cstdint>

#include "pc/memory_figures.h"

namespace pc {

// The current figures (or those a test put in pc::seams()).
MemoryFigures memoryFigures();

// Give free heap memory back to the system (malloc_trim).
void heapMinimize();

} // namespace pc
