#include "dos/file.h"

#include "dos/printer.h"
#include "dos/seams.h"
#include "internal.h"
#include "pc/clock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dos {
namespace {

using detail::fail;

struct Handle {
    bool text = false;
    std::vector<char> ahead; // text mode: raw bytes read but not yet delivered
    std::size_t next = 0;
};

std::map<int, Handle>& handles() {
    static std::map<int, Handle> h;
    return h;
}

const WriteHook& writeHook() {
    return seams().write;
}

Handle* find(int handle) {
    auto it = handles().find(handle);
    if (it == handles().end()) {
        errno = EBADF;
        return nullptr;
    }
    return &it->second;
}

// Put the host position back to where the caller is (text read-ahead).
bool dropAhead(int fd, Handle& h) {
    std::size_t left = h.ahead.size() - h.next;
    h.ahead.clear();
    h.next = 0;
    if (left && ::lseek(fd, -static_cast<off_t>(left), SEEK_CUR) < 0)
        return false;
    return true;
}

// Store all of data or fail. The host may store fewer bytes than asked (a disk
// that fills up does so first); writing on then gives the reason. Only printers
// are open without blocking: one that takes nothing for a while has timed out.
bool writeAll(int fd, const char* data, std::size_t count) {
    std::size_t done = 0;
    std::int64_t deadline = 0;
    bool spun = false;
    while (done < count) {
        ssize_t n = writeHook() ? writeHook()(fd, data + done, count - done)
                                : ::write(fd, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                if (deadline == 0)
                    deadline = pc::runtimeClock().nowMs() + PRINTER_WAIT_MS;
                if (detail::awaitPrinter(fd, deadline, spun))
                    continue;
                errno = ETIMEDOUT;
                return false;
            }
            errno = detail::mapErrno(errno);
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
        deadline = 0; // it took something: the wait starts again
        spun = false;
    }
    return true;
}

int hostRead(int fd, char* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r >= 0)
            return static_cast<int>(r);
        if (errno != EINTR)
            return fail(errno);
    }
}

// Next raw byte of a text handle, or -1 at the end (-2 on error). fill says
// whether reading from the host is allowed.
int nextRaw(int fd, Handle& h, bool fill) {
    if (h.next == h.ahead.size()) {
        if (!fill)
            return -1;
        h.ahead.resize(4096);
        h.next = 0;
        int r = hostRead(fd, h.ahead.data(), h.ahead.size());
        h.ahead.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
        if (r < 0)
            return -2;
        if (r == 0)
            return -1;
    }
    return static_cast<unsigned char>(h.ahead[h.next++]);
}

// DOS's read-only attribute. It refused a write open, a delete and a replace to
// everyone, the administrator too; the host lets root write any file, so a file
// that no one may write counts as read-only whoever asks.
bool readOnly(const char* host, const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || detail::hostAccess(host, W_OK) != 0;
}

} // namespace

int open(const char* path, int flags, int permission) {
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    int acc = flags & 3;
    int host = acc == WRONLY ? O_WRONLY : acc == RDWR ? O_RDWR : O_RDONLY;
    int fd;
    if (int printer = printerNumber(path)) {
        if (acc == RDONLY) {
            errno = EACCES;
            return -1;
        }
        fd = openPrinterDevice(printer);
        if (fd < 0)
            return -1;
    } else {
        detail::Resolved r;
        if (detail::resolveParts(path, (flags & CREAT) != 0, r) != 0)
            return -1;
        if (flags & CREAT)
            host |= O_CREAT;
        if (flags & TRUNC)
            host |= O_TRUNC;
        if (flags & EXCL)
            host |= O_EXCL;
        if (flags & APPEND)
            host |= O_APPEND;
        // DOS opens plain files only: a FIFO, socket or device where a file is
        // expected would block or talk to hardware. Looked at before the open (which
        // may itself block or act) and again on the handle in case it was swapped.
        struct stat st {};
        if (r.exists && ::stat(r.host.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
            !S_ISDIR(st.st_mode)) {
            errno = EACCES;
            return -1;
        }
        if (r.exists && S_ISREG(st.st_mode) && (acc != RDONLY || (flags & TRUNC)) &&
            readOnly(r.host.c_str(), st)) {
            errno = EACCES;
            return -1;
        }
        mode_t mode = (permission & PERM_WRITE) ? 0666 : 0444;
        fd = ::open(r.host.c_str(), host | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
        if (fd < 0)
            return fail(errno);
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // no directories either
            ::close(fd);
            errno = EACCES;
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    Handle h;
    h.text = (flags & BINARY) == 0;
    handles()[fd] = std::move(h);
    return fd;
}

int read(int handle, void* buffer, unsigned count) {
    Handle* h = find(handle);
    if (!h)
        return -1;
    auto* out = static_cast<char*>(buffer);
    if (!h->text)
        return hostRead(handle, out, count);
    unsigned got = 0;
    while (got < count) {
        // Read from the host only while nothing has been delivered yet.
        int c = nextRaw(handle, *h, got == 0);
        if (c == -2)
            return -1;
        if (c < 0)
            break;
        if (c == '\r') {
            int d = nextRaw(handle, *h, true);
            if (d == -2)
                return -1;
            if (d == '\n') {
                out[got++] = '\n';
                continue;
            }
            if (d >= 0)
                --h->next; // not a line end: keep it for the next byte
        }
        out[got++] = static_cast<char>(c);
    }
    return static_cast<int>(got);
}

int write(int handle, const void* buffer, unsigned count) {
    Handle* h = find(handle);
    if (!h)
        return -1;
    const auto* in = static_cast<const char*>(buffer);
    if (!h->text)
        return writeAll(handle, in, count) ? static_cast<int>(count) : -1;
    if (!dropAhead(handle, *h))
        return fail(errno);
    std::vector<char> raw;
    raw.reserve(count + count / 8 + 1);
    for (unsigned i = 0; i < count; ++i) {
        if (in[i] == '\n')
            raw.push_back('\r');
        raw.push_back(in[i]);
    }
    return writeAll(handle, raw.data(), raw.size()) ? static_cast<int>(count) : -1;
}

long lseek(int handle, long offset, int whence) {
    Handle* h = find(handle);
    if (!h)
        return -1L;
    if (whence == SEEK_CUR) // relative to what the caller has read
        offset -= static_cast<long>(h->ahead.size() - h->next);
    h->ahead.clear();
    h->next = 0;
    off_t r = ::lseek(handle, offset, whence);
    if (r < 0)
        return fail(errno);
    return static_cast<long>(r);
}

int eof(int handle) {
    Handle* h = find(handle);
    if (!h)
        return -1;
    if (h->next < h->ahead.size())
        return 0;
    off_t pos = ::lseek(handle, 0, SEEK_CUR);
    struct stat st {};
    if (pos < 0 || ::fstat(handle, &st) != 0)
        return fail(errno);
    return pos >= st.st_size ? 1 : 0;
}

long filelength(int handle) {
    if (!find(handle))
        return -1L;
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return fail(errno);
    return static_cast<long>(st.st_size);
}

int close(int handle) {
    if (!find(handle))
        return -1;
    int saved = errno; // a failure reported before the close stays readable after it
    handles().erase(handle);
    if (::close(handle) != 0 && errno != EINTR)
        return fail(errno);
    errno = saved;
    return 0;
}

int commit(int handle) {
    if (!find(handle))
        return -1;
    if (::fsync(handle) != 0 && errno != EINVAL) // EINVAL: nothing to commit (a printer)
        return fail(errno);
    return 0;
}

int setmode(int handle, int mode) {
    Handle* h = find(handle);
    if (!h)
        return -1;
    if (mode != TEXT && mode != BINARY) {
        errno = EINVAL;
        return -1;
    }
    int had = h->text ? TEXT : BINARY;
    if (h->text && !dropAhead(handle, *h))
        return fail(errno);
    h->text = mode == TEXT;
    return had;
}

int chsize(int handle, long size) {
    if (!find(handle))
        return -1;
    if (size < 0) {
        errno = EINVAL;
        return -1;
    }
    if (::ftruncate(handle, static_cast<off_t>(size)) != 0)
        return fail(errno);
    return 0;
}

int readAt(int handle, void* buffer, unsigned count, long offset) {
    if (!find(handle))
        return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    for (;;) {
        ssize_t r = ::pread(handle, buffer, count, static_cast<off_t>(offset));
        if (r >= 0)
            return static_cast<int>(r);
        if (errno != EINTR)
            return fail(errno);
    }
}

int lockFile(int handle) {
    if (!find(handle))
        return -1;
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            errno = EACCES;
            return -1;
        }
        return fail(errno);
    }
    return 0;
}

int unlink(const char* path) {
    detail::Resolved r;
    if (!path || detail::resolveParts(path, false, r) != 0)
        return -1;
    struct stat st {};
    if (::lstat(r.host.c_str(), &st) != 0)
        return fail(errno);
    // DOS deletes no directories and no read-only files.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && readOnly(r.host.c_str(), st))) {
        errno = EACCES;
        return -1;
    }
    if (::unlink(r.host.c_str()) != 0)
        return fail(errno);
    return 0;
}

int remove(const char* path) {
    return unlink(path);
}

namespace {

int hostRename(const char* from, const char* to) {
    return seams().rename ? seams().rename(from, to) : ::rename(from, to);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A move onto another host file system: the copy goes in place first, and the
// source (at sourceHost) is removed after it. One that could not be removed is
// refused before copying, so a move never leaves the file twice.
int moveByCopy(const char* source, const char* destination, const std::string& sourceHost) {
    std::string directory = sourceHost.substr(0, sourceHost.find_last_of('/') + 1);
    if (detail::hostAccess(directory.c_str(), W_OK | X_OK) != 0) {
        errno = EACCES;
        return -1;
    }
    if (copyFile(source, destination) != 0)
        return -1;
    if (::unlink(sourceHost.c_str()) != 0)
        return detail::fail(errno);
    return 0;
}

} // namespace

int detail::hostAccess(const char* path, int mode) {
    return seams().access ? seams().access(path, mode) : ::access(path, mode);
}

namespace {

// Rename the plain file at fromHost over what `to` names in one step. A link
// there (inside the drive, as resolving made sure) keeps pointing at the file:
// what it leads to is replaced. A read-only or non-plain file there is refused.
int renameOver(const std::string& fromHost, const detail::Resolved& to) {
    struct stat st {};
    if (::lstat(fromHost.c_str(), &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    std::string target = to.host;
    if (to.exists) {
        char real[PATH_MAX];
        if (::realpath(to.host.c_str(), real))
            target = real;
        if (::stat(target.c_str(), &st) != 0)
            return fail(errno);
        if (!S_ISREG(st.st_mode) || readOnly(target.c_str(), st)) {
            errno = EACCES;
            return -1;
        }
    }
    if (hostRename(fromHost.c_str(), target.c_str()) != 0)
        return fail(errno);
    return 0;
}

// The directory part of a DOS path, as written: "c:\dir\", "c:" or "".
std::string directoryPart(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut != std::string::npos)
        return path.substr(0, cut + 1);
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return {};
}

std::string randomPart() {
    if (seams().replacementName)
        return seams().replacementName();
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        static std::uint64_t counter = 0;
        bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
               static_cast<std::uint64_t>(pc::runtimeClock().nowMs()) ^ (++counter << 40);
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 12; ++i, bits >>= 4)
        out += digits[bits & 15];
    return out;
}

void removeTemporary(const std::string& temporary) {
    int saved = errno;
    detail::Resolved r;
    if (detail::resolveParts(temporary, false, r) == 0)
        ::unlink(r.host.c_str()); // the name only: unlink never follows a link
    errno = saved;
}

} // namespace

int rename(const char* oldPath, const char* newPath) {
    detail::Resolved from, to;
    if (!oldPath || !newPath || detail::resolveParts(oldPath, false, from) != 0 ||
        detail::resolveParts(newPath, true, to) != 0)
        return -1;
    if (from.drive != to.drive) {
        errno = EXDEV;
        return -1;
    }
    struct stat a {
    }, b{};
    if (to.exists) {
        bool same = ::stat(from.host.c_str(), &a) == 0 && ::stat(to.host.c_str(), &b) == 0 &&
                    sameFile(a, b);
        if (!same) { // DOS never replaces a file by renaming
            errno = EACCES;
            return -1;
        }
    }
    if (hostRename(from.host.c_str(), to.host.c_str()) == 0)
        return 0;
    if (errno != EXDEV)
        return fail(errno);
    // rename(2) cannot cross host file systems; one drive may span several.
    if (::lstat(from.host.c_str(), &a) != 0 || !S_ISREG(a.st_mode)) {
        errno = EXDEV; // only files are moved by copying
        return -1;
    }
    return moveByCopy(oldPath, newPath, from.host);
}

int replace(const char* newFile, const char* path) {
    detail::Resolved from, to;
    if (!newFile || !path || detail::resolveParts(newFile, false, from) != 0 ||
        detail::resolveParts(path, true, to) != 0)
        return -1;
    if (from.drive != to.drive) {
        errno = EXDEV;
        return -1;
    }
    return renameOver(from.host, to);
}

int createReplacement(const char* path, std::string& temporary) {
    detail::Resolved target;
    if (!path || detail::resolveParts(path, true, target) != 0)
        return -1;
    // What finishing would refuse is refused before anything is written.
    struct stat old {};
    if (target.exists) {
        if (::stat(target.host.c_str(), &old) != 0)
            return fail(errno);
        if (!S_ISREG(old.st_mode) || readOnly(target.host.c_str(), old)) {
            errno = EACCES;
            return -1;
        }
    }
    const std::string directory = directoryPart(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = directory + ".ql470-" + randomPart() + ".$$$";
        detail::Resolved r;
        if (detail::resolveParts(name, true, r) != 0)
            return -1;
        if (r.exists)
            continue; // taken (in some letter case): another name
        int fd = ::open(r.host.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        if (target.exists)
            ::fchmod(fd, old.st_mode & 0777);
        handles()[fd] = Handle{};
        temporary = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int finishReplacement(int handle, const std::string& temporary, const char* path) {
    int failure = 0;
    if (!find(handle) || commit(handle) != 0) {
        failure = errno;
    } else {
        // The name must still be the file written: nothing may have been put in its place.
        detail::Resolved r;
        struct stat mine {
        }, named{};
        if (detail::resolveParts(temporary, false, r) != 0)
            failure = errno;
        else if (::fstat(handle, &mine) != 0 || ::lstat(r.host.c_str(), &named) != 0 ||
                 !sameFile(mine, named))
            failure = EACCES;
    }
    if (find(handle) && close(handle) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && replace(temporary.c_str(), path) != 0)
        failure = errno;
    if (failure != 0) {
        removeTemporary(temporary);
        errno = failure;
        return -1;
    }
    return 0;
}

void abandonReplacement(int handle, const std::string& temporary) {
    int saved = errno;
    if (handle >= 0 && handles().count(handle))
        close(handle);
    removeTemporary(temporary);
    errno = saved;
}

int copyFile(const char* source, const char* destination) {
    detail::Resolved to;
    if (!source || !destination || detail::resolveParts(destination, true, to) != 0)
        return -1;
    int in = open(source, RDONLY | BINARY); // plain files only
    if (in < 0)
        return -1;
    struct stat from {
    }, there{};
    if (::fstat(in, &from) != 0) {
        int e = errno;
        close(in);
        return fail(e);
    }
    if (to.exists && ::stat(to.host.c_str(), &there) == 0 && sameFile(from, there)) {
        close(in);
        errno = EACCES; // onto itself
        return -1;
    }
    std::string temporary;
    int out = createReplacement(destination, temporary);
    if (out < 0) {
        int e = errno;
        close(in);
        errno = e;
        return -1;
    }
    std::vector<char> buffer(65536);
    int failure = 0;
    for (;;) {
        int n = read(in, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n <= 0) {
            failure = n < 0 ? errno : 0;
            break;
        }
        if (write(out, buffer.data(), static_cast<unsigned>(n)) != n) {
            failure = errno;
            break;
        }
    }
    close(in);
    if (failure == 0 && (from.st_mode & 0111) != 0) {
        struct stat made {};
        if (::fstat(out, &made) == 0)
            ::fchmod(out, (made.st_mode & 0777) | ((made.st_mode & 0444) >> 2));
    }
    if (failure != 0) {
        abandonReplacement(out, temporary);
        errno = failure;
        return -1;
    }
    return finishReplacement(out, temporary, destination);
}

int moveFile(const char* source, const char* destination) {
    detail::Resolved from, to;
    if (!source || !destination || detail::resolveParts(source, false, from) != 0 ||
        detail::resolveParts(destination, true, to) != 0)
        return -1;
    struct stat st {};
    if (::lstat(from.host.c_str(), &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    if (renameOver(from.host, to) == 0)
        return 0;
    if (errno != EXDEV)
        return -1;
    return moveByCopy(source, destination, from.host);
}

int writePrinterDevice(int fd, const void* data, std::size_t count) {
    return writeAll(fd, static_cast<const char*>(data), count) ? 0 : -1;
}

int hostDescriptor(int handle) {
    return handles().count(handle) ? handle : -1;
}

bool isText(int handle) {
    auto it = handles().find(handle);
    return it != handles().end() && it->second.text;
}

} // namespace dos
