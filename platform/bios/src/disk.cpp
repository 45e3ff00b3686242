/*
 * Turns a sector request into checks on the host directory behind the drive. biosDisk validates
 * the request, readableStatus fills a stat record that writable reuses for a write, and the
 * outcome is packed into one word. probeFloppySector enters through biosDisk too, so an installed
 * disk hook sees its tries. No state is kept here between calls.
 */
#include "bios/disk.h"
#include "bios/seams.h"

#include "dos/path.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace bios {
namespace {

const DiskHook& hook() {
    return seams().disk;
}

int hostAccess(const char* path, int mode) {
    return seams().access ? seams().access(path, mode) : ::access(path, mode);
}

// Masking keeps each part in its own byte: status 0x80 with 0 sectors gives 0x8000, status 0 with
// 1 sector gives 0x0001.
std::uint16_t result(int status, int sectors) {
    return static_cast<std::uint16_t>((status & 0xFF) << 8 | (sectors & 0xFF));
}

// 0 when the unit's medium can be read, else its status.
int readableStatus(int unit, struct stat& st) {
    const char* root = dos::driveRoot(unit);
    if (!root)
        return DISK_NOT_READY;
    if (::stat(root, &st) != 0 || !S_ISDIR(st.st_mode) || hostAccess(root, R_OK | X_OK) != 0)
        return DISK_NOT_READY;
    return DISK_OK;
}

// st must come from a successful readableStatus for the same unit, which also establishes that
// root is not null.
bool writable(int unit, const struct stat& st) {
    const char* root = dos::driveRoot(unit);
    // access() alone lets a privileged user through a directory without write
    // permission; the permission bits are the write-protect tab here.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || hostAccess(root, W_OK) != 0)
        return false;
    struct statvfs vfs {};
    return ::statvfs(root, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) == 0;
}

} // namespace

std::uint16_t biosDisk(const DiskRequest& request) {
    // The hook comes before validation, so it receives malformed requests as well.
    if (hook())
        return hook()(request);
    if (request.unit < 0 || request.unit > 1)
        return result(DISK_BAD_COMMAND, 0);
    switch (request.service) {
    case DISK_RESET:
    case DISK_STATUS:
        return result(DISK_OK, 0);
    case DISK_READ:
    case DISK_WRITE:
    case DISK_VERIFY:
        break;
    default:
        return result(DISK_BAD_COMMAND, 0);
    }
    // The result's low byte holds at most 255; a count of 256 would read back as 0. Verify moves
    // no data and needs no buffer.
    if (request.count < 1 || request.count > 255 || request.sector < 1 ||
        (request.service != DISK_VERIFY && request.buffer == nullptr))
        return result(DISK_BAD_COMMAND, 0);
    struct stat st {};
    if (int s = readableStatus(request.unit, st); s != DISK_OK)
        return result(s, 0);
    if (request.service == DISK_WRITE && !writable(request.unit, st))
        return result(DISK_WRITE_PROTECTED, 0);
    if (request.service == DISK_READ)
        std::memset(request.buffer, 0, static_cast<std::size_t>(request.count) * SECTOR_SIZE);
    return result(DISK_OK, request.count);
}

bool probeFloppySector(int service, int unit, void* buffer) {
    DiskRequest request;
    request.service = service;
    request.unit = unit;
    request.head = 0;
    request.track = 1;
    request.sector = 1;
    request.count = 1;
    request.buffer = buffer;
    // The tries follow one another without a delay, and the first success ends them.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (diskStatus(biosDisk(request)) == DISK_OK)
            return true;
    return false;
}

} // namespace bios
