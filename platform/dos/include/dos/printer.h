#pragma once
// The printer devices. "LPT1" and "LPT2" opened as files (file.h, stream.h)
// write to the host paths QL470_LPT1 (default /dev/lp0) and QL470_LPT2
// (default /dev/lp1). The path is never created: a missing printer fails to open.
//
// A printer never holds the program up for long: opening it and handing it
// bytes wait at most PRINTER_WAIT_MS for it to take them (a pipe that nobody
// reads yet, or stopped reading; a printer off line), then fail with
// ETIMEDOUT. A pipe whose reader has gone fails with EPIPE.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dos {

// 1 for "LPT1", 2 for "LPT2" (any case, an optional trailing ':'), else 0.
int printerNumber(std::string_view dosPath);
// Host path of printer 1 or 2.
std::string printerPath(int printer);

inline constexpr std::int64_t PRINTER_WAIT_MS = 2000;

// Opens the host path of printer 1 or 2 for appending, without blocking: the host
// descriptor, or -1 with errno (ETIMEDOUT when it did not open within the wait).
int openPrinterDevice(int printer);
// Writes all of data to a descriptor from openPrinterDevice, waiting at most
// PRINTER_WAIT_MS each time the printer takes nothing. 0, or -1 with errno.
int writePrinterDevice(int fd, const void* data, std::size_t count);

// A check that every printer wait asks at least every 50 ms while it is set:
// when it answers true the wait ends as at its time-out (a program that must
// end does not wait for a printer). An empty function removes it.
void setPrinterAbortCheck(std::function<bool()> check);

} // namespace dos
