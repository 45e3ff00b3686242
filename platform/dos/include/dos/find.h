#pragma once
// DOS's find first and find next over a pattern such as "C:\DATA\*.47T".
//
// The pattern's last component may hold "*" and "?" and matches as DOS does:
// name and extension apart, "*" filling the rest of its part, so "*.*"
// matches every name. Only names that fit DOS's 8.3 form are returned, in
// upper case as DOS gives them; a longer host name can still be opened when
// it is typed. Hidden entries (host names starting with ".") are left out,
// except "." and ".." of a directory below the drive's root. Directories are
// returned when the search attribute has FA_DIREC. Attributes: a directory is
// exactly FA_DIREC; a file is FA_ARCH, with FA_RDONLY when it cannot be
// written. Time and date are the modification time in DOS's packed form.

#include <cstdint>

namespace dos {

inline constexpr int FA_RDONLY = 0x01;
inline constexpr int FA_HIDDEN = 0x02;
inline constexpr int FA_SYSTEM = 0x04;
inline constexpr int FA_LABEL = 0x08;
inline constexpr int FA_DIREC = 0x10;
inline constexpr int FA_ARCH = 0x20;

#pragma pack(push, 1)
// The 43-byte find block. The reserved bytes hold the scan's state.
struct ffblk {
    char ff_reserved[21];
    std::uint8_t ff_attrib;
    std::uint16_t ff_ftime; // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t ff_fdate; // (year - 1980) << 9 | month << 5 | day
    std::uint32_t ff_fsize;
    char ff_name[13];
};
#pragma pack(pop)
static_assert(sizeof(ffblk) == 43, "DOS's find block is 43 bytes");

// 0 with the first matching entry in block, or -1 (errno ENOENT: none, or
// the directory does not exist or cannot be read).
int findfirst(const char* pattern, ffblk* block, int attrib);
// 0 with the next entry, or -1 (errno ENOENT) when there is none.
int findnext(ffblk* block);

// True when pattern (DOS wildcards, any case) matches name as find first does.
bool dosNameMatches(const char* pattern, const char* name);
// True when name fits DOS's 8.3 form ("." and ".." included).
bool fitsEightThree(const char* name);

} // namespace dos
