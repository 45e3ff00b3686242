#pragma once
// What tests put in place of the host, all in one place. An empty member is
// the real thing; the program itself never sets them.

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <sys/types.h>

namespace dos {

// Replaces the host write(2) that every handle write goes through.
using WriteHook = std::function<ssize_t(int fd, const void* data, std::size_t count)>;
// Replaces the host rename(2) that renaming, replacing and moving go through.
using RenameHook = std::function<int(const char* from, const char* to)>;

struct Seams {
    struct Console {
        std::istream* in = nullptr;  // in place of standard input
        std::ostream* out = nullptr; // in place of standard output
    } console;
    // Every handle write, to cut writes short or fail them.
    WriteHook write;
    // Every host rename, to fail one with EXDEV as across host file systems.
    RenameHook rename;
    // The random part of a replacement's name, to make one meet a file there.
    std::function<std::string()> replacementName;
    // The mount table and the root under which the block devices' removable
    // marks are read, in place of /proc/self/mountinfo and /sys.
    struct HostTables {
        std::string mountInfo;
        std::string sysRoot;
    } hostTables;
};

// The seams in force; tests set and clear their members.
Seams& seams();

// Forgets the drives and current directories and reads the environment and
// the process's working directory again (after a test mapped a drive).
void resetForTests();

} // namespace dos
