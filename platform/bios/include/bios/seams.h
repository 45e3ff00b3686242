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

struct Seams {
    // Every disk request.
    DiskHook disk;
    // What stands behind printer 0 and 1 in place of the host device; the
    // test keeps the device alive meanwhile.
    PrinterDevice* printers[2] = {nullptr, nullptr};
};

// The seams in force; tests set and clear their members.
Seams& seams();

} // namespace bios
