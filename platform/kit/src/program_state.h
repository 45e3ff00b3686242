#pragma once
// The kit's program-wide values, in one place: the global slots, the tables
// the program installs, the window manager's construction hook and the
// objects' serial numbers. Signal handling keeps its own (signals.cpp).

#include "kit/slots.h"
#include "kit/tables.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace kit::detail {

struct ProgramState {
    Slots slots;

    // The classes data files may use (none set: the kit's own) and the user functions.
    std::optional<std::vector<ObjectTableRow>> objectTable;
    std::vector<UserTableRow> userTable;

    // Called by every WindowManager constructor.
    void (*windowManagerHook)() = nullptr;

    // The next object's serial.
    std::atomic<std::uint64_t> nextSerial{1};
};

ProgramState& programState();

} // namespace kit::detail
