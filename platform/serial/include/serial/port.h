#pragma once
// The port object shared by the device and in-memory back-ends: receive ring buffer,
// transmit queue and latched indications, guarded by one mutex. A back-end supplies
// how to wait for a change and what to do when bytes are queued for sending.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace serial {

// Line indications, latched by a port as they take effect; a test's in-memory
// port can inject them.
enum LineError : unsigned {
    LINE_OVERRUN = 1,
    LINE_PARITY = 2,
    LINE_FRAMING = 4,
    LINE_BREAK = 8,
    LINE_OVERFLOW = 16, // a received byte was lost: the ring buffer was full
};

} // namespace serial

struct SerialSettings {
    int portNumber = 0;
    int receiveBufferSize = 4200;
    int transmitBufferSize = 1000;
    std::int32_t baud = 9600;
    int parity = 0; // 0 none, 1 odd, 2 even
};

class SerialPort {
public:
    explicit SerialPort(const SerialSettings& settings);
    virtual ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    const SerialSettings& settings() const { return settings_; }
    int transferCount = 0; // bytes moved by the last block read or write

    // Operations behind the serial* functions.
    int clearOutput();
    int drainInput();
    virtual int writeBytes(const std::uint8_t* data, int count, bool wait,
                           std::int32_t timeoutMs, bool allOrNothing);
    int readLine(char* buffer, int size, int terminator, std::int32_t timeoutMs);
    int readBlock(std::uint8_t* buffer, int count, std::int32_t timeoutMs);
    virtual int peek();
    bool overrun();
    bool parity();
    bool framing();
    bool breakSeen();
    bool overflow();
    int wakeFd() const { return wakeFd_; }
    void wakeAcknowledge();
    // Forgets the latched line errors and the overflow flag.
    void clearIndications();

    // 0 when the device may be closed.
    virtual int closeDevice() { return 0; }

    // The check that every timed wait of every port asks (serialSetAbortCheck).
    static void setAbortCheck(std::function<bool()> check);

protected:
    // With mu_ held: wait until something may have changed or deadlineMs passed.
    virtual void waitForChange(std::unique_lock<std::mutex>& lock, std::int64_t deadlineMs) = 0;
    // With mu_ held: bring in what has arrived by now (in-memory peer).
    virtual void pollArrivals() {}
    // With mu_ held: bytes were queued in txQueue_.
    virtual void transmitQueued() = 0;
    // With mu_ held: the device's own buffers are to be discarded.
    virtual int deviceFlushOutput() { return 0; }
    virtual int deviceDrainInput() { return 0; }
    // With mu_ held: room was made in the ring buffer.
    virtual void receiveRoomMade() {}

    // With mu_ held: append received bytes; those that do not fit are lost and latch
    // the overflow flag. Wakes a waiting reader only once what it waits for is there.
    void receiveLocked(const std::uint8_t* data, std::size_t n);
    void latchLocked(unsigned flags) { flags_ |= flags; }
    // With mu_ held: the ring count a waiting block read needs before it is woken;
    // SIZE_MAX when no such read waits (nobody, or a line read that waits for its end).
    std::size_t wantedCountLocked() const { return wantByte_ < 0 ? wantCount_ : SIZE_MAX; }
    // With mu_ held: a read waits (for a count or for its line end).
    bool readerWaitingLocked() const { return wantByte_ >= 0 || wantCount_ != SIZE_MAX; }
    void signalWake();

    SerialSettings settings_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::uint8_t> ring_;
    std::size_t ringHead_ = 0;
    std::size_t ringCount_ = 0;
    std::deque<std::uint8_t> txQueue_;
    unsigned flags_ = 0;

private:
    struct RoomGuard { // tells the back-end on scope exit that bytes may have been taken
        SerialPort* port;
        ~RoomGuard();
    };
    std::uint8_t ringAt(std::size_t i) const { return ring_[(ringHead_ + i) % ring_.size()]; }
    std::uint8_t ringPop();
    bool flag(unsigned f);
    // With mu_ held: what the waiting reader needs before it is worth waking.
    void wantLocked(std::size_t count, int byte) {
        wantCount_ = count;
        wantByte_ = byte;
    }
    void wantNothingLocked() { wantLocked(SIZE_MAX, -1); }
    // With mu_ held: bytes were taken from the ring.
    void takenLocked();
    // With mu_ held: raise or lower the wake descriptor to match the ring.
    void updateWakeLocked();
    bool wakeWanted() const { return lineEnds_ > 0 || ringCount_ * 2 >= ring_.size(); }

    int wakeFd_ = -1;
    bool wakeRaised_ = false;          // mu_
    std::size_t lineEnds_ = 0;         // CR and LF bytes in the ring; mu_
    std::size_t wantCount_ = SIZE_MAX; // wake the reader at this many bytes; mu_
    int wantByte_ = -1;                // or when this byte arrives; mu_
};

namespace serial {

// Creates the port object for an open; on failure returns nullptr and sets result
// to a non-zero SERIAL_* code.
using PortFactory =
    std::function<std::unique_ptr<SerialPort>(const SerialSettings& settings, int& result)>;
// Replace how ports are made (tests); an empty factory restores the device ports.
void setPortFactory(PortFactory factory);
// The device path of port 0 (QL470_COM1, default /dev/ttyS0) or 1 (QL470_COM2,
// default /dev/ttyS1).
std::string devicePath(int portNumber);
// Close every open port (program end, tests).
void closeAllPorts();

} // namespace serial
