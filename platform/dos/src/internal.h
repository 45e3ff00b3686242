#pragma once
// Shared between the dos layer's sources.

#include <cstdint>
#include <string>
#include <vector>

namespace dos::detail {

// Host error numbers as DOS's run time would report them.
int mapErrno(int hostErrno);
// Set errno to the mapped value and return -1.
int fail(int hostErrno);

struct Resolved {
    int drive = 0;
    std::vector<std::string> components; // host names below the drive's root
    std::string host;
    bool exists = false; // the last component was found on the host
};
// One step of waiting for a printer descriptor (or, fd < 0, for its open) to
// take bytes: false when deadlineMs has passed or the abort check says so.
// spun carries over between steps of one wait (start it false).
bool awaitPrinter(int fd, std::int64_t deadlineMs, bool& spun);

// access(2), or the test's seam in its place.
int hostAccess(const char* path, int mode);

// 0, or an errno value (errno is set too).
int resolveParts(const std::string& dosPath, bool create, Resolved& out);

} // namespace dos::detail
