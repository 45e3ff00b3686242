/*
 * Serves DOS directory searches from host directories. findfirst splits its pattern into directory
 * and name, has the directory resolved to a host path, reads it in one go and keeps the matches as
 * a snapshot in a static table of slots. It writes the slot's number and generation into the
 * caller's block and lets findnext deliver the first match. Later findnext calls find the snapshot
 * by those bytes, so the caller must hand back the reserved part of the block unchanged.
 */
#include "dos/find.h"

#include "dos/drive.h"
#include "dos/path.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dos {
namespace {

struct Found {
    std::string name; // upper case, 8.3
    std::uint8_t attrib = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};

// Scans in progress. DOS keeps a scan's state in the find block itself and
// never hears when a program stops reading; a few slots, the least recently
// used given to the next scan, bound what is held.
struct Scan {
    std::uint32_t generation = 0;
    std::vector<Found> entries;
    std::size_t next = 0;
    std::uint64_t lastUse = 0;
    bool active = false;
};
// With 32 scans open, the next findfirst takes the slot unused the longest, and the scan that lost
// it gets "no more files" from its next findnext.
constexpr std::size_t SCAN_SLOTS = 32;
struct ScanTable {
    Scan slots[SCAN_SLOTS];
    std::uint32_t nextGeneration = 1; // a reused slot's scan is told from the one before
    std::uint64_t useCounter = 0;     // orders the slots by their last use
};
ScanTable& scanTable() {
    static ScanTable table;
    return table;
}
constexpr char MARK = 'Q';

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperText(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        c = upper(c);
    return u;
}

bool isSep(char c) {
    return c == '\\' || c == '/';
}

// A name or pattern as DOS's directory entry holds it: 8 characters of name
// and 3 of extension, padded with blanks; "*" fills its part with "?".
void fcbForm(const char* text, char out[11], bool pattern) {
    std::memset(out, ' ', 11);
    std::string s = text;
    std::string base = s, ext;
    // Splitting at the last dot would leave "." with an empty base and turn ".." into ".", so both
    // stay whole.
    if (s != "." && s != "..") {
        std::size_t dot = s.rfind('.');
        if (dot != std::string::npos) {
            base = s.substr(0, dot);
            ext = s.substr(dot + 1);
        }
    }
    auto fill = [pattern](const std::string& part, char* to, std::size_t width) {
        for (std::size_t i = 0; i < part.size() && i < width; ++i) {
            // Whatever follows the star within its part is ignored: "A*B" fills like "A*".
            if (pattern && part[i] == '*') {
                std::fill(to + i, to + width, '?');
                return;
            }
            to[i] = upper(part[i]);
        }
    };
    fill(base, out, 8);
    fill(ext, out + 8, 3);
}

// Five bits of hour, six of minute, five of two-second units: 13:45:30 gives 13<<11 | 45<<5 | 15 =
// 0x6DAF. An odd second is lost.
std::uint16_t packTime(const std::tm& t) {
    return static_cast<std::uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

std::uint16_t packDate(const std::tm& t) {
    // Seven bits count the years from 1980, so 2107 is the last that fits. An earlier year becomes
    // 1980, with month and day kept.
    int year = std::clamp(t.tm_year + 1900, 1980, 2107);
    return static_cast<std::uint16_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

void deliver(const Found& f, ffblk* block) {
    block->ff_attrib = f.attrib;
    block->ff_ftime = f.time;
    block->ff_fdate = f.date;
    block->ff_fsize = f.size;
    std::memset(block->ff_name, 0, sizeof block->ff_name);
    std::memcpy(block->ff_name, f.name.c_str(), std::min(f.name.size(), sizeof block->ff_name - 1));
}

// Byte 0 holds the mark, bytes 1 to 4 the slot, bytes 5 to 8 the generation; scanOf must read the
// same layout. memcpy is used because these offsets need not be aligned for a 32-bit value.
void storeSlot(ffblk* block, std::size_t slot, std::uint32_t generation) {
    std::memset(block->ff_reserved, 0, sizeof block->ff_reserved);
    block->ff_reserved[0] = MARK;
    auto s = static_cast<std::uint32_t>(slot);
    std::memcpy(block->ff_reserved + 1, &s, sizeof s);
    std::memcpy(block->ff_reserved + 5, &generation, sizeof generation);
}

Scan* scanOf(const ffblk* block) {
    if (block->ff_reserved[0] != MARK)
        return nullptr;
    std::uint32_t slot = 0, generation = 0;
    std::memcpy(&slot, block->ff_reserved + 1, sizeof slot);
    std::memcpy(&generation, block->ff_reserved + 5, sizeof generation);
    // The slot number comes from the caller's block, so its range is checked before it indexes the
    // table. The generation turns away a block whose slot has since gone to another scan.
    if (slot >= SCAN_SLOTS || !scanTable().slots[slot].active ||
        scanTable().slots[slot].generation != generation)
        return nullptr;
    return &scanTable().slots[slot];
}

std::size_t freeSlot() {
    std::size_t best = 0;
    for (std::size_t i = 0; i < SCAN_SLOTS; ++i) {
        if (!scanTable().slots[i].active)
            return i;
        if (scanTable().slots[i].lastUse < scanTable().slots[best].lastUse)
            best = i;
    }
    return best;
}

int noMoreFiles() {
    errno = ENOENT;
    return -1;
}

bool listable(const struct stat& st) {
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
}

Found entryOf(const std::string& name, const struct stat& st, const std::string& hostPath) {
    Found f;
    f.name = name;
    if (S_ISDIR(st.st_mode)) {
        f.attrib = FA_DIREC;
    } else {
        f.attrib = FA_ARCH;
        // The owner's write bit does not tell whether this process may write, so the host is asked
        // too; either refusal makes the file read-only.
        if ((st.st_mode & S_IWUSR) == 0 || detail::hostAccess(hostPath.c_str(), W_OK) != 0)
            f.attrib |= FA_RDONLY;
        f.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
    }
    std::tm t{};
    std::time_t m = st.st_mtime;
    // If the conversion fails, time and date stay 0.
    if (::localtime_r(&m, &t)) {
        f.time = packTime(t);
        f.date = packDate(t);
    }
    return f;
}

} // namespace

bool fitsEightThree(const char* name) {
    std::string s = name ? name : "";
    if (s == "." || s == "..")
        return true;
    std::size_t dot = s.find('.');
    std::string base = s.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    // fcbForm pads "ABC." and "ABC" to the same entry, so a trailing dot is refused.
    if (dot != std::string::npos && ext.empty())
        return false;
    for (const std::string* part : {&base, &ext})
        for (char c : *part) {
            auto u = static_cast<unsigned char>(c);
            // A second dot ends up in the extension and is refused here: "A.B.C" has the extension
            // "B.C".
            if (u <= 0x20 || u >= 0x7F || std::strchr("\"*+,/:;<=>?[\\]|.", c))
                return false;
        }
    return true;
}

// "?" also matches a padding blank, so "A?.TXT" finds "A.TXT". "*" leaves the extension blank and
// finds just names without one, while "*.*" finds every name.
bool dosNameMatches(const char* pattern, const char* name) {
    char p[11], n[11];
    fcbForm(pattern, p, true);
    fcbForm(name, n, false);
    for (int i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i])
            return false;
    return true;
}

int findfirst(const char* pattern, ffblk* block, int attrib) {
    if (!pattern || !block)
        return noMoreFiles();
    std::string text = pattern;
    std::size_t cut = text.size();
    // Cuts after the last separator or the drive's colon: "C:\DIR\*.TXT" gives "C:\DIR\" and
    // "*.TXT", "A:*.*" gives "A:" and "*.*".
    while (cut > 0 && !isSep(text[cut - 1]) && !(cut == 2 && text[1] == ':'))
        --cut;
    std::string dirPart = text.substr(0, cut);
    std::string namePart = text.substr(cut);
    if (namePart.empty())
        return noMoreFiles();

    detail::Resolved where;
    if (detail::resolveParts(dirPart, false, where) != 0) {
        // The drive itself may be missing its medium: DOS meets that as a critical error.
        int drive = getdisk();
        if (dirPart.size() >= 2 && dirPart[1] == ':')
            drive = upper(dirPart[0]) - 'A';
        // driveRoot is null for an unmapped or impossible letter, which keeps driveReady from
        // being asked about one here.
        if (driveRoot(drive) && !driveReady(drive))
            return -1;
        return noMoreFiles();
    }
    if (!driveReady(where.drive))
        return -1;

    DIR* d = ::opendir(where.host.c_str());
    if (!d)
        return noMoreFiles();
    // Upper-case DOS name -> host name: the exact upper-case name, else the smallest.
    std::map<std::string, std::string> names;
    // The map hands the names out sorted, so the order of a scan does not depend on readdir.
    while (dirent* e = ::readdir(d)) {
        std::string host = e->d_name;
        if (host.empty() || host[0] == '.' || !fitsEightThree(host.c_str()))
            continue; // "." and ".." come below; dot-files are hidden
        std::string dosName = upperText(host);
        auto it = names.find(dosName);
        if (it == names.end())
            names.emplace(dosName, host);
        else if (it->second != dosName && (host == dosName || host < it->second))
            it->second = host;
    }
    ::closedir(d);

    std::vector<Found> found;
    // stat follows links, so a link counts as what it leads to, and one that leads nowhere is
    // skipped. FA_DIREC is the one bit of attrib that matters: without it directories are left
    // out.
    auto consider = [&](const std::string& dosName, const std::string& hostPath) {
        struct stat st {};
        if (::stat(hostPath.c_str(), &st) != 0 || !listable(st))
            return;
        if (S_ISDIR(st.st_mode) && !(attrib & FA_DIREC))
            return;
        if (dosNameMatches(namePart.c_str(), dosName.c_str()))
            found.push_back(entryOf(dosName, st, hostPath));
    };
    // A drive's root has no components and gets no dot entries.
    if (!where.components.empty()) {
        consider(".", where.host);
        consider("..", where.host + "/..");
    }
    for (const auto& [dosName, host] : names)
        consider(dosName, where.host + (where.host == "/" ? "" : "/") + host);
    if (found.empty())
        return noMoreFiles();

    std::size_t slot = freeSlot();
    Scan& s = scanTable().slots[slot];
    s.active = true;
    s.generation = scanTable().nextGeneration++;
    s.entries = std::move(found);
    s.next = 0;
    s.lastUse = ++scanTable().useCounter;
    // This must precede findnext, which knows the scan by the block alone.
    storeSlot(block, slot, s.generation);
    return findnext(block);
}

int findnext(ffblk* block) {
    Scan* s = block ? scanOf(block) : nullptr;
    if (!s)
        return noMoreFiles();
    if (s->next >= s->entries.size()) {
        // The slot is given up as soon as the end is reported; further calls with this block find
        // it inactive and fail the same way.
        s->active = false;
        s->entries.clear();
        s->entries.shrink_to_fit();
        return noMoreFiles();
    }
    deliver(s->entries[s->next++], block);
    s->lastUse = ++scanTable().useCounter;
    return 0;
}

} // namespace dos
