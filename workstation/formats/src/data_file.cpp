/*
 * Reads and writes the headers of a data file field by field in little-endian order: an identity
 * of 23 bytes, and a section header of 12 bytes with an optional extra part. Each call works at
 * the handle's current position, so the identity must be passed before the section header is
 * reached. A failed read or write closes the handle before the error is returned, whereas an
 * identity that was read but holds a wrong value leaves it open. The open and create functions
 * settle that difference and return a handle placed just behind the identity.
 */
#include "formats/data_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "dos/file.h"
#include "formats/message_table.h"

namespace {

constexpr char TYPE_NAME[11] = "MORVA_TYPE";

// Little-endian codecs, whatever the host's order.
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const unsigned char* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads up to count bytes: the number read (fewer at the end of the file), or -1.
int readSome(int handle, void* buffer, unsigned count) {
    auto* p = static_cast<unsigned char*>(buffer);
    unsigned got = 0;
    // One read may return fewer bytes than asked for, so it repeats until count is reached or a
    // read of 0 marks the end of the file.
    while (got < count) {
        int n = dos::read(handle, p + got, count - got);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<unsigned>(n);
    }
    return static_cast<int>(got);
}

// Reads one little-endian field: a field cut by the end of the file keeps its
// previous value whole (so a file one byte short never passes as complete).
// False on a failed read.
template <typename Unsigned>
requires std::is_same_v<Unsigned, std::uint16_t> || std::is_same_v<Unsigned, std::uint32_t>
bool readField(int handle, Unsigned& field) {
    unsigned char b[sizeof(Unsigned)];
    int n = readSome(handle, b, sizeof b);
    if (n < 0) {
        return false;
    }
    if (n == static_cast<int>(sizeof b)) {
        if constexpr (sizeof b == 2) {
            field = get16(b);
        } else {
            field = get32(b);
        }
    }
    return true;
}
bool readField(int handle, std::int16_t& field) {
    // Starting from the field's own bits lets a cut field come back unchanged: -2 travels as
    // 0xFFFE and returns as -2.
    auto u = static_cast<std::uint16_t>(field);
    if (!readField(handle, u)) {
        return false;
    }
    field = static_cast<std::int16_t>(u);
    return true;
}

bool writeAll(int handle, const void* data, unsigned count) {
    return dos::write(handle, data, count) == static_cast<int>(count);
}
bool write16(int handle, std::uint16_t v) {
    unsigned char b[2];
    put16(b, v);
    return writeAll(handle, b, 2);
}
bool write32(int handle, std::uint32_t v) {
    unsigned char b[4];
    put32(b, v);
    return writeAll(handle, b, 4);
}

} // namespace

SectionHeader::~SectionHeader() {
    if (extraLength > 0 && extra != nullptr) {
        delete[] extra;
    }
}

// Presets values that readIdentity rejects. As cut fields keep their previous value, an empty file
// fails on the type name, and one that ends after its 11 name bytes fails on kind, still 5.
void initIdentity(FileIdentity& identity) {
    std::memcpy(identity.typeName, "INVAL_TYPE", sizeof identity.typeName);
    identity.kind = 5;
    identity.version = 0;
    identity.revision = 0;
    identity.headerSize = 0;
    identity.sectionCount = 0;
}

std::int16_t readIdentity(FileIdentity& identity, int handle) {
    if (readSome(handle, identity.typeName, sizeof identity.typeName) < 0 ||
        !readField(handle, identity.kind) || !readField(handle, identity.version) ||
        !readField(handle, identity.revision) || !readField(handle, identity.headerSize) ||
        !readField(handle, identity.sectionCount)) {
        dos::close(handle);
        return FILE_READ_FAILED;
    }
    // The comparison takes in the terminating zero, so a longer name that merely begins with the
    // same ten letters is refused.
    if (std::memcmp(identity.typeName, TYPE_NAME, sizeof TYPE_NAME) != 0) {
        return FILE_BAD_TYPE;
    }
    if (identity.kind != 0) {
        return FILE_BAD_KIND;
    }
    if (identity.version != 1 || identity.revision != 0) {
        return FILE_BAD_VERSION;
    }
    if (identity.headerSize != IDENTITY_SIZE) {
        return FILE_BAD_SIZE;
    }
    if (identity.sectionCount != 1) {
        return FILE_BAD_COUNT;
    }
    return 0;
}

std::int16_t writeIdentity(FileIdentity& identity, int handle) {
    identity.kind = 0;
    identity.version = 1;
    identity.revision = 0;
    identity.headerSize = IDENTITY_SIZE;
    identity.sectionCount = 1;
    // The constant text, not the record's: a record read from a damaged file must
    // not carry its damage into a new one.
    if (!writeAll(handle, TYPE_NAME, sizeof TYPE_NAME) || !write16(handle, identity.kind) ||
        !write16(handle, identity.version) || !write16(handle, identity.revision) ||
        !write32(handle, identity.headerSize) || !write16(handle, identity.sectionCount)) {
        dos::close(handle);
        return FILE_WRITE_FAILED;
    }
    return 0;
}

std::int16_t readSectionHeader(SectionHeader& header, int handle) {
    if (header.extraLength > 0) {
        delete[] header.extra;
    }
    // Cleared before the first read, so that an early failure leaves no pointer to the freed
    // buffer for the destructor or the next call to delete again.
    header.extra = nullptr;
    header.extraLength = 0;
    if (!readField(handle, header.kind) || !readField(handle, header.version) ||
        !readField(handle, header.revision) || !readField(handle, header.length) ||
        !readField(handle, header.extraLength)) {
        dos::close(handle);
        return FILE_READ_FAILED;
    }
    if (header.extraLength <= 0) {
        return 0;
    }
    // The extra part must lie within the file: a truncated or damaged file is a
    // read failure, never an allocation or a read of a length nobody wrote.
    long here = dos::lseek(handle, 0, SEEK_CUR);
    long size = dos::filelength(handle);
    // With 100 bytes in the file and the position at 90, an extraLength of 11 is refused because
    // 10 remain. The length goes back to 0 since no buffer stands behind it.
    if (here < 0 || size < 0 || size - here < header.extraLength) {
        header.extraLength = 0;
        dos::close(handle);
        return FILE_READ_FAILED;
    }
    header.extra = new unsigned char[static_cast<unsigned>(header.extraLength)];
    if (readSome(handle, header.extra, static_cast<unsigned>(header.extraLength)) !=
        header.extraLength) {
        dos::close(handle);
        return FILE_READ_FAILED;
    }
    return 0;
}

std::int16_t writeSectionHeader(const SectionHeader& header, int handle) {
    bool ok = write16(handle, header.kind) && write16(handle, header.version) &&
              write16(handle, header.revision) && write32(handle, header.length) &&
              write16(handle, static_cast<std::uint16_t>(header.extraLength));
    // A positive extraLength without a buffer counts as a failed write, though the fixed fields
    // are in the file by then; a length of zero or less writes no extra part.
    if (ok && header.extraLength > 0) {
        ok = header.extra != nullptr &&
             writeAll(handle, header.extra, static_cast<unsigned>(header.extraLength));
    }
    if (!ok) {
        dos::close(handle);
        return FILE_WRITE_FAILED;
    }
    return 0;
}

int createReplacementDataFile(const char* path, std::string& temporary) {
    int handle = dos::createReplacement(path, temporary);
    if (handle < 0) {
        return MSG_CANNOT_ACCESS;
    }
    FileIdentity identity;
    initIdentity(identity);
    if (writeIdentity(identity, handle) != 0) {
        // The -1 stands for the handle, which writeIdentity has closed by now; just the temporary
        // file is left to give up. The next line still relies on the errno of the failed write.
        dos::abandonReplacement(-1, temporary);
        return errno == ENOSPC ? MSG_DISK_FULL : MSG_WRITE_ERROR;
    }
    return handle;
}

int openDataFileAt(const char* path) {
    int handle = dos::open(path, dos::RDWR | dos::BINARY, dos::PERM_READ | dos::PERM_WRITE);
    if (handle < 0) {
        return MSG_CANNOT_ACCESS;
    }
    // The preset must come before the read, or a short file would be judged by fields that were
    // never filled.
    FileIdentity identity;
    initIdentity(identity);
    std::int16_t r = readIdentity(identity, handle);
    if (r != 0) {
        if (r != FILE_READ_FAILED) {
            dos::close(handle); // a failed read has closed it already
        }
        return MSG_READ_ERROR;
    }
    return handle;
}

int createDataFileAt(const char* path) {
    // TRUNC empties an existing file at once, unlike createReplacementDataFile, which works on a
    // temporary one.
    int handle = dos::open(path, dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY,
                           dos::PERM_READ | dos::PERM_WRITE);
    if (handle < 0) {
        return MSG_CANNOT_ACCESS;
    }
    FileIdentity identity;
    initIdentity(identity);
    if (writeIdentity(identity, handle) != 0) {
        if (errno == ENOSPC) {
            // Removes the incomplete file, which writeIdentity has already closed.
            dos::unlink(path);
            return MSG_DISK_FULL;
        }
        return MSG_WRITE_ERROR;
    }
    return handle;
}
