/*
 * Runs a "copy SOURCE DESTINATION" command inside the program, with no shell. The line is split at
 * blanks, and anything but three words without wildcards is refused with EINVAL. copyFile then
 * resolves both DOS paths to host paths for its checks, and moves the bytes through dos handles.
 * Refusals go through refuse, so the caller gets 1 with the reason in errno; a finished copy gives
 * 0.
 */
#include "dos/command.h"

#include "dos/file.h"
#include "dos/path.h"
#include "pc/clock.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace dos {
namespace {

// The closing NUL counts as a blank, so the last word is stored before the loop ends. Quotes mean
// nothing here: a path with a blank in it becomes two words.
std::vector<std::string> words(const char* command) {
    std::vector<std::string> out;
    std::string w;
    for (const char* p = command;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == '\t') {
            if (!w.empty())
                out.push_back(std::move(w));
            w.clear();
            if (*p == '\0')
                break;
        } else {
            w += *p;
        }
    }
    return out;
}

bool isCopy(const std::string& w) {
    if (w.size() != 4)
        return false;
    const char* c = "copy";
    // Setting bit 0x20 folds case: 'C' is 0x43 and becomes 0x63, 'c'.
    for (int i = 0; i < 4; ++i)
        if ((w[i] | 0x20) != c[i])
            return false;
    return true;
}

bool hasWildcard(const std::string& w) {
    return w.find_first_of("*?") != std::string::npos;
}

int refuse(int e) {
    errno = e;
    return 1;
}

// The last component of a resolved host path.
std::string baseName(const std::string& host) {
    std::size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

int copyFile(const std::string& source, const std::string& destination) {
    std::string sourceHost;
    if (resolve(source, sourceHost) != 0)
        return refuse(errno);
    struct stat from {};
    if (::stat(sourceHost.c_str(), &from) != 0 || !S_ISREG(from.st_mode))
        return refuse(ENOENT);

    // A directory receives the file under the source's own name.
    std::string target = destination;
    std::string targetHost;
    struct stat to {};
    if (resolve(destination, targetHost) == 0 && ::stat(targetHost.c_str(), &to) == 0 &&
        S_ISDIR(to.st_mode)) {
        // Words are never empty, so back() has a character to return. "A:" becomes "A:NAME" with
        // no backslash, which keeps it relative to that drive's current directory.
        char last = target.back();
        if (last != ':' && last != '\\' && last != '/')
            target += '\\';
        target += baseName(sourceHost);
    }
    if (resolve(target, targetHost, Lookup::Create) != 0)
        return refuse(errno);
    // Device and inode together identify a file, even when two different paths or a link lead to
    // it.
    if (::stat(targetHost.c_str(), &to) == 0 && to.st_dev == from.st_dev &&
        to.st_ino == from.st_ino)
        return refuse(EACCES); // onto itself: opening it for writing would empty it

    int in = open(source.c_str(), RDONLY | BINARY);
    if (in < 0)
        return refuse(errno);
    int out = open(target.c_str(), WRONLY | CREAT | TRUNC | BINARY);
    if (out < 0) {
        int e = errno;
        close(in);
        return refuse(e);
    }
    char buffer[32768];
    int failure = 0;
    for (;;) {
        int n = read(in, buffer, sizeof buffer);
        if (n < 0) {
            failure = errno;
            break;
        }
        if (n == 0)
            break;
        if (write(out, buffer, static_cast<unsigned>(n)) != n) {
            failure = errno;
            break;
        }
    }
    if (failure == 0 && (from.st_mode & 0111) != 0) {
        struct stat made {};
        int fd = hostDescriptor(out);
        // Whoever may read the copy may also run it: 0644 & 0444 is 0444, shifted right by two
        // 0111, giving 0755.
        if (::fstat(fd, &made) == 0)
            ::fchmod(fd, (made.st_mode & 0777) | ((made.st_mode & 0444) >> 2));
    }
    close(in);
    // The close can be the first to report a failed write, but an earlier failure keeps its own
    // errno.
    if (close(out) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        unlink(target.c_str());
        return refuse(failure);
    }
    return 0;
}

} // namespace

int system(const char* command) {
    if (command == nullptr)
        return 1;
    std::vector<std::string> w = words(command);
    if (w.size() != 3 || !isCopy(w[0]) || hasWildcard(w[1]) || hasWildcard(w[2]))
        return refuse(EINVAL);
    pc::beforeBlocking(); // a copy to a slow drive takes a while
    return copyFile(w[1], w[2]);
}

} // namespace dos
