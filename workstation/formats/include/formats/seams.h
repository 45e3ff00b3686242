#pragma once
// What tests put in place of the system for the formats, in one place. An empty
// member is the real thing; the program itself never sets them.

#include <ctime>
#include <functional>

namespace formats {

struct Seams {
    // The PC's clock as trendNow() answers it, in place of time().
    std::function<std::time_t()> trendClock;
};

// The seams in force; tests set and clear their members.
Seams& seams();

} // namespace formats
