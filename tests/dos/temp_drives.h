#pragma once
// A scratch tree per test with drives C: and D: mapped into it.

#include "dos/file.h"
#include "dos/path.h"
#include "dos/seams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class TempDrives {
public:
    TempDrives() {
        char tmpl[] = "/tmp/ql470-dos-XXXXXX";
        base_ = ::mkdtemp(tmpl);
        std::filesystem::create_directories(base_ / "c");
        std::filesystem::create_directories(base_ / "d");
        oldCwd_ = std::filesystem::current_path();
        map('C', base_ / "c");
        map('D', base_ / "d");
        std::filesystem::current_path(base_ / "c"); // start at C:\ .
        dos::resetForTests();
    }
    ~TempDrives() {
        std::filesystem::current_path(oldCwd_);
        ::unsetenv("QL470_DRIVE_C");
        ::unsetenv("QL470_DRIVE_D");
        std::filesystem::remove_all(base_);
        dos::resetForTests();
    }
    void map(char letter, const std::filesystem::path& dir) {
        std::string var = std::string("QL470_DRIVE_") + letter;
        ::setenv(var.c_str(), dir.c_str(), 1);
    }
    std::filesystem::path c() const { return base_ / "c"; }
    std::filesystem::path d() const { return base_ / "d"; }
    std::filesystem::path base() const { return base_; }

    static void put(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string get(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path base_;
    std::filesystem::path oldCwd_;
};

// Makes the disk hold only `room` more bytes: writes store what fits, then fail
// with ENOSPC, as Linux does. `room` counts down and must outlive the hook.
inline void limitDiskRoom(std::size_t& room) {
    dos::seams().write = [&room](int fd, const void* p, std::size_t n) -> ssize_t {
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        std::size_t k = std::min(n, room);
        room -= k;
        return ::write(fd, p, k);
    };
}
