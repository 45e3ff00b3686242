#pragma once
// A printer for tests: answers a chosen status, or a chosen status at the n-th
// character printed (counting from 1), keeps every character it was given and
// where each job ended.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bios/printer.h"
#include "bios/seams.h"

namespace bios {

class FakePrinter : public PrinterDevice {
public:
    explicit FakePrinter(std::uint8_t readyStatus = PRINTER_READY) : ready(readyStatus) {}
    std::uint8_t status() override {
        ++statusQueries;
        return ready;
    }
    std::uint8_t print(std::uint8_t c) override {
        printed.push_back(static_cast<char>(c));
        auto it = statusAt.find(printed.size());
        return it != statusAt.end() ? it->second : ready;
    }
    void endJob() override { jobEnds.push_back(printed.size()); }

    std::uint8_t ready;
    std::map<std::size_t, std::uint8_t> statusAt; // character number -> status after it
    std::string printed;
    std::vector<std::size_t> jobEnds; // characters printed when each job ended
    int statusQueries = 0;
};

// Puts a FakePrinter behind a printer number for a scope.
class ScopedPrinter {
public:
    ScopedPrinter(int printer, PrinterDevice& device) : printer_(printer) {
        seams().printers[printer_] = &device;
    }
    ~ScopedPrinter() { seams().printers[printer_] = nullptr; }
    ScopedPrinter(const ScopedPrinter&) = delete;
    ScopedPrinter& operator=(const ScopedPrinter&) = delete;

private:
    int printer_;
};

} // namespace bios
