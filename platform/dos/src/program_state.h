#pragma once
// What the program sets for the whole dos layer, in one place.

#include <functional>

#include "dos/critical_error.h"

namespace dos::detail {

struct ProgramState {
    // Asked what to do when a drive is not ready (none: fail).
    CriticalErrorHandler criticalErrorHandler = nullptr;
    // Ends a wait for a printer early when it says so.
    std::function<bool()> printerAbortCheck;
};

ProgramState& programState();

} // namespace dos::detail
