#include "bios/printer.h"

#include "pc/clock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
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

// A printer at a host path: a file, a USB printer or a parallel port device.
class HostPrinter : public PrinterDevice {
public:
    explicit HostPrinter(int number) : number_(number) {}
    ~HostPrinter() override { closeDevice(); }

    std::uint8_t status() override {
        if (!inJob_) {
            closeDevice(); // a new job: the settings may name another device by now
        }
        if (!openDevice()) {
            return NOT_THERE;
        }
        return portStatus();
    }

    std::uint8_t print(std::uint8_t c) override {
        if (!openDevice()) {
            return NOT_THERE;
        }
        ssize_t n;
        do {
            n = ::write(fd_, &c, 1);
        } while (n < 0 && errno == EINTR);
        if (n != 1) {
            std::uint8_t s = (n < 0 && (errno == EAGAIN || errno == ETIMEDOUT)) ? PRINTER_TIMEOUT
                                                                                : PRINTER_IO_ERROR;
            closeDevice();
            return s;
        }
        inJob_ = true;
        std::uint8_t s = portStatus();
        if (c == 0x0C) {
            closeDevice(); // the job is complete: a spooler or device may start it
        }
        return s;
    }

private:
    bool openDevice() {
        if (fd_ >= 0) {
            return true;
        }
        // The printer's path comes from the user's settings; it is opened, never created.
        std::string path = dos::printerPath(number_ + 1);
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            return false;
        }
        struct stat st {};
        isPort_ = ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode);
        return true;
    }

    void closeDevice() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        inJob_ = false;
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
    bool inJob_ = false; // characters went out since the device was opened
};

HostPrinter hostPrinters[2] = {HostPrinter(0), HostPrinter(1)};
PrinterDevice* testDevices[2] = {nullptr, nullptr};

PrinterDevice* deviceFor(int printer) {
    if (printer < 0 || printer > 1) {
        return nullptr;
    }
    return testDevices[printer] != nullptr ? testDevices[printer] : &hostPrinters[printer];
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

void setPrinterDeviceForTests(int printer, PrinterDevice* device) {
    if (printer >= 0 && printer <= 1) {
        testDevices[printer] = device;
    }
}

} // namespace bios
