#pragma once
// The BIOS printer service for printers 0 (LPT1) and 1 (LPT2): the status of a
// printer and printing one character, each answering the printer's status byte.
//
// Printer 0 writes to the host path QL470_LPT1 (default /dev/lp0), printer 1 to
// QL470_LPT2 (default /dev/lp1); the path is opened for appending and never
// created. A printer that opens answers 0x90 (not busy, selected); a parallel
// port device answers the status its port reports. A printer that cannot be
// opened answers 0x08 (I/O error) with 0x01 (time-out); one that is there but
// takes nothing (a pipe nobody reads) answers 0x01 after a wait of at most
// dos::PRINTER_WAIT_MS; a failed write 0x08 (a pipe whose reader has gone), or
// 0x01 when the device timed out.
//
// The bytes of one job go to the device opened for it: the status asked before
// printing starts a job, endPrintJob ends it (a failure ends it too), so that
// a spooler or a pipe's reader gets the job whole, whatever bytes it holds.

#include <cstdint>
#include <memory>

namespace bios {

inline constexpr std::uint8_t PRINTER_TIMEOUT = 0x01;
inline constexpr std::uint8_t PRINTER_IO_ERROR = 0x08;
inline constexpr std::uint8_t PRINTER_SELECTED = 0x10;
inline constexpr std::uint8_t PRINTER_PAPER_OUT = 0x20;
inline constexpr std::uint8_t PRINTER_ACKNOWLEDGE = 0x40;
inline constexpr std::uint8_t PRINTER_NOT_BUSY = 0x80;
inline constexpr std::uint8_t PRINTER_READY = PRINTER_NOT_BUSY | PRINTER_SELECTED; // 0x90

// The status byte of printer 0 or 1 (any other number: 0x08 | 0x01, nothing there).
std::uint8_t printerStatus(int printer);
// Prints character c on printer 0 or 1 and returns the status after it.
std::uint8_t printCharacter(int printer, std::uint8_t c);
// Ends the job on printer 0 or 1: the device is let go, and a spooler or a pipe
// reader may start printing what it got.
void endPrintJob(int printer);

// What stands behind a printer number; tests replace the host device.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    virtual std::uint8_t status() = 0;
    virtual std::uint8_t print(std::uint8_t c) = 0;
    virtual void endJob() {}
};

} // namespace bios
