/*
 * Translates DOS paths into host paths and keeps the DOS notion of drives and current directories.
 * Up to 26 letters each have a host directory as root and a current directory of their own, held
 * in one static State that is filled from the environment on first use. resolveParts is the core:
 * it picks the drive, walks the path name by name against the host, and checks that the result
 * lies under the drive's root. resolve, chdir and mkdir build on it, while getcwd and getcurdir
 * read the stored directory through currentDirText.
 */
#include "dos/path.h"

#include "dos/seams.h"
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace detail {

// Several host errors fold into one the callers expect, such as ENOTEMPTY into EACCES; a value not
// listed passes through unchanged.
int mapErrno(int e) {
    switch (e) {
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ENOENT;
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENOTEMPTY:
        return EACCES;
    case EDQUOT:
    case EFBIG:
        return ENOSPC;
    default:
        return e;
    }
}

int fail(int hostErrno) {
    errno = mapErrno(hostErrno);
    return -1;
}

} // namespace detail

namespace {

using detail::Resolved;

struct Drive {
    bool mapped = false;
    std::string root; // host directory, no trailing '/' except for "/" itself
    // Names below root in the host's spelling; empty means the root itself.
    std::vector<std::string> cwd;
};

struct State {
    Drive drives[26];
    // An index with 0 for A:, so 2 is C:. load maps C: in any case and setdisk accepts mapped
    // drives only, so current stays on a mapped drive.
    int current = 2;
};

bool isSep(char c) {
    return c == '\\' || c == '/';
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

// A slash is added only where none ends the string, so root "/" with "A" gives "/A", not "//A".
std::string join(const std::string& root, const std::vector<std::string>& parts) {
    std::string s = root;
    for (const auto& p : parts) {
        if (s.empty() || s.back() != '/')
            s += '/';
        s += p;
    }
    return s.empty() ? "/" : s;
}

// Roots are compared as text with paths from realpath, so links in them are resolved here as well.
// A directory realpath cannot resolve keeps its given spelling without trailing slashes.
std::string canonical(const std::string& dir) {
    char buf[PATH_MAX];
    if (::realpath(dir.c_str(), buf))
        return buf;
    std::string s = dir;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Empty pieces are dropped: "/usr//lib/" gives "usr" and "lib".
std::vector<std::string> splitHost(const std::string& rel) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < rel.size()) {
        std::size_t j = rel.find('/', i);
        if (j == std::string::npos)
            j = rel.size();
        if (j > i)
            parts.push_back(rel.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

void placeStartDirectory(State& s, const std::string& cwd);

void load(State& s) {
    s = State{};
    for (int d = 0; d < 26; ++d) {
        std::string var = "QL470_DRIVE_";
        var += static_cast<char>('A' + d);
        const char* v = std::getenv(var.c_str());
        if (v && *v) {
            s.drives[d].mapped = true;
            s.drives[d].root = canonical(v);
        }
    }
    // C: falls back to the host's root, so there is at least one drive to start on.
    if (!s.drives[2].mapped) {
        s.drives[2].mapped = true;
        s.drives[2].root.assign(1, '/');
    }
    // Start on the drive whose root holds the working directory most closely.
    char buf[PATH_MAX];
    // Without a readable working directory the program starts in the root of C:.
    if (!::getcwd(buf, sizeof buf))
        return;
    std::string cwd = canonical(buf);
    placeStartDirectory(s, cwd);
}

// The drive whose root holds cwd most closely becomes current, at cwd. When no
// drive holds it, the first unmapped letter from D: on stands for cwd itself, so
// the files the program keeps in its start directory stay there.
void placeStartDirectory(State& s, const std::string& cwd) {
    std::size_t best = 0;
    bool found = false;
    for (int d = 0; d < 26; ++d) {
        Drive& drv = s.drives[d];
        if (!drv.mapped)
            continue;
        const std::string& r = drv.root;
        // The slash after the prefix matters: with root "/srv/a", the directory "/srv/ab" starts
        // with the same text but lies outside.
        bool inside =
            r == "/" || cwd == r ||
            (cwd.size() > r.size() && cwd.compare(0, r.size(), r) == 0 && cwd[r.size()] == '/');
        if (!inside)
            continue;
        // Every drive that holds cwd gets its directory set, not just the one chosen. With C: at
        // "/" and D: at "/srv/data", a start in "/srv/data/x" selects D: at "x" and leaves C: at
        // "srv/data/x".
        drv.cwd = splitHost(r == "/" ? cwd : cwd.substr(r.size()));
        // The longest root wins. Among equal roots the lowest letter stands, unless C: is one of
        // them.
        if (!found || r.size() > best || (r.size() == best && d == 2)) {
            best = r.size();
            s.current = d;
            found = true;
        }
    }
    if (found)
        return;
    // If D: to Z: are all taken, the current drive stays C:.
    for (int d = 3; d < 26; ++d) {
        if (!s.drives[d].mapped) {
            s.drives[d].mapped = true;
            s.drives[d].root = cwd;
            s.current = d;
            return;
        }
    }
}

// The environment is read once, at the first call; later changes to it go unnoticed until
// resetForTests.
State& state() {
    static State s;
    static bool loaded = false;
    if (!loaded) {
        load(s);
        loaded = true;
    }
    return s;
}

// Find name in the host directory dir: exact first, then ignoring ASCII case.
bool findEntry(const std::string& dir, const std::string& name, std::string& found) {
    std::string full = join(dir, {name});
    struct stat st {};
    // lstat also finds a link that leads nowhere; staysOnDrive decides about it later.
    if (::lstat(full.c_str(), &st) == 0) {
        found = name;
        return true;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        // Of several matches the smallest in byte order is taken, whatever order readdir has:
        // "readme" finds "README" before "Readme".
        if (equalNoCase(n, name) && (!any || n < found)) {
            found = n;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

// Compares text only, so both paths must already be free of links and "..".
bool within(const std::string& root, const std::string& path) {
    return root == "/" || path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
            path[root.size()] == '/');
}

bool realPath(const std::string& path, std::string& out) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf))
        return false;
    out = buf;
    return true;
}

std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// True when what host names, links followed, lies inside the drive's root: the
// file or directory itself when it exists (a link that leads nowhere by where
// it would create its target), else the directory that would hold the new name.
bool staysOnDrive(const std::string& root, const std::string& host, bool exists) {
    if (root == "/")
        return true;
    std::string real;
    if (!exists)
        return realPath(parentOf(host), real) && within(root, real);
    if (realPath(host, real))
        return within(root, real);
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    char target[PATH_MAX];
    // readlink does not terminate its result; one byte is held back for the zero added below.
    ssize_t n = ::readlink(host.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    std::string t = target;
    // A relative target counts from the directory that holds the link, not from the working
    // directory.
    if (t.front() != '/')
        t = parentOf(host) + "/" + t;
    // A chain of links that leads nowhere is not worth following.
    struct stat tst {};
    if (::lstat(t.c_str(), &tst) == 0)
        return false;
    return realPath(parentOf(t), real) && within(root, real);
}

// Without a colon, drive and rest are left alone, so the caller must set both beforehand.
bool driveNumber(const std::string& path, int& drive, std::size_t& rest) {
    if (path.size() >= 2 && path[1] == ':') {
        char c = upper(path[0]);
        if (c < 'A' || c > 'Z')
            return false;
        drive = c - 'A';
        rest = 2;
    }
    return true;
}

} // namespace

namespace detail {

// Returns the errno value itself, not -1. drive, host and components of out are written on success
// only, but exists may change before a failure.
int resolveParts(const std::string& path, bool create, Resolved& out) {
    State& s = state();
    int drive = s.current;
    std::size_t pos = 0;
    if (!driveNumber(path, drive, pos) || !s.drives[drive].mapped) {
        errno = ENOENT;
        return ENOENT;
    }
    const Drive& d = s.drives[drive];
    std::vector<std::string> parts;
    // "D:\FOO" starts at the root of D:, "D:FOO" in the current directory of D:.
    if (pos < path.size() && isSep(path[pos]))
        ; // from the root
    else
        parts = d.cwd;
    std::vector<std::string> tokens;
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !isSep(path[end]))
            ++end;
        // Runs of separators and a trailing one yield no token.
        if (end > pos)
            tokens.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    out.exists = true;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == ".")
            continue;
        // ".." drops the last name of the path as walked, so after a linked directory it leads
        // back to where the link stands, not to the parent of its target.
        if (t == "..") { // never above the drive's root
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        std::string found;
        // A zero byte would cut the name short in the host calls, so such a name counts as not
        // found. A match is stored in the host's spelling.
        if (t.find('\0') == std::string::npos && findEntry(join(d.root, parts), t, found)) {
            // Only the last name may be missing, and only with create; a missing directory before
            // it is ENOENT.
            parts.push_back(found);
        } else if (create && i + 1 == tokens.size() && validNewName(t)) {
            parts.push_back(t);
            out.exists = false;
        } else {
            errno = ENOENT;
            return ENOENT;
        }
    }
    std::string host = join(d.root, parts);
    // A symbolic link may not lead off the drive: that would undo the clamp above.
    if (!staysOnDrive(d.root, host, out.exists)) {
        errno = EACCES;
        return EACCES;
    }
    out.drive = drive;
    out.host = std::move(host);
    out.components = std::move(parts);
    return 0;
}

} // namespace detail

int resolve(std::string_view dosPath, std::string& hostPath, Lookup lookup) {
    Resolved r;
    int rc = detail::resolveParts(std::string(dosPath), lookup == Lookup::Create, r);
    if (rc == 0)
        hostPath = r.host;
    return rc;
}

// Looser than fitsEightThree: length, blanks and extra dots are not limited, so a name accepted
// here may still be left out of findfirst's results.
bool validNewName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", c))
            return false;
    }
    return true;
}

int getdisk() {
    return state().current;
}

// The return value is the number of letters, not a success flag. An unmapped drive is ignored, so
// a caller learns the outcome from getdisk.
int setdisk(int drive) {
    State& s = state();
    if (drive >= 0 && drive < 26 && s.drives[drive].mapped)
        s.current = drive;
    return 26;
}

// The pointer refers to the stored root and does not outlive a reload of the drives by
// resetForTests.
const char* driveRoot(int drive) {
    State& s = state();
    if (drive < 0 || drive >= 26 || !s.drives[drive].mapped)
        return nullptr;
    return s.drives[drive].root.c_str();
}

namespace {

// The drive's current directory as DOS text without drive and leading '\',
// or -1 when the drive is unmapped or its directory cannot be read.
int currentDirText(int drive, std::string& text) {
    State& s = state();
    if (drive < 0 || drive >= 26 || !s.drives[drive].mapped) {
        errno = ENOENT;
        return -1;
    }
    const Drive& d = s.drives[drive];
    struct stat st {};
    // The directory may have vanished since chdir stored it, so it is looked up on the host each
    // time.
    if (::stat(join(d.root, d.cwd).c_str(), &st) != 0)
        return detail::fail(errno);
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOENT;
        return -1;
    }
    // A directory that cannot be read is a drive that is not ready.
    if (detail::hostAccess(join(d.root, d.cwd).c_str(), R_OK | X_OK) != 0)
        return detail::fail(errno);
    text.clear();
    for (std::size_t i = 0; i < d.cwd.size(); ++i) {
        if (i)
            text += '\\';
        text += d.cwd[i];
    }
    return 0;
}

} // namespace

char* getcwd(char* buffer, int size) {
    std::string dir;
    int drive = state().current;
    if (currentDirText(drive, dir) != 0)
        return nullptr;
    std::string full = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
    // The terminating zero counts: "C:\DOS" has 6 characters and needs a size of 7. Nothing is
    // written when it does not fit.
    if (!buffer || size <= 0 || full.size() + 1 > static_cast<std::size_t>(size)) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return buffer;
}

// Here 0 means the current drive and 1 is A:, unlike getdisk, where 0 is A:. In a drive's root the
// text is empty.
int getcurdir(int drive, char* directory, int size) {
    std::string dir;
    int d = drive == 0 ? state().current : drive - 1;
    if (currentDirText(d, dir) != 0)
        return -1;
    if (!directory || size <= 0 || dir.size() + 1 > static_cast<std::size_t>(size)) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(directory, dir.c_str(), dir.size() + 1);
    return 0;
}

int chdir(const char* path) {
    Resolved r;
    if (!path || detail::resolveParts(path, false, r) != 0)
        return -1;
    struct stat st {};
    if (::stat(r.host.c_str(), &st) != 0)
        return detail::fail(errno);
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOENT;
        return -1;
    }
    // Sets the directory of the drive named in the path without making that drive current; the
    // host process's own working directory is not touched.
    state().drives[r.drive].cwd = r.components;
    return 0;
}

int mkdir(const char* path) {
    Resolved r;
    if (!path || detail::resolveParts(path, true, r) != 0)
        return -1;
    // create lets the last name be missing, so a name that is there already, file or directory,
    // has to be refused here.
    if (r.exists) {
        errno = EACCES;
        return -1;
    }
    if (::mkdir(r.host.c_str(), 0777) != 0)
        return detail::fail(errno);
    return 0;
}

void resetForTests() {
    load(state());
}

} // namespace dos
