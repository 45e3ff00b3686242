#pragma once
// C++ file streams over dos handles: DOS paths, text or binary mode (text
// unless std::ios::binary), one shared read/write position, seeking flushes
// what the stream holds, and the handle is reachable (fd()) for writes that
// bypass the stream. Open modes follow std::fstream: in|out needs an existing
// file; out or trunc creates; app appends.

#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>
#include <vector>

namespace dos {

class filebuf : public std::streambuf {
public:
    filebuf() = default;
    ~filebuf() override;
    filebuf(const filebuf&) = delete;
    filebuf& operator=(const filebuf&) = delete;

    // this, or nullptr (errno says why).
    filebuf* open(const char* path, std::ios::openmode mode);
    // this, or nullptr when a flush or the close failed.
    filebuf* close();
    bool is_open() const { return handle_ >= 0; }
    int fd() const { return handle_; }

protected:
    int_type underflow() override;
    int_type overflow(int_type ch) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios::openmode which) override;

private:
    bool flushOut();
    bool dropIn(); // forget read-ahead, moving the handle back to the logical position
    long rawInPosition() const;

    int handle_ = -1;
    bool text_ = false;
    std::ios::openmode mode_{};
    std::vector<char> in_;            // translated bytes
    std::vector<char> out_;           // bytes not yet written (untranslated)
    std::vector<unsigned> crDropped_; // in_ indices before which a CR was dropped
    long inRawStart_ = 0;             // file offset of the first raw byte behind in_
};

class fstream : public std::iostream {
public:
    fstream() : std::iostream(&buf_) {}
    explicit fstream(const char* path, std::ios::openmode mode = std::ios::in | std::ios::out)
        : std::iostream(&buf_) {
        open(path, mode);
    }
    void open(const char* path, std::ios::openmode mode = std::ios::in | std::ios::out);
    void close();
    bool is_open() const { return buf_.is_open(); }
    int fd() const { return buf_.fd(); }
    filebuf* rdbuf() { return &buf_; }

private:
    filebuf buf_;
};

class ifstream : public std::istream {
public:
    ifstream() : std::istream(&buf_) {}
    explicit ifstream(const char* path, std::ios::openmode mode = std::ios::in)
        : std::istream(&buf_) {
        open(path, mode);
    }
    void open(const char* path, std::ios::openmode mode = std::ios::in);
    void close();
    bool is_open() const { return buf_.is_open(); }
    int fd() const { return buf_.fd(); }

private:
    filebuf buf_;
};

class ofstream : public std::ostream {
public:
    ofstream() : std::ostream(&buf_) {}
    explicit ofstream(const char* path, std::ios::openmode mode = std::ios::out)
        : std::ostream(&buf_) {
        open(path, mode);
    }
    void open(const char* path, std::ios::openmode mode = std::ios::out);
    void close();
    bool is_open() const { return buf_.is_open(); }
    int fd() const { return buf_.fd(); }

private:
    filebuf buf_;
};

} // namespace dos
