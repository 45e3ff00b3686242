#pragma once
// The small utility module both programs link: free-memory figures, a memory
// record, a buffered file copy, a speaker tone, a busy wait and the window
// manager's hook. Plain functions without state of their own.

#include <cstdint>

// The four figures memStats reports, in bytes.
struct MemoryStats {
    std::int32_t nearAvailable; // what the near heap can still give (16-bit, zero-extended)
    std::int32_t farFree;       // sum of the far heap's free blocks
    std::int32_t dosLargest;    // largest block DOS could still allocate
    std::int32_t stackLeft;     // stack left below the current position (16-bit, zero-extended)
};

// memLog record kinds.
enum : std::int16_t {
    MEMLOG_BEFORE_NEW = 0,
    MEMLOG_AFTER_NEW = 1,
    MEMLOG_BEFORE_DELETE = 2,
    MEMLOG_AFTER_DELETE = 3,
    MEMLOG_FAILURE = 4,
};

// Store the four figures and return dosLargest + farFree.
std::int32_t memStats(std::int32_t* nearAvailable, std::int32_t* farFree, std::int32_t* dosLargest,
                      std::int32_t* stackLeft);

// Append one record of the given kind to memory.log in the current directory
// (created when missing); kinds other than 0 to 4 write nothing.
void memLog(std::int16_t kind, const char* label);

// Binary copy of the DOS path source to destination (dos::copyFile). 0, or the
// error number of the step that failed (ENOENT, EACCES, ENOSPC, ...). A failed
// copy leaves nothing new behind and the destination as it was.
std::int16_t fileCopy(const char* source, const char* destination);

// A tone on the PC speaker for duration ms (busy wait; nothing else runs).
// A frequency of 0 or less is silent but still waits; below 19 Hz the tone is
// the lowest the timer can make.
void beep(std::int16_t frequency, std::int32_t duration);

// Busy-wait for duration ms on the run-time clock.
void delay(std::int32_t duration);

// Called once by the window manager while it is constructed; does nothing.
void windowManagerHook();
