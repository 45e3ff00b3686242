/*
 * Tells what kind of drive a DOS letter stands for and whether it can be read. kindOf takes the
 * drive's host root and tests it first for a network file system, by mount table and then by
 * statfs, and after that for removable media; the two ioctl functions turn the result into
 * DOS-style answers. driveReady opens the root directory and, when that fails, lets the installed
 * critical error handler decide through criticalRetry whether to try again.
 */
#include "dos/drive.h"

#include "dos/path.h"
#include "dos/seams.h"
#include "internal.h"
#include "program_state.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dos {
namespace {

std::string mountInfoPath() {
    const std::string& test = seams().hostTables.mountInfo;
    return test.empty() ? "/proc/self/mountinfo" : test;
}
std::string sysRoot() {
    const std::string& test = seams().hostTables.sysRoot;
    return test.empty() ? "/sys" : test;
}

// mountinfo escapes blanks and the like as \ooo.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Three octal digits make one byte: "\040" is 0*64 + 4*8 + 0 = 32, a blank.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool under(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/")
        return true;
    // The match must end at a component boundary: "/mnt/a" covers "/mnt/a/x" but not "/mnt/ab".
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The type of the file system mounted deepest above path, "" when unknown.
std::string fileSystemType(const std::string& path) {
    std::ifstream in(mountInfoPath());
    std::string line, best, bestType;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, dev, root, mountPoint, f;
        if (!(fields >> id >> parent >> dev >> root >> mountPoint))
            continue;
        // A varying number of optional fields stands before the "-"; the type is the first field
        // after it.
        while (fields >> f && f != "-") {
        }
        std::string type;
        if (f != "-" || !(fields >> type))
            continue;
        mountPoint = unescape(mountPoint);
        // With equal lengths the later line wins, since a later mount on the same point hides the
        // earlier one.
        if (under(path, mountPoint) && mountPoint.size() >= best.size()) {
            best = mountPoint;
            bestType = type;
        }
    }
    return bestType;
}

bool remoteType(const std::string& type) {
    static const char* const remote[] = {
        "nfs",        "nfs4",      "cifs",          "smb3",       "smbfs",    "ncpfs",
        "9p",         "afs",       "ceph",          "coda",       "glusterfs", "lustre",
        "davfs",      "fuse.sshfs", "fuse.rclone",  "fuse.s3fs",  "fuse.davfs2", "fuse.glusterfs",
        "fuse.smbnetfs", "fuse.gvfsd-fuse",
    };
    for (const char* r : remote)
        if (type == r)
            return true;
    return false;
}

// Second test, for when the mount table gave no known network type. A failing statfs counts as not
// remote.
bool remoteMagic(const std::string& path) {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFE534D42UL: // SMB2
    case 0xFF534D42UL: // CIFS
    case 0x01021997UL: // 9P
    case 0x5346414FUL: // AFS
    case 0x00C36400UL: // Ceph
    case 0x73757245UL: // Coda
    case 0x564CUL:     // NCP
        return true;
    default:
        return false;
    }
}

// The host marks the block device under path (or the disk its partition lies on) removable.
bool removableDevice(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    char dev[64];
    std::snprintf(dev, sizeof dev, "/dev/block/%u:%u", ::major(st.st_dev), ::minor(st.st_dev));
    // A partition's directory in sysfs has no "removable" file; its parent, the whole disk, does.
    // The first file that yields a number decides.
    for (const char* file : {"/removable", "/../removable"}) {
        std::ifstream in(sysRoot() + dev + file);
        int v = 0;
        if (in >> v)
            return v == 1;
    }
    return false;
}

enum class Kind { None, Fixed, Removable, Remote };

Kind kindOf(int dosDrive) {
    // DOS counts from 1 here with 0 for the current drive, while driveRoot counts from 0: 3
    // becomes 2, drive C:.
    int drive = dosDrive == 0 ? getdisk() : dosDrive - 1;
    const char* root = driveRoot(drive);
    if (!root)
        return Kind::None;
    std::string r = root;
    // Remote is tested first, so a network directory mapped as A: is reported remote and not
    // removable.
    if (remoteType(fileSystemType(r)) || remoteMagic(r))
        return Kind::Remote;
    // A: and B: (0 and 1) count as removable whatever the host says of their device.
    if (drive <= 1 || removableDevice(r))
        return Kind::Removable;
    return Kind::Fixed;
}

} // namespace

int ioctlRemovable(int dosDrive) {
    switch (kindOf(dosDrive)) {
    case Kind::Fixed:
        return 1;
    case Kind::Removable:
        return 0;
    // Neither an unmapped drive nor a remote one has an answer to this question.
    default:
        errno = EINVAL;
        return -1;
    }
}

int ioctlAttributes(int dosDrive) {
    switch (kindOf(dosDrive)) {
    case Kind::None:
        errno = EINVAL;
        return -1;
    case Kind::Remote:
        return IOCTL_REMOTE;
    default:
        return 0;
    }
}

void setCriticalErrorHandler(CriticalErrorHandler handler) {
    detail::programState().criticalErrorHandler = handler;
}

CriticalErrorHandler criticalErrorHandler() {
    return detail::programState().criticalErrorHandler;
}

namespace detail {

// The handler is asked even when no retries are left, so it hears of the last failure too; its
// answer then no longer matters.
bool criticalRetry(int drive, int hostErrno, int& retriesLeft) {
    CriticalErrorHandler handler = programState().criticalErrorHandler;
    if (!handler)
        return false;
    int answer = handler(drive, hostErrno);
    if (answer != CRITICAL_RETRY || retriesLeft <= 0)
        return false;
    --retriesLeft;
    return true;
}

} // namespace detail

bool driveReady(int drive) {
    const char* root = driveRoot(drive);
    if (!root) {
        errno = ENOENT;
        return false;
    }
    // Three retries allow at most four attempts, even if the handler answers retry every time.
    int retries = 3;
    for (;;) {
        DIR* d = ::opendir(root);
        if (d) {
            ::closedir(d);
            return true;
        }
        // Kept before the handler runs, as the handler may itself change errno.
        int e = errno;
        if (!detail::criticalRetry(drive, e, retries)) {
            errno = detail::mapErrno(e);
            return false;
        }
    }
}

} // namespace dos
