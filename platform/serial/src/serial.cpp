/*
 * Keeps the open ports in a small table that owns them, and offers free functions that check the
 * handle before passing the work to the port. Opening fills a slot through the installed factory
 * or, without one, the terminal device opener. Closing empties the slot and destroys the port, so
 * a raw handle is good only until then. The table's mutex covers opening, lookup by number and
 * closing; reads and writes through a handle rely on the port's own lock.
 */
#include "serial/serial.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "device_port.h"
#include "serial/port.h"

// ---- registry of open ports ----

namespace {

constexpr int kPorts = 2;

// The serial layer's program-wide values: the open ports and what opens them.
struct Registry {
    std::mutex mu;
    std::array<std::unique_ptr<SerialPort>, kPorts> ports;
    serial::PortFactory factory;
    // Members are destroyed in reverse order, the factory before the ports; resetting here ends
    // the ports while the factory still exists.
    ~Registry() {
        for (auto& p : ports)
            p.reset();
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

// Shared by the waits of both ports: while one lasts, the check is asked about every 200 ms, and
// true ends the wait as a time-out.
void serialSetAbortCheck(std::function<bool()> check) {
    SerialPort::setAbortCheck(std::move(check));
}

namespace serial {

// Affects later opens only; an empty factory brings back the terminal device.
void setPortFactory(PortFactory factory) {
    std::lock_guard lock(registry().mu);
    registry().factory = std::move(factory);
}

std::string devicePath(int portNumber) {
    const char* name = portNumber == 0 ? "QL470_COM1" : "QL470_COM2";
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, so port 1 then gets /dev/ttyS1.
    if (value && *value)
        return value;
    return portNumber == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

void closeAllPorts() {
    // Declared outside the locked block so that the ports are destroyed after the mutex is
    // released; a device port's destructor joins its thread.
    std::array<std::unique_ptr<SerialPort>, kPorts> doomed;
    {
        std::lock_guard lock(registry().mu);
        for (int i = 0; i < kPorts; ++i)
            doomed[i] = std::move(registry().ports[i]);
    }
}

} // namespace serial

int serialOpen(int portNumber, int mode, int receiveBufferSize, int transmitBufferSize,
               std::int32_t baud, int parity, int stopBits, int dataBits, int dtr, int rts) {
    (void)dtr; // DTR and RTS are always raised where the device has them
    (void)rts;
    if (portNumber < 0 || portNumber >= kPorts)
        return SERIAL_BAD_PORT;
    if (mode != 3 || receiveBufferSize < 1 || transmitBufferSize < 1 ||
        !serialBaudSupported(baud) || parity < SERIAL_PARITY_NONE || parity > SERIAL_PARITY_EVEN ||
        stopBits != 1 || dataBits != 8)
        return SERIAL_BAD_ARGUMENT;
    Registry& r = registry();
    // Held until the port is stored, so two opens cannot both find the slot empty. The factory
    // runs under it and must not call back into functions that lock the table.
    std::lock_guard lock(r.mu);
    if (r.ports[portNumber])
        return SERIAL_BUSY;
    SerialSettings s;
    s.portNumber = portNumber;
    s.receiveBufferSize = receiveBufferSize;
    s.transmitBufferSize = transmitBufferSize;
    s.baud = baud;
    s.parity = parity;
    int result = SERIAL_OPEN_FAILED;
    std::unique_ptr<SerialPort> port =
        r.factory ? r.factory(s, result)
                  : serial::openDevicePort(s, serial::devicePath(portNumber), result);
    // A factory that returns no port but reports SERIAL_OK still counts as a failed open.
    if (!port)
        return result != SERIAL_OK ? result : SERIAL_OPEN_FAILED;
    r.ports[portNumber] = std::move(port);
    return SERIAL_OK;
}

SerialPort* serialPortObject(int portNumber) {
    if (portNumber < 0 || portNumber >= kPorts)
        return nullptr;
    std::lock_guard lock(registry().mu);
    return registry().ports[portNumber].get();
}

int serialClose(SerialPort* port) {
    if (!port)
        return SERIAL_BAD_PORT;
    std::unique_ptr<SerialPort> doomed;
    {
        std::lock_guard lock(registry().mu);
        // The handle is compared by address and used only after a match; an unknown one gives
        // SERIAL_BAD_PORT.
        for (auto& p : registry().ports) {
            if (p.get() == port) {
                int rc = port->closeDevice();
                // A refused close leaves the port in its slot, still open and usable.
                if (rc != 0)
                    return rc;
                doomed = std::move(p);
                break;
            }
        }
    }
    return doomed ? SERIAL_OK : SERIAL_BAD_PORT;
}

int serialClearOutput(SerialPort* port) {
    return port ? port->clearOutput() : SERIAL_BAD_PORT;
}

int serialDrainInput(SerialPort* port) {
    return port ? port->drainInput() : SERIAL_BAD_PORT;
}

// The terminator is always appended. On a time-out, the part already queued stays queued.
int serialWriteStringTimed(SerialPort* port, const char* text, int terminator,
                           std::int32_t timeoutMs) {
    if (!port)
        return SERIAL_BAD_PORT;
    if (!text || terminator < 0 || terminator > 255)
        return SERIAL_BAD_ARGUMENT;
    std::string bytes(text);
    bytes.push_back(static_cast<char>(terminator));
    int saved = port->transferCount; // only block transfers report a count
    int rc = port->writeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              static_cast<int>(bytes.size()), true, timeoutMs, false);
    port->transferCount = saved;
    return rc;
}

int serialWriteString(SerialPort* port, const char* text, int terminator) {
    if (!port)
        return SERIAL_BAD_PORT;
    if (!text || terminator < SERIAL_TERM_NONE || terminator > 255)
        return SERIAL_BAD_ARGUMENT;
    std::string bytes(text);
    if (terminator != SERIAL_TERM_NONE)
        bytes.push_back(static_cast<char>(terminator));
    int saved = port->transferCount;
    // All or nothing, without waiting: "AB" with a terminator needs 3 free bytes, and with 2 free
    // nothing is queued.
    int rc = port->writeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              static_cast<int>(bytes.size()), false, 0, true);
    port->transferCount = saved;
    return rc;
}

int serialPutChar(SerialPort* port, int c) {
    if (!port)
        return SERIAL_BAD_PORT;
    // Only the low eight bits go out: 0x141 sends 0x41.
    std::uint8_t byte = static_cast<std::uint8_t>(c);
    int saved = port->transferCount;
    int rc = port->writeBytes(&byte, 1, false, 0, true);
    port->transferCount = saved;
    return rc;
}

int serialWriteBlockTimed(SerialPort* port, const void* data, int count, std::int32_t timeoutMs) {
    if (!port)
        return SERIAL_BAD_PORT;
    if ((!data && count > 0) || count < 0)
        return SERIAL_BAD_ARGUMENT;
    // The transfer count tells how many bytes the queue accepted, not how many have left the
    // device.
    return port->writeBytes(static_cast<const std::uint8_t*>(data), count, true, timeoutMs, false);
}

int serialReadLineTimed(SerialPort* port, char* buffer, int size, int terminator,
                        std::int32_t timeoutMs) {
    if (!port)
        return SERIAL_BAD_PORT;
    return port->readLine(buffer, size, terminator, timeoutMs);
}

int serialReadBlockTimed(SerialPort* port, void* buffer, int count, std::int32_t timeoutMs) {
    if (!port)
        return SERIAL_BAD_PORT;
    if ((!buffer && count > 0) || count < 0)
        return SERIAL_BAD_ARGUMENT;
    // After a time-out, the transfer count tells how many bytes at the start of the buffer are
    // valid.
    return port->readBlock(static_cast<std::uint8_t*>(buffer), count, timeoutMs);
}

int serialTransferCount(const SerialPort* port) {
    return port ? port->transferCount : 0;
}

// Asking does not clear the indication, and a null handle reads as no error.
int serialOverrunError(SerialPort* port) {
    return port && port->overrun() ? 1 : 0;
}
int serialParityError(SerialPort* port) {
    return port && port->parity() ? 1 : 0;
}
int serialFramingError(SerialPort* port) {
    return port && port->framing() ? 1 : 0;
}
int serialBreakDetected(SerialPort* port) {
    return port && port->breakSeen() ? 1 : 0;
}

int serialStatusItem(int portNumber, int item) {
    SerialPort* port = serialPortObject(portNumber);
    if (!port)
        return SERIAL_BAD_PORT;
    if (item != SERIAL_ITEM_OVERFLOW)
        return SERIAL_BAD_ARGUMENT;
    return port->overflow() ? 1 : 0;
}

// Returns the next byte without removing it, or SERIAL_TIMEOUT at once when none waits.
int serialPeek(SerialPort* port) {
    return port ? port->peek() : SERIAL_BAD_PORT;
}

int serialClearLineErrors(SerialPort* port) {
    if (port == nullptr)
        return SERIAL_BAD_PORT;
    port->clearIndications();
    return SERIAL_OK;
}

// The port closes this descriptor when destroyed, so callers must not close it.
int serialWakeFd(SerialPort* port) {
    return port ? port->wakeFd() : -1;
}

void serialWakeAcknowledge(SerialPort* port) {
    if (port)
        port->wakeAcknowledge();
}
