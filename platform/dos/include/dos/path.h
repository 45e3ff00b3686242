#pragma once
// Drives, current directories and DOS paths mapped onto host paths.
//
// Drive letters map to host directories: C: is "/" unless QL470_DRIVE_C says
// otherwise; QL470_DRIVE_<LETTER>=dir maps any letter (A: and B: are the
// floppies and are unmapped unless set). Paths take "\" or "/", an optional
// drive letter, and are relative to that drive's current directory unless they
// start with a separator. ".." stops at the drive's root, and a symbolic link
// whose target lies outside the drive's host directory is not followed (refused
// with EACCES): a path never leaves its drive's host directory. Each component is looked up by exact name first,
// then case-insensitively (ASCII; the smallest matching host name wins), so
// lower-cased DOS paths find mixed-case host names. New names keep the case
// given and are refused when they hold a character DOS forbids.
//
// The current drive at start is the one whose host directory holds the working
// directory most closely, at that directory. When no drive holds it, the first
// unmapped letter from D: on is mapped to the working directory itself.
//
// Failures return -1 (or nullptr) and set errno: ENOENT for a missing file,
// directory or drive, or a forbidden new name; EACCES for access refused or a
// link off the drive.
//
// DOS paths here have no length limit of their own; PATH_SIZE holds any path
// the host can reach, with its terminating zero.

#include <string>
#include <string_view>

namespace dos {

inline constexpr int PATH_SIZE = 4096 + 8;

enum class Lookup {
    Existing, // every component must exist
    Create,   // the last component may be missing (then it must be a valid new name)
};

// Map a DOS path to a host path. 0 on success, else an errno value (also set in errno).
int resolve(std::string_view dosPath, std::string& hostPath, Lookup lookup = Lookup::Existing);

// True when name may be created on DOS: not empty, not "." or "..", no control
// character and none of  " * + , / : ; < = > ? [ \ ] |
bool validNewName(std::string_view name);

// Drives are numbered 0 = A:, 1 = B:, 2 = C:, ...
int getdisk();
// Make drive current if it is mapped; returns the number of drive letters (26)
// either way, as DOS does. Read getdisk() again to see whether it took.
int setdisk(int drive);
// The host directory a drive maps to, or nullptr when the drive is unmapped.
const char* driveRoot(int drive);

// The current directory of the current drive in DOS form, e.g. "C:\WORK\Data"
// (upper-case drive letter, host case for the names). nullptr with ERANGE
// when it does not fit in size characters including the terminating zero.
char* getcwd(char* buffer, int size);
// The current directory of a drive (0 = current, 1 = A:, ...) without drive
// and leading backslash ("" at the root). 0, or -1 with errno (ENOENT: unmapped
// drive, ERANGE: does not fit).
int getcurdir(int drive, char* directory, int size);
// Change a drive's current directory; a path with a drive letter changes that
// drive's directory only, not the current drive. 0 or -1.
int chdir(const char* path);
// Create a directory (one level). 0 or -1.
int mkdir(const char* path);

} // namespace dos
