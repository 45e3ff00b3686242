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
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ::access(r.host.c_str(), W_OK) != 0)) {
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

// rename(2) cannot cross host file systems; one drive may span several.
int copyAcross(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) { // only files are moved by copying
        ::close(in);
        errno = EXDEV;
        return -1;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return fail(e);
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        int n = hostRead(in, buf, sizeof buf);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(out, buf, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    int e = errno;
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(to.c_str());
        return fail(e);
    }
    ::unlink(from.c_str());
    return 0;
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
    if (to.exists) {
        struct stat a {
        }, b{};
        bool same = ::stat(from.host.c_str(), &a) == 0 && ::stat(to.host.c_str(), &b) == 0 &&
                    a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!same) { // DOS never replaces a file by renaming
            errno = EACCES;
            return -1;
        }
    }
    if (::rename(from.host.c_str(), to.host.c_str()) == 0)
        return 0;
    if (errno == EXDEV)
        return copyAcross(from.host, to.host);
    return fail(errno);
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
    struct stat st {};
    if (::lstat(from.host.c_str(), &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    std::string target = to.host;
    if (to.exists) {
        // A link (inside the drive, as resolving made sure) keeps pointing at the
        // file: what it leads to is replaced.
        char real[PATH_MAX];
        if (::realpath(to.host.c_str(), real))
            target = real;
        if (::stat(target.c_str(), &st) != 0)
            return fail(errno);
        if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) {
            errno = EACCES;
            return -1;
        }
    }
    if (::rename(from.host.c_str(), target.c_str()) != 0)
        return fail(errno);
    return 0;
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
