/*
 * Puts a C++ stream buffer over dos file handles and translates CR LF itself in text mode. The
 * buffer is either reading from in_ or writing from out_; underflow and overflow switch between
 * the two, first flushing pending output or moving the handle back to where the reader really is.
 * crDropped_ remembers where CRs were removed, so a place in the translated text can be turned
 * back into a file offset.
 */
#include "dos/stream.h"

#include "dos/file.h"

#include <algorithm>
#include <cstdio>

namespace dos {
namespace {
constexpr std::size_t kBuffer = 4096;
}

filebuf::~filebuf() {
    close();
}

filebuf* filebuf::open(const char* path, std::ios::openmode mode) {
    if (is_open())
        return nullptr;
    using std::ios;
    bool in = (mode & ios::in) != 0, out = (mode & ios::out) != 0;
    bool trunc = (mode & ios::trunc) != 0, app = (mode & ios::app) != 0;
    int flags;
    // Reading and writing together does not create the file unless trunc or app is given. If both
    // are, trunc wins here, while in the write-only case below app wins.
    if (in && (out || app))
        flags = RDWR | (trunc ? CREAT | TRUNC : app ? CREAT | APPEND : 0);
    else if (out || app)
        flags = WRONLY | CREAT | (app ? APPEND : TRUNC);
    else if (in)
        flags = RDONLY;
    else
        return nullptr;
    // Translation happens here, so the handle itself is binary.
    int h = dos::open(path, flags | BINARY);
    if (h < 0)
        return nullptr;
    handle_ = h;
    text_ = (mode & ios::binary) == 0;
    mode_ = mode;
    if ((mode & ios::ate) && dos::lseek(h, 0, SEEK_END) < 0) {
        dos::close(h);
        handle_ = -1;
        return nullptr;
    }
    return this;
}

filebuf* filebuf::close() {
    if (!is_open())
        return nullptr;
    // Pending output must go out while the handle is still open. A failed flush does not stop the
    // close, but it makes the result null.
    bool ok = flushOut();
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    in_.clear();
    crDropped_.clear();
    int rc = dos::close(handle_);
    handle_ = -1;
    return ok && rc == 0 ? this : nullptr;
}

bool filebuf::flushOut() {
    if (!pbase() || pptr() == pbase())
        return true;
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    std::vector<char> raw;
    const char* data = pbase();
    if (text_) {
        raw.reserve(n + n / 8 + 1);
        for (std::size_t i = 0; i < n; ++i) {
            // Each newline grows by one byte, so "a\nb" is written as 4 bytes. A CR already in the
            // text is kept, and "\r\n" goes out as CR CR LF.
            if (data[i] == '\n')
                raw.push_back('\r');
            raw.push_back(data[i]);
        }
        data = raw.data();
        n = raw.size();
    }
    // Only the pointers are reset; the bytes data refers to stay in place for the write below.
    setp(out_.data(), out_.data() + out_.size()); // a failed write is not retried
    return dos::write(handle_, data, static_cast<unsigned>(n)) == static_cast<int>(n);
}

// crDropped_ holds, in rising order, the index in in_ of each newline that lost its CR; the
// entries below k are the CRs already passed. With raw "ab\r\ncd" starting at 100, in_ is "ab\ncd"
// and crDropped_ is {2}: after three characters the position is 100 + 3 + 1 = 104, the offset of
// c.
long filebuf::rawInPosition() const {
    auto k = static_cast<unsigned>(gptr() - eback());
    auto dropped = std::lower_bound(crDropped_.begin(), crDropped_.end(), k) - crDropped_.begin();
    return inRawStart_ + static_cast<long>(k) + static_cast<long>(dropped);
}

// The handle stands past what the reader has consumed, because a whole buffer was read ahead.
// Seeking back makes the next read or write start at the reader's place.
bool filebuf::dropIn() {
    if (!eback())
        return true;
    long pos = rawInPosition();
    setg(nullptr, nullptr, nullptr);
    in_.clear();
    crDropped_.clear();
    return dos::lseek(handle_, pos, SEEK_SET) >= 0;
}

filebuf::int_type filebuf::underflow() {
    if (!is_open() || !(mode_ & std::ios::in))
        return traits_type::eof();
    if (gptr() && gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!flushOut())
        return traits_type::eof();
    // With no put area, the next write goes through overflow, which gives up the read buffer
    // first.
    setp(nullptr, nullptr);
    if (!dropIn())
        return traits_type::eof();
    inRawStart_ = dos::lseek(handle_, 0, SEEK_CUR);
    if (inRawStart_ < 0)
        inRawStart_ = 0;
    std::vector<char> raw(kBuffer);
    int n = dos::read(handle_, raw.data(), static_cast<unsigned>(raw.size()));
    if (n <= 0)
        return traits_type::eof();
    raw.resize(static_cast<std::size_t>(n));
    in_.clear();
    crDropped_.clear();
    if (!text_) {
        in_ = std::move(raw);
    } else {
        if (raw.back() == '\r') { // a CR LF may be cut at the buffer's end: look one ahead
            char next = 0;
            int m = dos::read(handle_, &next, 1);
            if (m == 1)
                raw.push_back(next);
        }
        bool lookedAhead = raw.size() > static_cast<std::size_t>(n);
        bool giveBack = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // The pair becomes one newline, and its index is noted before the push so that it
            // points at that newline.
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
                crDropped_.push_back(static_cast<unsigned>(in_.size()));
                in_.push_back('\n');
                ++i;
                continue;
            }
            // If the buffer ends in CR and the extra byte is "x", the CR is stored as it is and
            // "x" is left for the next read. If the extra byte is LF, the branch above has already
            // used it.
            if (lookedAhead && i + 1 == raw.size()) {
                giveBack = true; // the look-ahead byte ends no line: read it next time
                break;
            }
            in_.push_back(raw[i]);
        }
        if (giveBack)
            dos::lseek(handle_, -1, SEEK_CUR);
    }
    setg(in_.data(), in_.data(), in_.data() + in_.size());
    return traits_type::to_int_type(*gptr());
}

filebuf::int_type filebuf::overflow(int_type ch) {
    if (!is_open() || !(mode_ & (std::ios::out | std::ios::app)))
        return traits_type::eof();
    if (!pbase()) { // switching from reading to writing
        if (!dropIn())
            return traits_type::eof();
        out_.resize(kBuffer);
        setp(out_.data(), out_.data() + out_.size());
    } else if (!flushOut()) {
        return traits_type::eof();
    }
    // An eof argument asks only for the flush or the switch to writing; not_eof reports success
    // without storing a character.
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

int filebuf::sync() {
    if (!is_open())
        return -1;
    return flushOut() ? 0 : -1;
}

filebuf::pos_type filebuf::seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) {
    if (!is_open() || !flushOut())
        return pos_type(off_type(-1));
    long base = 0;
    int whence = SEEK_SET;
    if (dir == std::ios::cur) {
        // While reading, the handle's own position is too far ahead, so the reader's place is
        // computed. Offsets count raw file bytes, so a CR LF counts as two.
        base = eback() ? rawInPosition() : dos::lseek(handle_, 0, SEEK_CUR);
        if (base < 0)
            return pos_type(off_type(-1));
    } else if (dir == std::ios::end) {
        whence = SEEK_END;
    }
    // Both areas are dropped even when the position does not change, so the next read or write
    // sets up its buffer from the new place.
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    in_.clear();
    crDropped_.clear();
    long r = dos::lseek(handle_, base + static_cast<long>(off), whence);
    return r < 0 ? pos_type(off_type(-1)) : pos_type(off_type(r));
}

filebuf::pos_type filebuf::seekpos(pos_type pos, std::ios::openmode which) {
    return seekoff(off_type(pos), std::ios::beg, which);
}

void fstream::open(const char* path, std::ios::openmode mode) {
    // Success clears old state bits, so a stream that reached end of file can be opened again and
    // used.
    if (buf_.open(path, mode))
        clear();
    else
        setstate(std::ios::failbit);
}
void fstream::close() {
    if (!buf_.close())
        setstate(std::ios::failbit);
}
void ifstream::open(const char* path, std::ios::openmode mode) {
    if (buf_.open(path, mode | std::ios::in))
        clear();
    else
        setstate(std::ios::failbit);
}
void ifstream::close() {
    if (!buf_.close())
        setstate(std::ios::failbit);
}
void ofstream::open(const char* path, std::ios::openmode mode) {
    // With out alone the file is created or emptied; adding app keeps its contents and appends.
    if (buf_.open(path, mode | std::ios::out))
        clear();
    else
        setstate(std::ios::failbit);
}
void ofstream::close() {
    if (!buf_.close())
        setstate(std::ios::failbit);
}

} // namespace dos
