#pragma once
// The reading end of a FIFO that stands for a printer, held as a print filter
// would hold it: opened without blocking, read out by drain().

#include <fcntl.h>
#include <unistd.h>

#include <string>

class PipeReader {
public:
    PipeReader() = default;
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { close(); }

    // A new reader on fifo, in place of any earlier one; fd() < 0 when it failed.
    void open(const std::string& fifo) {
        close();
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    }
    // The filter goes away.
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }

    // What the pipe holds now; eof tells whether the writer has let go of it.
    std::string drain(bool& eof) {
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0)
            got.append(buf, static_cast<std::size_t>(n));
        eof = n == 0;
        return got;
    }

private:
    int fd_ = -1;
};
