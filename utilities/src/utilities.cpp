/*
 * Reports memory figures, logs them, copies files, sounds the speaker and waits, on top of the pc
 * and dos layers. Both beep and delay get their pause from waitFor, which holds the calling thread
 * until the clock reaches a deadline. memLog takes its figures from memStats and opens and closes
 * its file within each call, so nothing is kept here between calls.
 */
#include "utilities/utilities.h"

#include "dos/file.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"

#include <cerrno>
#include <string>

namespace {

// Wait until the run-time clock reaches start + duration, comparing as signed
// 32-bit numbers of milliseconds since program start.
void waitFor(std::int32_t duration) {
    pc::beforeBlocking();
    pc::Clock& clock = pc::runtimeClock();
    std::int64_t start = clock.nowMs();
    // The sum is made on unsigned values because signed overflow would be undefined. Starting at
    // 1000 with a duration of 250 gives 1250; a duration of 0 returns on the first pass.
    auto deadline = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) +
                                              static_cast<std::uint32_t>(duration));
    for (;;) {
        std::int64_t now = clock.nowMs();
        auto now32 = static_cast<std::int32_t>(now);
        if (now32 >= deadline)
            return;
        // Sleeping to the deadline is the same wait without burning a core.
        clock.sleepUntil(now + (static_cast<std::int64_t>(deadline) - now32));
    }
}

void append(std::string& s, std::int64_t n) {
    s += std::to_string(n);
}

} // namespace

std::int32_t memStats(std::int32_t* nearAvailable, std::int32_t* farFree, std::int32_t* dosLargest,
                      std::int32_t* stackLeft) {
    pc::MemoryFigures f = pc::memoryFigures();
    auto far = static_cast<std::int32_t>(f.farFree);
    auto dos = static_cast<std::int32_t>(f.dosLargest);
    *nearAvailable = f.nearAvailable;
    *farFree = far;
    *dosLargest = dos;
    *stackLeft = f.stackLeft;
    return dos + far;
}

void memLog(std::int16_t kind, const char* label) {
    int h = dos::open("memory.log", dos::WRONLY | dos::CREAT | dos::APPEND | dos::TEXT);
    if (h < 0)
        return;
    std::int32_t nearAvailable = 0, farFree = 0, dosLargest = 0, stackLeft = 0;
    std::int32_t total = memStats(&nearAvailable, &farFree, &dosLargest, &stackLeft);
    // Indexed directly by kind, so the order must match MEMLOG_BEFORE_NEW to MEMLOG_AFTER_DELETE.
    static const char* const prefixes[] = {
        "before new: ", "after  new: ", "before del: ", "after  del: "};
    std::string rec;
    if (kind >= MEMLOG_BEFORE_NEW && kind <= MEMLOG_AFTER_DELETE) {
        rec = prefixes[kind];
        append(rec, farFree);
        rec += " far heap, ";
        append(rec, dosLargest);
        rec += " mem left. ";
        append(rec, static_cast<std::int64_t>(farFree) + dosLargest);
        rec += " total ";
        // The label sits directly against the near heap figure, so any space between them must
        // come from the caller: "buf " and 500 give "total buf 500 near heap". A null label adds
        // nothing.
        rec += label ? label : "";
        append(rec, nearAvailable);
        rec += " near heap, ";
        append(rec, stackLeft);
        rec += " stack left \n";
    } else if (kind == MEMLOG_FAILURE) {
        rec = "failure: ";
        append(rec, farFree);
        rec += " far heap, ";
        append(rec, dosLargest);
        rec += " mem left, ";
        append(rec, total);
        rec += " total, ";
        rec += label ? label : "";
        append(rec, nearAvailable);
        rec += " near heap, ";
        append(rec, stackLeft);
        rec += " stack left, ";
        append(rec, pc::memoryFigures().nearLargest);
        rec += " biggest block. \n";
    }
    // An unknown kind leaves rec empty; the file has still been opened, and created if missing.
    if (!rec.empty())
        dos::write(h, rec.data(), static_cast<unsigned>(rec.size()));
    dos::close(h);
}

std::int16_t fileCopy(const char* source, const char* destination) {
    // errno is read only after the copy has reported failure, as it means nothing after a success.
    return dos::copyFile(source, destination) == 0 ? 0 : static_cast<std::int16_t>(errno);
}

void beep(std::int16_t frequency, std::int32_t duration) {
    if (frequency <= 0) { // no tone to make; the caller still gets its pause
        waitFor(duration);
        return;
    }
    // The timer divides its input clock by this: 440 Hz gives 2711, or 0x0A97, sent below as 0x97
    // and then 0x0A.
    std::uint32_t divisor = 1193180u / static_cast<std::uint32_t>(frequency);
    if (divisor > 0xFFFF)
        divisor = 0xFFFF; // below 19 Hz: the lowest tone rather than a wrapped divisor
    // Selects timer channel 2 as a square wave and makes it expect the low byte before the high
    // one, so this must precede both writes to 0x42.
    pc::outp(0x43, 0xB6);
    pc::outp(0x42, static_cast<int>(divisor & 0xFF));
    pc::outp(0x42, static_cast<int>((divisor >> 8) & 0xFF));
    int saved = pc::inp(0x61);
    // Bits 0 and 1 gate the timer and connect it to the speaker; the other bits of the port are
    // kept, and writing saved back afterwards restores the earlier state.
    pc::outp(0x61, saved | 0x03);
    waitFor(duration);
    pc::outp(0x61, saved);
}

void delay(std::int32_t duration) {
    waitFor(duration);
}

void windowManagerHook() {}
