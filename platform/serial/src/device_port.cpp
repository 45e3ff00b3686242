#include "device_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "pc/clock.h"
#include "serial/seams.h"
#include "serial/serial_codes.h"
#include "serial/termios_speed.h"

namespace serial {

speed_t termiosSpeed(std::int32_t baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    default:
        return B0;
    }
}

namespace {

// Rates the port cannot be set to run at the highest one.
speed_t speedOf(std::int32_t baud) {
    speed_t speed = termiosSpeed(baud);
    return speed == B0 ? B19200 : speed;
}

// How long received bytes gather in the driver between two reads. Short against
// any reply's time-out; at 19200 baud about 10 bytes.
constexpr std::chrono::milliseconds kReadSlice{5};
// The longest such wait while a block read still misses many bytes: the driver
// holds far more than arrives meanwhile at any rate.
constexpr std::chrono::milliseconds kLongSlice{50};
// The wait while no read waits at all: what the meter sends on its own (reading
// lines) is only looked at once its line end is there, so a few milliseconds
// more cost nothing and save most of the wake-ups of a line. It lasts as long
// as a usual reading line with its meter time takes at the port's rate, so
// that such a line comes in one read rather than split over two.
constexpr std::chrono::milliseconds kUnaskedSliceMin{20};
constexpr std::chrono::milliseconds kUnaskedSliceMax{50};
constexpr std::int64_t kUsualLineBytes = 32;

class DevicePort final : public SerialPort {
public:
    DevicePort(const SerialSettings& s, int fd) : SerialPort(s), fd_(fd) {
        kickFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        serial_icounter_struct ic{};
        if (ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
            icountOk_ = true;
            base_ = ic;
        }
        if (kickFd_ >= 0)
            io_ = std::thread([this] { run(); });
    }

    ~DevicePort() override {
        stop_ = true;
        if (io_.joinable()) {
            kick();
            io_.join();
        }
        ioctl(fd_, TIOCNXCL); // the exclusive flag would outlive us while others hold the tty
        flock(fd_, LOCK_UN);
        ::close(fd_);
        if (kickFd_ >= 0)
            ::close(kickFd_);
    }

    bool ok() const { return kickFd_ >= 0; }

    // A device that hung up (the adapter pulled, the peer gone) sends nothing again:
    // once what it sent before is read, a look for more fails instead of finding none.
    int peek() override {
        int c = SerialPort::peek();
        if (c == SERIAL_TIMEOUT) {
            std::lock_guard lock(mu_);
            if (hungUp_ && ringCount_ == 0)
                return SERIAL_IO_ERROR;
        }
        return c;
    }

protected:
    void waitForChange(std::unique_lock<std::mutex>& lock, std::int64_t deadlineMs) override {
        pc::Clock& clock = pc::runtimeClock();
        std::int64_t left = deadlineMs - clock.nowMs();
        if (left <= 0)
            return;
        if (cv_.wait_for(lock, std::chrono::milliseconds(left)) == std::cv_status::timeout &&
            clock.isVirtual()) {
            clock.sleepUntil(deadlineMs); // virtual time does not move by itself
        }
    }

    void receiveRoomMade() override {
        if (readPaused_) {
            readPaused_ = false;
            kick();
        }
    }

    void transmitQueued() override {
        writeSome();
        if (!txQueue_.empty())
            kick();
    }

    int deviceFlushOutput() override {
        return tcflush(fd_, TCOFLUSH) == 0 || hungUp_ ? 0 : SERIAL_IO_ERROR;
    }

    int deviceDrainInput() override {
        std::uint8_t block[64];
        for (;;) {
            ssize_t n = ::read(fd_, block, sizeof block);
            if (n > 0) {
                decode(block, static_cast<std::size_t>(n), true);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || errno == EAGAIN || errno == EIO)
                return SERIAL_OK; // EIO: the other side of a pseudo-terminal is gone
            return SERIAL_IO_ERROR;
        }
    }

private:
    void kick() {
        std::uint64_t one = 1;
        while (::write(kickFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    // With mu_ held: write what the device takes now.
    void writeSome() {
        while (!txQueue_.empty() && !hungUp_) {
            std::uint8_t chunk[1024];
            std::size_t n = std::min(txQueue_.size(), sizeof chunk);
            std::copy_n(txQueue_.begin(), n, chunk);
            ssize_t w = ::write(fd_, chunk, n);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN)
                    hungUp_ = true;
                return;
            }
            txQueue_.erase(txQueue_.begin(), txQueue_.begin() + w);
            cv_.notify_all();
        }
    }

    // With mu_ held: undo the PARMRK marking. 0xFF 0xFF is a data byte 0xFF;
    // 0xFF 0x00 0x00 a break; 0xFF 0x00 c a parity or framing error on c.
    void decode(const std::uint8_t* in, std::size_t n, bool discard) {
        std::uint8_t out[4096 + 2];
        std::size_t o = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t c = in[i];
            switch (mark_) {
            case 0:
                if (c == 0xFF)
                    mark_ = 1;
                else
                    out[o++] = c;
                break;
            case 1:
                if (c == 0x00) {
                    mark_ = 2;
                } else {
                    out[o++] = 0xFF;
                    mark_ = 0;
                    if (c != 0xFF)
                        out[o++] = c;
                }
                break;
            default:
                mark_ = 0;
                if (c == 0x00) {
                    if (!icountOk_)
                        latchLocked(serial::LINE_BREAK);
                } else {
                    if (!icountOk_)
                        latchLocked(settings_.parity != SERIAL_PARITY_NONE ? serial::LINE_PARITY
                                                                           : serial::LINE_FRAMING);
                    out[o++] = c;
                }
                break;
            }
            if (o >= 4096) {
                if (!discard)
                    receiveLocked(out, o);
                o = 0;
            }
        }
        if (o > 0 && !discard)
            receiveLocked(out, o);
    }

    void checkCounters() {
        if (!icountOk_)
            return;
        serial_icounter_struct ic{};
        if (ioctl(fd_, TIOCGICOUNT, &ic) != 0)
            return;
        unsigned f = 0;
        if (ic.overrun > base_.overrun)
            f |= serial::LINE_OVERRUN;
        if (ic.parity > base_.parity)
            f |= serial::LINE_PARITY;
        if (ic.frame > base_.frame)
            f |= serial::LINE_FRAMING;
        if (ic.brk > base_.brk)
            f |= serial::LINE_BREAK;
        if (ic.buf_overrun > base_.buf_overrun)
            f |= serial::LINE_OVERFLOW;
        if (f) {
            std::lock_guard lock(mu_);
            latchLocked(f);
        }
    }

    // With mu_ held: how long to leave arriving bytes with the driver. A reader that
    // waits for a count cannot have it before those bytes had time to come.
    std::chrono::milliseconds sliceLocked() const {
        if (!readerWaitingLocked())
            return std::clamp(std::chrono::milliseconds(kUsualLineBytes * 10000 /
                                                        std::max<std::int32_t>(1, settings_.baud)),
                              kUnaskedSliceMin, kUnaskedSliceMax);
        std::size_t want = wantedCountLocked();
        if (want == SIZE_MAX || want <= ringCount_)
            return kReadSlice;
        std::int64_t ms = static_cast<std::int64_t>(want - ringCount_) * 10000 /
                          std::max<std::int32_t>(1, settings_.baud); // 10 bits a byte at least
        return std::clamp(std::chrono::milliseconds(ms), kReadSlice, kLongSlice);
    }

    void run() {
        using steady = std::chrono::steady_clock;
        steady::time_point quietUntil{};
        for (;;) {
            bool wantOut;
            bool wantIn;
            bool hung;
            {
                std::lock_guard lock(mu_);
                wantOut = !txQueue_.empty();
                // A full ring leaves new bytes in the driver's buffer, as a slow reader of
                // a UART would; the driver counts what it has to drop.
                wantIn = ringCount_ < ring_.size();
                readPaused_ = !wantIn;
                hung = hungUp_;
            }
            // What arrives is left with the driver for one slice and then taken at
            // once: a few reads per reply instead of one per byte.
            int timeoutMs = -1;
            bool quiet = false;
            if (wantIn && !hung) {
                auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(quietUntil - steady::now());
                if (left.count() > 0) {
                    wantIn = false;
                    quiet = true;
                    timeoutMs = static_cast<int>(left.count());
                }
            }
            short events = static_cast<short>((wantIn ? POLLIN : 0) | (wantOut ? POLLOUT : 0));
            pollfd fds[2] = {{kickFd_, POLLIN, 0}, {hung || events == 0 ? -1 : fd_, events, 0}};
            int ready = ::poll(fds, 2, timeoutMs);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The slice is over: read what gathered without asking poll first.
            bool sliceOver = quiet && ready == 0;
            if (!sliceOver && (fds[1].revents & POLLIN) &&
                !(fds[1].revents & (POLLHUP | POLLERR))) {
                // Bytes are coming: let more gather with the driver for a slice, then
                // take them all at once (a hang-up is looked at at once).
                std::lock_guard lock(mu_);
                quietUntil = steady::now() + sliceLocked();
                fds[1].revents &= static_cast<short>(~POLLIN);
            }
            if (fds[0].revents & POLLIN) {
                std::uint64_t v;
                while (::read(kickFd_, &v, sizeof v) < 0 && errno == EINTR) {
                }
            }
            if (stop_)
                return;
            if (sliceOver || (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                std::uint8_t buf[4096];
                std::lock_guard lock(mu_);
                // Decoding never makes more bytes than it reads, so this always fits.
                std::size_t room = std::min(sizeof buf, ring_.size() - ringCount_);
                ssize_t n = room == 0 ? -1 : ::read(fd_, buf, room);
                if (room == 0)
                    errno = EAGAIN;
                if (n > 0) {
                    decode(buf, static_cast<std::size_t>(n), false);
                } else if (sliceOver && (n == 0 || errno == EAGAIN)) {
                    // nothing gathered (a terminal without data reads 0): wait in poll
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    hungUp_ = true; // nothing more will come; stop watching the device
                    cv_.notify_all();
                }
            }
            if (fds[1].revents & POLLOUT) {
                std::lock_guard lock(mu_);
                writeSome();
            }
            checkCounters();
        }
    }

    int fd_;
    int kickFd_ = -1;
    std::thread io_;
    std::atomic<bool> stop_{false};
    bool hungUp_ = false;     // guarded by mu_
    bool readPaused_ = false; // the ring was full when the thread last looked; mu_
    int mark_ = 0;            // PARMRK decoder state, guarded by mu_
    bool icountOk_ = false;
    serial_icounter_struct base_{};
};

} // namespace

std::unique_ptr<SerialPort> openDevicePort(const SerialSettings& s, const std::string& path,
                                           int& result) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result = errno == EBUSY ? SERIAL_BUSY : SERIAL_OPEN_FAILED;
        return nullptr;
    }
    auto fail = [&](int code) -> std::unique_ptr<SerialPort> {
        ::close(fd);
        result = code;
        return nullptr;
    };
    if (!isatty(fd))
        return fail(SERIAL_OPEN_FAILED);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(SERIAL_BUSY);
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return fail(SERIAL_OPEN_FAILED);
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
    if (s.parity != SERIAL_PARITY_NONE)
        t.c_cflag |= PARENB | (s.parity == SERIAL_PARITY_ODD ? PARODD : 0);
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | IXON | IXOFF | IXANY |
                                        INLCR | IGNCR | ICRNL | INPCK);
    t.c_iflag |= PARMRK | (s.parity != SERIAL_PARITY_NONE ? INPCK : 0);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speedOf(s.baud));
    cfsetospeed(&t, speedOf(s.baud));
    if (const TermiosHook& hook = seams().termios)
        hook(t);
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        return fail(SERIAL_OPEN_FAILED);
    ioctl(fd, TIOCEXCL);
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines); // a pseudo-terminal has no modem lines: not an error
    tcflush(fd, TCIOFLUSH);
    auto port = std::make_unique<DevicePort>(s, fd);
    if (!port->ok()) {
        result = SERIAL_OPEN_FAILED;
        return nullptr; // the destructor closed fd
    }
    result = SERIAL_OK;
    return port;
}

} // namespace serial
