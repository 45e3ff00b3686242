/*
 * Runs command exchanges with the meter over one serial port. An exchange discards leftover bytes,
 * sends the command with a CR, reads the acknowledge line, and only then moves a reply or a data
 * block. The open port and its settings sit in one global record, which the other functions rely
 * on, so a link must be opened first. After transfers the port's line status is checked, and a
 * line error takes precedence over the content received.
 */
#include "link/meter_link.h"

#include <cstring>

#include "pc/clock.h"
#include "serial/port.h"

// A null serialPort is the only sign that no link is open, so the record is filled and cleared as
// a whole.
MeterLink meterLink{};
// Room for one character and its NUL.
char ackBuffer[2];

namespace {

constexpr int kCR = 0x0D;

LinkTrace& linkTrace() {
    static LinkTrace trace;
    return trace;
}

// Makes one serial transfer, telling the trace of it.
template <class Call>
int traced(const char* op, std::int32_t timeoutMs, const void* data, std::size_t n, Call call) {
    // Without a trace the transfer is made directly and no bytes are copied.
    if (!linkTrace())
        return call();
    // Bytes and time are taken before the call and the result after it, so atMs is the start of
    // the transfer. Reads pass null data and leave the bytes empty.
    LinkTraceEntry entry{op, timeoutMs,
                         data ? std::string(static_cast<const char*>(data), n) : std::string(),
                         pc::runtimeClock().nowMs(), 0};
    entry.result = call();
    linkTrace()(entry);
    return entry.result;
}

bool linkOpen() {
    return meterLink.serialPort != nullptr;
}

// Reads the acknowledge line into ackBuffer; the line status outranks its content.
std::int16_t readAcknowledge(std::int32_t timeoutMs) {
    traced("serialReadLineTimed", timeoutMs, nullptr, 0, [&] {
        return serialReadLineTimed(meterLink.serialPort, ackBuffer, sizeof ackBuffer, kCR,
                                   timeoutMs);
    });
    std::int16_t status = checkLineStatus();
    if (status != 0)
        return status;
    // Only the first character counts; anything but "0" is a refusal.
    return ackBuffer[0] == '0' ? LINK_OK : LINK_NAK;
}

} // namespace

// The wait grows with the size on top of a fixed 8 seconds: 100 bytes at 9600 baud give 125 + 8000
// = 8125 ms. The cast matters, as 100 / 9600 in integers would be 0. baud must not be 0.
std::int32_t textTimeoutMs(std::int32_t n, std::int32_t baud) {
    return static_cast<std::int32_t>(static_cast<double>(n) / baud * 12000.0 + 8000.0);
}

// For 7215 bytes at 9600 baud: 1.25 * 7215 + 8000 = 17018.75, cut to 17018 ms.
std::int32_t binaryTimeoutMs(std::int32_t n, std::int32_t baud) {
    return static_cast<std::int32_t>(12000.0 / baud * n + 8000.0);
}

std::int16_t closeLink() {
    if (!linkOpen())
        return LINK_OK;
    // A port that refuses to close keeps its record, so the link still counts as open.
    if (serialClose(meterLink.serialPort) != 0)
        return LINK_NOT_OPEN;
    meterLink = MeterLink{};
    return LINK_OK;
}

std::int16_t openLink(std::int16_t portNumber, std::int32_t baud, std::int16_t parity,
                      std::int16_t transmitBufferSize, std::int16_t receiveBufferSize) {
    // If the old port cannot be closed, the new one is not tried and the old record stays.
    if (linkOpen() && closeLink() != LINK_OK)
        return LINK_NOT_OPEN;
    // serialOpen takes the receive size before the transmit size, the reverse of this function's
    // parameters.
    if (serialOpen(portNumber, 3, receiveBufferSize, transmitBufferSize, baud, parity, 1, 8, 1,
                   1) != 0) {
        closeLink();
        return LINK_NOT_OPEN;
    }
    SerialPort* port = serialPortObject(portNumber);
    if (!port)
        return LINK_NOT_OPEN;
    // Recorded only once the port object is known, so a failed opening never looks like an open
    // link.
    meterLink.serialPort = port;
    meterLink.portNumber = portNumber;
    meterLink.baud = baud;
    meterLink.parity = parity;
    meterLink.transmitBufferSize = transmitBufferSize;
    meterLink.receiveBufferSize = receiveBufferSize;
    return LINK_OK;
}

std::int16_t identifyMeter(std::int16_t portNumber, std::int32_t baud, std::int16_t parity,
                           char* reply, std::int16_t replySize, std::int16_t transmitBufferSize,
                           std::int16_t receiveBufferSize) {
    if (openLink(portNumber, baud, parity, transmitBufferSize, receiveBufferSize) != LINK_OK)
        return LINK_NOT_OPEN;
    if (sendCommand("ID", LINK_MODE_TEXT, reply, replySize) == LINK_OK)
        return LINK_OK;
    // The second try uses the same open port and starts with its own flush; its code is the one
    // reported, and the first is dropped.
    std::int16_t rc = sendCommand("ID", LINK_MODE_TEXT, reply, replySize);
    if (rc == LINK_OK)
        return LINK_OK;
    closeLink();
    return rc;
}

// Here 1 means success and 0 failure, unlike the link codes. It does not check for an open link,
// so callers do that first.
std::int16_t flushLink() {
    if (serialClearOutput(meterLink.serialPort) < 0)
        return 0;
    if (serialDrainInput(meterLink.serialPort) < 0)
        return 0;
    return 1;
}

// When several errors are present, the first in this order is reported: overrun, parity, framing,
// break, overflow.
std::int16_t checkLineStatus() {
    if (!linkOpen())
        return LINK_NOT_OPEN;
    SerialPort* port = meterLink.serialPort;
    if (serialOverrunError(port))
        return LINK_OVERRUN;
    if (serialParityError(port))
        return LINK_PARITY_ERROR;
    if (serialFramingError(port))
        return LINK_FRAMING_ERROR;
    if (serialBreakDetected(port))
        return LINK_BREAK;
    // This query goes by port number rather than port object, so both must be kept in the record.
    if (serialStatusItem(meterLink.portNumber, SERIAL_ITEM_OVERFLOW) == 1)
        return LINK_RX_OVERFLOW;
    return LINK_OK;
}

// In text mode count is the size of reply with its NUL, in binary mode the exact number of bytes
// expected.
std::int16_t sendCommand(const char* command, std::int16_t mode, void* reply, std::int16_t count) {
    if (!linkOpen())
        return LINK_NOT_OPEN;
    // Bytes left from an earlier exchange would otherwise be read as this command's acknowledge.
    if (flushLink() == 0)
        return LINK_NOT_READY;
    // Built for the trace alone; the serial call gets the command and the CR separately.
    std::string line = std::string(command) + static_cast<char>(kCR);
    if (traced("serialWriteStringTimed", LINK_COMMAND_WRITE_TIMEOUT_MS, line.data(), line.size(),
               [&] {
                   return serialWriteStringTimed(meterLink.serialPort, command, kCR,
                                                 LINK_COMMAND_WRITE_TIMEOUT_MS);
               }) < 0)
        return LINK_WRITE_FAILED;
    std::int16_t ack = readAcknowledge(LINK_ACK_TIMEOUT_MS);
    if (ack != LINK_OK)
        return ack;
    if (mode == LINK_MODE_TEXT)
        return readTextReply(static_cast<char*>(reply), count, kCR);
    if (mode == LINK_MODE_BINARY)
        return readBinaryReply(reply, count);
    // An unknown mode is noticed only here, after the command was sent and acknowledged.
    return LINK_FAILED;
}

std::int16_t sendCommandAckOnly(const char* command) {
    if (!linkOpen())
        return LINK_NOT_OPEN;
    if (flushLink() == 0)
        return LINK_NOT_READY;
    const char cr = static_cast<char>(kCR);
    // The two writes have no time-out, which the trace shows as -1. If the command fails, the CR
    // is not sent.
    if (traced("serialWriteString", -1, command, std::strlen(command),
               [&] { return serialWriteString(meterLink.serialPort, command, SERIAL_TERM_NONE); }) <
            0 ||
        traced("serialPutChar", -1, &cr, 1,
               [&] { return serialPutChar(meterLink.serialPort, kCR); }) < 0)
        return LINK_WRITE_FAILED;
    return readAcknowledge(LINK_ACK_TIMEOUT_MS);
}

std::int16_t sendBlock(const char* command, const void* data, std::int16_t count) {
    // The command line is sent and acknowledged as any other before the block follows.
    std::int16_t ack = sendCommandAckOnly(command);
    // Without an acknowledged command no data follows. This also covers a closed link, so the baud
    // rate used next is a recorded one.
    if (ack != LINK_OK)
        return ack;
    const std::int32_t timeoutMs = binaryTimeoutMs(count, meterLink.baud);
    if (traced("serialWriteBlockTimed", timeoutMs, data, static_cast<std::size_t>(count), [&] {
            return serialWriteBlockTimed(meterLink.serialPort, data, count, timeoutMs);
        }) < 0)
        return LINK_WRITE_FAILED;
    std::int16_t status = checkLineStatus();
    if (status != 0)
        return status;
    // Checked after the line status, so a line error is reported as such and not as a short
    // transfer.
    if (serialTransferCount(meterLink.serialPort) != count)
        return LINK_SHORT_TRANSFER;
    // The block's acknowledge may take up to 8000 ms, against 1750 for a command's.
    return readAcknowledge(LINK_BLOCK_ACK_TIMEOUT_MS);
}

std::int16_t readTextReply(char* buffer, std::int16_t size, std::int16_t terminator) {
    if (!linkOpen())
        return LINK_NOT_OPEN;
    // A short line (time-out or full buffer) is delivered as it stands.
    const std::int32_t timeoutMs = textTimeoutMs(size, meterLink.baud);
    traced("serialReadLineTimed", timeoutMs, nullptr, 0, [&] {
        return serialReadLineTimed(meterLink.serialPort, buffer, size, terminator, timeoutMs);
    });
    return checkLineStatus();
}

std::int16_t readBinaryReply(void* buffer, std::int16_t count) {
    if (!linkOpen())
        return LINK_NOT_OPEN;
    const std::int32_t timeoutMs = binaryTimeoutMs(count, meterLink.baud);
    traced("serialReadBlockTimed", timeoutMs, nullptr, 0,
           [&] { return serialReadBlockTimed(meterLink.serialPort, buffer, count, timeoutMs); });
    std::int16_t status = checkLineStatus();
    if (status != 0)
        return status;
    // The count decides, not the read's own return value: 7000 bytes of 7215 give
    // LINK_SHORT_TRANSFER, even without a line error.
    if (serialTransferCount(meterLink.serialPort) != count)
        return LINK_SHORT_TRANSFER;
    return LINK_OK;
}

std::int16_t clearLineStatus() {
    if (!linkOpen())
        return LINK_NOT_OPEN;
    serialClearLineErrors(meterLink.serialPort);
    return LINK_OK;
}

std::int16_t dataWaiting() {
    if (!linkOpen())
        return LINK_FAILED;
    int c = serialPeek(meterLink.serialPort);
    // Tested before the general negative case, because a time-out here only means that nothing has
    // arrived.
    if (c == SERIAL_TIMEOUT)
        return 0;
    if (c < 0)
        return LINK_FAILED;
    return 1;
}

// Takes effect with the next transfer; an empty function turns tracing off.
void setLinkTrace(LinkTrace trace) {
    linkTrace() = std::move(trace);
}

void resetMeterLink() {
    // The ports are closed before the record is cleared, so no pointer to a closed port remains.
    // The trace stays set.
    serial::closeAllPorts();
    meterLink = MeterLink{};
    std::memset(ackBuffer, 0, sizeof ackBuffer);
}
