#include "bios/printer.h"
#include "bios/seams.h"

#include "pc/clock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/lp.h>
#endif

#include "dos/printer.h"

namespace bios {

namespace {

constexpr std::uint8_t NOT_THERE = PRINTER_IO_ERROR | PRINTER_TIMEOUT;

// A printer at a host path: a file, a pipe to a print filter, a USB printer or a
// parallel port device. A job runs from the status asked before it to its end:
// the device stays open meanwhile, so every byte of the job, a form feed in the
// data too, reaches a spooler or a pipe's reader as one job.
class HostPrinter : public PrinterDevice {
public:
    explicit HostPrinter(int number) : number_(number) {}
    ~HostPrinter() override { closeDevice(); }

    std::uint8_t status() override {
        closeDevice(); // a new job: the settings may name another device by now
        if (std::uint8_t failed = openDevice()) {
            return failed;
        }
        std::uint8_t s = portStatus();
        if (s != PRINTER_READY) {
            closeDevice(); // nothing will be printed
        }
        return s;
    }

    std::uint8_t print(std::uint8_t c) override {
        if (std::uint8_t failed = openDevice()) {
            return failed;
        }
        if (dos::writePrinterDevice(fd_, &c, 1) != 0) {
            std::uint8_t s =
                (errno == EAGAIN || errno == ETIMEDOUT) ? PRINTER_TIMEOUT : PRINTER_IO_ERROR;
            closeDevice();
            return s;
        }
        return portStatus();
    }

    void endJob() override { closeDevice(); }

private:
    // 0 when the device is open, else the status that says why it is not.
    std::uint8_t openDevice() {
        if (fd_ >= 0) {
            return 0;
        }
        // The printer's path comes from the user's settings; it is opened, never created.
        fd_ = dos::openPrinterDevice(number_ + 1);
        if (fd_ < 0) {
            return errno == ETIMEDOUT ? PRINTER_TIMEOUT : NOT_THERE;
        }
        struct stat st {};
        isPort_ = ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode);
        return 0;
    }

    void closeDevice() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    // A parallel port reports its status register; anything else that opened is ready.
    std::uint8_t portStatus() const {
#if defined(__linux__) && defined(LPGETSTATUS)
        if (isPort_) {
            int raw = 0;
            if (::ioctl(fd_, LPGETSTATUS, &raw) == 0) {
                // The register's busy and acknowledge lines are inverted against the status byte.
                return static_cast<std::uint8_t>((raw ^ 0x48) & 0xF8);
            }
        }
#endif
        return PRINTER_READY;
    }

    int number_;
    int fd_ = -1;
    bool isPort_ = false;
};

HostPrinter hostPrinters[2] = {HostPrinter(0), HostPrinter(1)};

PrinterDevice* deviceFor(int printer) {
    if (printer < 0 || printer > 1) {
        return nullptr;
    }
    PrinterDevice* test = seams().printers[printer];
    return test != nullptr ? test : &hostPrinters[printer];
}

} // namespace

std::uint8_t printerStatus(int printer) {
    PrinterDevice* d = deviceFor(printer);
    return d != nullptr ? d->status() : NOT_THERE;
}

std::uint8_t printCharacter(int printer, std::uint8_t c) {
    pc::beforeBlocking(); // a busy printer holds the program
    PrinterDevice* d = deviceFor(printer);
    return d != nullptr ? d->print(c) : NOT_THERE;
}

void endPrintJob(int printer) {
    if (PrinterDevice* d = deviceFor(printer)) {
        d->endJob();
    }
}

} // namespace bios
