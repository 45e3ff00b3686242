#pragma once
// Drive C: of the file fuzzers: a scratch directory made once per process, into
// which each input is written as the file that the reader under test opens.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "dos/path.h"
#include "dos/seams.h"

namespace fuzz {

inline const std::string& drive() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/ql470-fuzz-XXXXXX";
        std::string d = ::mkdtemp(pattern);
        ::setenv("QL470_DRIVE_C", d.c_str(), 1);
        dos::resetForTests();
        return d;
    }();
    return dir;
}

// C:\<name> holding `zeros` zero bytes, then the input; false when it cannot be written.
inline bool putFile(const char* name, const std::uint8_t* data, std::size_t size,
                    std::size_t zeros = 0) {
    std::FILE* f = std::fopen((drive() + "/" + name).c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::string lead(zeros, '\0');
    std::fwrite(lead.data(), 1, lead.size(), f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

} // namespace fuzz
