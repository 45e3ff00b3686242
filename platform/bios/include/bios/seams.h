#pragma once
// What tests put in place of the machine's services, all in one place. An
// empty member is the real thing; the program itself never sets them.

#include <cstdint>
#include <functional>


namespace bios {

struct DiskRequest;  // bios/disk.h
class PrinterDevice; // bios/printer.h

// Answers a disk request in place of the service (it may log the request).
using DiskHook = std::function<std::uint16_t(const DiskRequest& request)>;
// Answers access(2) for a drive's directory: 0, or -1 with errno set.
using AccessHook = std::function<int(const char* path, int mode)>;

struct Seams {
    // Every disk request.
    DiskHook disk;
    // The host's permission checks behind the disk service, so that a test can
    // deny what a privileged user is never denied.
    AccessHook access;
    // What stands behind printer 0 and 1 in place of the host device; the
    // test keeps the device alive meanwhile.
    PrinterDevice* printers[2] = {nullptr, nullptr};
};

// The seams in force; tests set and clear their members.
Seams& seams();

} // namespace bios
