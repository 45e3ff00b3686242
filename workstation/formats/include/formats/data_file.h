#pragma once
// The identity block and section header that begin every data file (.47c, .47s,
// .47t and trend.tmp). On disk both are little-endian and packed:
//
//   offset  0  23 bytes  identity block: "MORVA_TYPE\0", kind 0, version 1,
//                        revision 0, header size 23 (4 bytes), section count 1
//   offset 23  12 bytes  section header: kind, version, revision, length (4 bytes),
//                        extraLength (signed)
//   offset 35  extraLength bytes of extra part when extraLength > 0, then the payload
//
// Handles are DOS run-time handles opened in binary mode; every operation reads or
// writes at the handle's current position. A failed read or write closes the handle
// and returns -996 or -995; a failed test of the content leaves it open.

#include <cstdint>
#include <string>

struct FileIdentity {
    char typeName[11];
    std::uint16_t kind;
    std::uint16_t version;
    std::uint16_t revision;
    std::uint32_t headerSize;
    std::uint16_t sectionCount;
};

struct SectionHeader {
    SectionHeader() = default;
    ~SectionHeader();
    SectionHeader(const SectionHeader&) = delete;
    SectionHeader& operator=(const SectionHeader&) = delete;

    std::uint16_t kind = 3; // no file uses 3
    std::uint16_t version = 0;
    std::uint16_t revision = 0;
    std::uint32_t length = 0;       // payload bytes; 0 for a trend
    std::int16_t extraLength = 0;   // 0 or less: no extra part
    unsigned char* extra = nullptr; // owned, extraLength bytes; null when there is none
};

// Result codes of the data-file tests.
inline constexpr std::int16_t FILE_BAD_TYPE = -980;
inline constexpr std::int16_t FILE_BAD_KIND = -979;
inline constexpr std::int16_t FILE_BAD_VERSION = -978;
inline constexpr std::int16_t FILE_BAD_SIZE = -977;
inline constexpr std::int16_t FILE_BAD_COUNT = -976;
inline constexpr std::int16_t SECTION_BAD_LENGTH = -975;
// Failed reads and writes: the codes of the read and write error messages.
inline constexpr std::int16_t FILE_READ_FAILED = -996;
inline constexpr std::int16_t FILE_WRITE_FAILED = -995;

// Section kinds.
inline constexpr std::uint16_t SECTION_TREND = 0;
inline constexpr std::uint16_t SECTION_PICTURE = 1;
inline constexpr std::uint16_t SECTION_SETUP = 2;

// File offsets and sizes in bytes.
inline constexpr long IDENTITY_SIZE = 23;
inline constexpr long SECTION_HEADER_OFFSET = 23;
inline constexpr long SECTION_HEADER_SIZE = 12;
inline constexpr long PAYLOAD_OFFSET = 35;
inline constexpr long TREND_TIMES_SIZE = 12;
inline constexpr long TREND_LINES_OFFSET = PAYLOAD_OFFSET + TREND_TIMES_SIZE; // 47

// typeName "INVAL_TYPE", kind 5, the other fields 0: values no valid file has, so a
// file that ends inside its identity block fails the tests.
void initIdentity(FileIdentity& identity);
// Reads and tests the identity block: 0, -996 (read failed, handle closed) or the
// first failed test, -980 to -976 (handle open). A short read is no failure: a
// field that the end of the file cuts keeps its previous value.
std::int16_t readIdentity(FileIdentity& identity, int handle);
// Sets the record to kind 0, version 1, revision 0, header size 23, one section and
// writes it: 0 or -995 (handle closed; the remaining fields are not written).
std::int16_t writeIdentity(FileIdentity& identity, int handle);
// Reads the five fields and, when extraLength > 0, the extra part into a new buffer
// that the header owns. Tests no values; fields past the end of the file keep their
// previous values, so the loader's tests reject them. 0, or -996 with the handle
// closed: a failed read, or an extra part longer than what is left of the file (a
// damaged length never makes it allocate or read without bound).
std::int16_t readSectionHeader(SectionHeader& header, int handle);
// Writes the five fields and, when extraLength > 0, the extra part: 0 or -995
// (handle closed).
std::int16_t writeSectionHeader(const SectionHeader& header, int handle);

// Opens the data file at path for reading and writing and reads its identity block:
// the handle, standing after the block; MSG_CANNOT_ACCESS when it cannot be opened;
// MSG_READ_ERROR (handle closed) when the block cannot be read or fails a test.
int openDataFileAt(const char* path);
// Creates (or empties) the data file at path and writes the identity block: the
// handle; MSG_CANNOT_ACCESS when it cannot be created; MSG_DISK_FULL (the file
// removed again) or MSG_WRITE_ERROR when the block cannot be written.
int createDataFileAt(const char* path);

// Creates the new data file that is to replace the one at path (a replacement,
// dos/file.h) and writes the identity block: the handle, standing after it, with
// temporary naming the new file; MSG_CANNOT_ACCESS when it cannot be created (a
// read-only file or a directory at path too); MSG_DISK_FULL or MSG_WRITE_ERROR
// (handle closed, the new file removed, errno kept) when the block cannot be written.
int createReplacementDataFile(const char* path, std::string& temporary);
