#pragma once
// The BIOS disk service for the floppy drives: unit 0 is drive A:, unit 1 is
// drive B:, each the host directory the dos layer maps to that letter
// (QL470_DRIVE_A, QL470_DRIVE_B). There are no raw sectors behind them: a
// read succeeds when the drive is mapped and its directory can be read, a
// write when the directory can also be written (not a read-only mount and
// not a directory without write permission). Nothing on the drive is ever
// changed; a read gives a sector of zeros.

#include <cstdint>

namespace bios {

// Services.
inline constexpr int DISK_RESET = 0;
inline constexpr int DISK_STATUS = 1;
inline constexpr int DISK_READ = 2;
inline constexpr int DISK_WRITE = 3;
inline constexpr int DISK_VERIFY = 4;

// Status codes (the high byte of the result).
inline constexpr int DISK_OK = 0x00;
inline constexpr int DISK_BAD_COMMAND = 0x01;     // unknown service, unit or count
inline constexpr int DISK_WRITE_PROTECTED = 0x03; // the medium cannot be written
inline constexpr int DISK_NOT_READY = 0x80;       // no medium: the drive does not answer

inline constexpr unsigned SECTOR_SIZE = 512;

struct DiskRequest {
    int service = DISK_READ;
    int unit = 0; // 0 = A:, 1 = B:
    int head = 0;
    int track = 0;
    int sector = 1;
    int count = 1;          // sectors
    void* buffer = nullptr; // count * SECTOR_SIZE bytes; read fills it, write only reads it
};

// The service's result: the status in the high byte, the sectors moved in the
// low byte.
std::uint16_t biosDisk(const DiskRequest& request);

// The high byte of a result.
inline int diskStatus(std::uint16_t result) {
    return result >> 8;
}

// The floppy probe: service (DISK_READ or DISK_WRITE) on one sector, track 1,
// head 0 of unit, tried up to three times since a drive whose motor is still
// starting fails the first tries. buffer holds SECTOR_SIZE bytes. True when a
// try succeeded.
bool probeFloppySector(int service, int unit, void* buffer);

} // namespace bios
