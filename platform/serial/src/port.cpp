#include "serial/port.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/clock.h"
#include "serial/serial_codes.h"

namespace {

// The check every timed wait of every port asks; set and read without a lock.
std::function<bool()>& abortCheck() {
    static std::function<bool()> check;
    return check;
}

constexpr std::int64_t kAbortCheckMs = 200;

// Waits (mu_ held) until pred() or the deadline; false on time-out, or when the
// abort check says so.
template <class Pred, class Wait, class Poll>
bool waitFor(std::int64_t deadline, Pred pred, Wait wait, Poll poll) {
    for (;;) {
        poll();
        if (pred())
            return true;
        std::int64_t now = pc::runtimeClock().nowMs();
        if (now >= deadline)
            return false;
        if (const std::function<bool()>& check = abortCheck()) {
            if (check())
                return false;
            wait(std::min(deadline, now + kAbortCheckMs));
        } else {
            wait(deadline);
        }
    }
}

std::int64_t deadlineAfter(std::int32_t timeoutMs) {
    return pc::runtimeClock().nowMs() + std::max<std::int32_t>(0, timeoutMs);
}

} // namespace

void SerialPort::setAbortCheck(std::function<bool()> check) {
    abortCheck() = std::move(check);
}

SerialPort::SerialPort(const SerialSettings& settings)
    : settings_(settings), ring_(static_cast<std::size_t>(std::max(1, settings.receiveBufferSize))),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SerialPort::~SerialPort() {
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void SerialPort::signalWake() {
    if (wakeFd_ < 0)
        return;
    std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void SerialPort::wakeAcknowledge() {
    std::unique_lock lock(mu_);
    // The descriptor is raised only through updateWakeLocked, so it already stands
    // as the ring asks unless something changed since: no read when it is down,
    // no read and write when what waits keeps it raised.
    updateWakeLocked();
}

void SerialPort::updateWakeLocked() {
    bool want = wakeWanted();
    if (want == wakeRaised_ || wakeFd_ < 0)
        return;
    if (want) {
        signalWake();
    } else {
        std::uint64_t value = 0;
        while (::read(wakeFd_, &value, sizeof value) < 0 && errno == EINTR) {
        }
    }
    wakeRaised_ = want;
}

void SerialPort::receiveLocked(const std::uint8_t* data, std::size_t n) {
    if (n == 0)
        return;
    bool wanted = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (ringCount_ == ring_.size()) {
            flags_ |= serial::LINE_OVERFLOW; // the byte is lost
            continue;
        }
        std::uint8_t c = data[i];
        ring_[(ringHead_ + ringCount_) % ring_.size()] = c;
        ++ringCount_;
        if (c == '\r' || c == '\n')
            ++lineEnds_;
        if (c == wantByte_)
            wanted = true;
    }
    // A reader is woken for what it waits for, not for every byte; a full ring
    // wakes it too, since only it can make room.
    if (wanted || ringCount_ >= wantCount_ || ringCount_ == ring_.size())
        cv_.notify_all();
    updateWakeLocked();
}

void SerialPort::takenLocked() {
    updateWakeLocked();
    if (ringCount_ < ring_.size())
        receiveRoomMade();
}

SerialPort::RoomGuard::~RoomGuard() {
    port->wantNothingLocked();
    port->takenLocked();
}

std::uint8_t SerialPort::ringPop() {
    std::uint8_t c = ring_[ringHead_];
    ringHead_ = (ringHead_ + 1) % ring_.size();
    --ringCount_;
    if (c == '\r' || c == '\n')
        --lineEnds_;
    return c;
}

int SerialPort::clearOutput() {
    std::unique_lock lock(mu_);
    txQueue_.clear();
    cv_.notify_all();
    return deviceFlushOutput();
}

int SerialPort::drainInput() {
    std::unique_lock lock(mu_);
    pollArrivals();
    ringHead_ = 0;
    ringCount_ = 0;
    lineEnds_ = 0;
    int rc = deviceDrainInput(); // discards what the device still holds, untouched by the ring
    takenLocked();
    return rc;
}

int SerialPort::writeBytes(const std::uint8_t* data, int count, bool wait, std::int32_t timeoutMs,
                           bool allOrNothing) {
    std::unique_lock lock(mu_);
    const std::size_t capacity =
        static_cast<std::size_t>(std::max(1, settings_.transmitBufferSize));
    if (!wait) {
        std::size_t room = capacity - std::min(capacity, txQueue_.size());
        if (allOrNothing && room < static_cast<std::size_t>(count))
            return SERIAL_BUFFER_FULL;
        int n = std::min<int>(count, static_cast<int>(room));
        txQueue_.insert(txQueue_.end(), data, data + n);
        transferCount = n;
        if (n > 0)
            transmitQueued();
        return n == count ? SERIAL_OK : SERIAL_BUFFER_FULL;
    }
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    int queued = 0;
    for (;;) {
        std::size_t room = capacity - std::min(capacity, txQueue_.size());
        int n = std::min<int>(count - queued, static_cast<int>(room));
        if (n > 0) {
            txQueue_.insert(txQueue_.end(), data + queued, data + queued + n);
            queued += n;
            transmitQueued();
        }
        if (queued == count)
            break;
        bool room_ = waitFor(
            deadline, [&] { return txQueue_.size() < capacity; },
            [&](std::int64_t d) { waitForChange(lock, d); }, [&] { pollArrivals(); });
        if (!room_) {
            transferCount = queued;
            return SERIAL_TIMEOUT;
        }
    }
    transferCount = queued;
    return SERIAL_OK;
}

int SerialPort::readLine(char* buffer, int size, int terminator, std::int32_t timeoutMs) {
    if (!buffer || size < 2 || terminator < SERIAL_TERM_CRLF || terminator > 255 ||
        terminator == SERIAL_TERM_NONE)
        return SERIAL_BAD_ARGUMENT;
    std::unique_lock lock(mu_);
    RoomGuard guard{this};
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    auto wait = [&](std::int64_t d) { waitForChange(lock, d); };
    auto poll = [&] { pollArrivals(); };
    // Woken for the byte that ends the line, or for enough bytes to fill it.
    const int endByte = terminator == SERIAL_TERM_CRLF ? '\n' : terminator;
    int n = 0;
    for (;;) {
        wantLocked(static_cast<std::size_t>(size - n), endByte);
        if (!waitFor(
                deadline, [&] { return ringCount_ > 0; }, wait, poll)) {
            buffer[n] = '\0';
            return SERIAL_TIMEOUT;
        }
        std::uint8_t c = ringAt(0);
        if (terminator == SERIAL_TERM_CRLF && c == '\r') {
            // The pair ends the line only when LF follows; wait to see the next byte.
            wantLocked(2, -1);
            if (!waitFor(
                    deadline, [&] { return ringCount_ > 1; }, wait, poll)) {
                if (n < size - 1) { // a lone CR at the time-out is part of what arrived
                    ringPop();
                    buffer[n++] = '\r';
                }
                buffer[n] = '\0';
                return SERIAL_TIMEOUT;
            }
            if (ringAt(1) == '\n') {
                ringPop();
                ringPop();
                buffer[n] = '\0';
                return SERIAL_OK;
            }
        } else if (terminator >= 0 && c == terminator) {
            ringPop();
            buffer[n] = '\0';
            return SERIAL_OK;
        }
        if (n == size - 1) {
            buffer[n] = '\0';
            return SERIAL_LINE_FULL; // c stays in the ring
        }
        buffer[n++] = static_cast<char>(ringPop());
    }
}

int SerialPort::readBlock(std::uint8_t* buffer, int count, std::int32_t timeoutMs) {
    std::unique_lock lock(mu_);
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    int moved = 0;
    int result = SERIAL_OK;
    for (;;) {
        bool took = false;
        while (moved < count && ringCount_ > 0) {
            buffer[moved++] = ringPop();
            took = true;
        }
        if (took)
            takenLocked();
        if (moved == count)
            break;
        // Woken once the rest is there, or half a ring of it, which leaves the other
        // half to fill meanwhile.
        std::size_t rest = static_cast<std::size_t>(count - moved);
        wantLocked(std::max<std::size_t>(1, std::min(rest, ring_.size() / 2)), -1);
        if (!waitFor(
                deadline, [&] { return ringCount_ > 0; },
                [&](std::int64_t d) { waitForChange(lock, d); }, [&] { pollArrivals(); })) {
            result = SERIAL_TIMEOUT;
            break;
        }
    }
    wantNothingLocked();
    transferCount = moved;
    return result;
}

int SerialPort::peek() {
    std::unique_lock lock(mu_);
    pollArrivals();
    return ringCount_ > 0 ? ringAt(0) : SERIAL_TIMEOUT;
}

bool SerialPort::flag(unsigned f) {
    std::unique_lock lock(mu_);
    pollArrivals();
    return (flags_ & f) != 0;
}

bool SerialPort::overrun() {
    return flag(serial::LINE_OVERRUN);
}
bool SerialPort::parity() {
    return flag(serial::LINE_PARITY);
}
bool SerialPort::framing() {
    return flag(serial::LINE_FRAMING);
}
bool SerialPort::breakSeen() {
    return flag(serial::LINE_BREAK);
}
bool SerialPort::overflow() {
    return flag(serial::LINE_OVERFLOW);
}

void SerialPort::clearIndications() {
    std::unique_lock lock(mu_);
    pollArrivals(); // what has arrived by now is what the caller saw
    flags_ &= ~(serial::LINE_OVERRUN | serial::LINE_PARITY | serial::LINE_FRAMING |
                serial::LINE_BREAK | serial::LINE_OVERFLOW);
}
