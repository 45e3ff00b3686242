#pragma once
// What tests put in place of the system, all in one place. An empty member is
// the real thing; the installer itself never sets them.

#include <functional>

namespace installer {

// Runs one command line in place of the command processor; its result.
using CommandProcessor = std::function<int(const char* command)>;

struct Seams {
    CommandProcessor commands;
};

// The seams in force; tests set and clear their members.
Seams& seams();

} // namespace installer
