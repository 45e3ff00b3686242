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

int copyCommand(const std::string& source, const std::string& destination) {
    // A directory receives the file under the source's own name.
    std::string target = destination;
    std::string sourceHost, targetHost;
    struct stat to {};
    if (resolve(source, sourceHost) == 0 && resolve(destination, targetHost) == 0 &&
        ::stat(targetHost.c_str(), &to) == 0 && S_ISDIR(to.st_mode)) {
        char last = target.back();
        if (last != ':' && last != '\\' && last != '/')
            target += '\\';
        target += baseName(sourceHost);
    }
    if (copyFile(source.c_str(), target.c_str()) != 0)
        return refuse(errno);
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
    return copyCommand(w[1], w[2]);
}

} // namespace dos
