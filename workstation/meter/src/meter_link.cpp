/*
 * Exchanges commands, replies and data blocks with a meter over one serial port. A command follows
 * a fixed path: old bytes are flushed, the command goes out ended by a carriage return, an
 * acknowledge line is read, and only after a good acknowledge does a reply or an outgoing block
 * follow. Line errors are checked before received content is judged. The open port and its
 * settings live in record_, which openLink fills and closeLink empties, so a link must be open
 * before commands can run. The setup, picture and scale methods are fixed commands built on that
 * path.
 */
#include "meter/meter_link.h"

#include <cstdio>
#include <cstring>

#include "pc/clock.h"
#include "serial/port.h"

namespace {

constexpr int kCR = 0x0D;

} // namespace

// Allows 12 bit times per character plus 8 seconds: 96 characters at 9600 baud give 0.01 * 12000 +
// 8000 = 8120 ms. The cast to double matters, since an integer n / baud would be 0 whenever n is
// below baud.
std::int32_t textTimeoutMs(std::int32_t n, std::int32_t baud) {
    return static_cast<std::int32_t>(static_cast<double>(n) / baud * 12000.0 + 8000.0);
}

// Same allowance as for text, with the division done first: 600 bytes at 1200 baud give 10 * 600 +
// 8000 = 14000 ms.
std::int32_t binaryTimeoutMs(std::int32_t n, std::int32_t baud) {
    return static_cast<std::int32_t>(12000.0 / baud * n + 8000.0);
}

// The session is built on the first call and shared by every later caller.
MeterLinkSession& theMeterLink() {
    static MeterLinkSession link;
    return link;
}

// Makes one serial transfer, telling the trace of it.
template <class Call>
int MeterLinkSession::traced(const char* op, std::int32_t timeoutMs, const void* data,
                             std::size_t n, Call call) {
    if (!trace_)
        return call();
    // The entry copies the outgoing data and takes the time before the call, so it shows when the
    // transfer began; the result is filled in afterwards. Reads pass null data and are traced with
    // an empty string.
    LinkTraceEntry entry{op, timeoutMs,
                         data ? std::string(static_cast<const char*>(data), n) : std::string(),
                         pc::runtimeClock().nowMs(), 0};
    entry.result = call();
    trace_(entry);
    return entry.result;
}

std::int32_t MeterLinkSession::textTimeout(std::int32_t n) const {
    return textTimeoutMs(n, record_.serialPort->settings().baud);
}

std::int32_t MeterLinkSession::binaryTimeout(std::int32_t n) const {
    return binaryTimeoutMs(n, record_.serialPort->settings().baud);
}

// Reads the acknowledge line into ackBuffer; the line status outranks its content.
std::int16_t MeterLinkSession::readAcknowledge(std::int32_t timeoutMs) {
    traced("serialReadLineTimed", timeoutMs, nullptr, 0, [&] {
        return serialReadLineTimed(record_.serialPort, ackBuffer, sizeof ackBuffer, kCR, timeoutMs);
    });
    std::int16_t status = checkLineStatus();
    if (status != 0)
        return status;
    // Only the first character decides: '0' accepts the command, anything else counts as a
    // refusal.
    return ackBuffer[0] == '0' ? LINK_OK : LINK_NAK;
}

// Succeeds when nothing is open. If the port refuses to close, the record is kept, so the session
// still knows the port and closing can be tried again.
std::int16_t MeterLinkSession::closeLink() {
    if (!port())
        return LINK_OK;
    if (serialClose(record_.serialPort) != 0)
        return LINK_NOT_OPEN;
    record_ = MeterLink{};
    return LINK_OK;
}

std::int16_t MeterLinkSession::openLink(std::int16_t portNumber, std::int32_t baud,
                                        std::int16_t parity, std::int16_t transmitBufferSize,
                                        std::int16_t receiveBufferSize) {
    if (port() && closeLink() != LINK_OK)
        return LINK_NOT_OPEN;
    // The receive size goes before the transmit size here, the reverse of this method's own
    // parameter order.
    if (serialOpen(portNumber, 3, receiveBufferSize, transmitBufferSize, baud, parity, 1, 8, 1,
                   1) != 0) {
        closeLink();
        return LINK_NOT_OPEN;
    }
    SerialPort* opened = serialPortObject(portNumber);
    if (!opened)
        return LINK_NOT_OPEN;
    // The record is filled only once the port is open and its object found, so a failed open never
    // leaves new settings in it.
    record_.serialPort = opened;
    record_.portNumber = portNumber;
    record_.baud = baud;
    record_.parity = parity;
    record_.transmitBufferSize = transmitBufferSize;
    record_.receiveBufferSize = receiveBufferSize;
    return LINK_OK;
}

// Asks "ID" up to twice on a freshly opened port; a failure to open is not retried. Success leaves
// the link open for further commands, while two failures close it and return the second one's
// code.
std::int16_t MeterLinkSession::identifyMeter(std::int16_t portNumber, std::int32_t baud,
                                             std::int16_t parity, char* reply,
                                             std::int16_t replySize,
                                             std::int16_t transmitBufferSize,
                                             std::int16_t receiveBufferSize) {
    if (openLink(portNumber, baud, parity, transmitBufferSize, receiveBufferSize) != LINK_OK)
        return LINK_NOT_OPEN;
    if (sendCommand("ID", LINK_MODE_TEXT, reply, replySize) == LINK_OK)
        return LINK_OK;
    std::int16_t rc = sendCommand("ID", LINK_MODE_TEXT, reply, replySize);
    if (rc == LINK_OK)
        return LINK_OK;
    closeLink();
    return rc;
}

// Returns 1 for success and 0 for failure, unlike the methods that return LINK_ codes. It uses the
// port without testing it, so callers check port() first.
std::int16_t MeterLinkSession::flushLink() {
    if (serialClearOutput(record_.serialPort) < 0)
        return 0;
    if (serialDrainInput(record_.serialPort) < 0)
        return 0;
    return 1;
}

// The first error found is the one reported, so when several are present the order of these tests
// decides the code.
std::int16_t MeterLinkSession::checkLineStatus() {
    if (!port())
        return LINK_NOT_OPEN;
    SerialPort* p = record_.serialPort;
    if (serialOverrunError(p))
        return LINK_OVERRUN;
    if (serialParityError(p))
        return LINK_PARITY_ERROR;
    if (serialFramingError(p))
        return LINK_FRAMING_ERROR;
    if (serialBreakDetected(p))
        return LINK_BREAK;
    if (serialStatusItem(record_.portNumber, SERIAL_ITEM_OVERFLOW) == 1)
        return LINK_RX_OVERFLOW;
    return LINK_OK;
}

// For a text reply count is the size of the buffer; for a binary one it is the exact number of
// bytes expected.
std::int16_t MeterLinkSession::sendCommand(const char* command, std::int16_t mode, void* reply,
                                           std::int16_t count) {
    if (!port())
        return LINK_NOT_OPEN;
    // Flushing must come before the write: a leftover byte from an earlier exchange could
    // otherwise be read as this command's acknowledge.
    if (flushLink() == 0)
        return LINK_NOT_READY;
    // This copy with the carriage return serves the trace; the write itself gets the bare command
    // and the terminator separately.
    std::string line = std::string(command) + static_cast<char>(kCR);
    if (traced("serialWriteStringTimed", LINK_COMMAND_WRITE_TIMEOUT_MS, line.data(), line.size(),
               [&] {
                   return serialWriteStringTimed(record_.serialPort, command, kCR,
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
    return LINK_FAILED;
}

std::int16_t MeterLinkSession::sendCommandAckOnly(const char* command) {
    if (!port())
        return LINK_NOT_OPEN;
    if (flushLink() == 0)
        return LINK_NOT_READY;
    const char cr = static_cast<char>(kCR);
    // The carriage return is sent only if the command text went out, because || stops at the first
    // failure. The -1 in the trace marks writes made without a time limit.
    if (traced("serialWriteString", -1, command, std::strlen(command),
               [&] { return serialWriteString(record_.serialPort, command, SERIAL_TERM_NONE); }) <
            0 ||
        traced("serialPutChar", -1, &cr, 1,
               [&] { return serialPutChar(record_.serialPort, kCR); }) < 0)
        return LINK_WRITE_FAILED;
    return readAcknowledge(LINK_ACK_TIMEOUT_MS);
}

std::int16_t MeterLinkSession::sendBlock(const char* command, const void* data,
                                         std::int16_t count) {
    // The command line is sent and acknowledged as any other before the block follows.
    std::int16_t ack = sendCommandAckOnly(command);
    if (ack != LINK_OK)
        return ack;
    const std::int32_t timeoutMs = binaryTimeout(count);
    if (traced("serialWriteBlockTimed", timeoutMs, data, static_cast<std::size_t>(count), [&] {
            return serialWriteBlockTimed(record_.serialPort, data, count, timeoutMs);
        }) < 0)
        return LINK_WRITE_FAILED;
    std::int16_t status = checkLineStatus();
    if (status != 0)
        return status;
    // A block that went out only in part is reported here, without waiting for the meter's second
    // acknowledge.
    if (serialTransferCount(record_.serialPort) != count)
        return LINK_SHORT_TRANSFER;
    return readAcknowledge(LINK_BLOCK_ACK_TIMEOUT_MS);
}

std::int16_t MeterLinkSession::readTextReply(char* buffer, std::int16_t size,
                                             std::int16_t terminator) {
    if (!port())
        return LINK_NOT_OPEN;
    // A short line (time-out or full buffer) is delivered as it stands.
    const std::int32_t timeoutMs = textTimeout(size);
    traced("serialReadLineTimed", timeoutMs, nullptr, 0, [&] {
        return serialReadLineTimed(record_.serialPort, buffer, size, terminator, timeoutMs);
    });
    return checkLineStatus();
}

std::int16_t MeterLinkSession::readBinaryReply(void* buffer, std::int16_t count) {
    if (!port())
        return LINK_NOT_OPEN;
    const std::int32_t timeoutMs = binaryTimeout(count);
    traced("serialReadBlockTimed", timeoutMs, nullptr, 0,
           [&] { return serialReadBlockTimed(record_.serialPort, buffer, count, timeoutMs); });
    std::int16_t status = checkLineStatus();
    if (status != 0)
        return status;
    // Unlike a text line, a binary reply must be complete: one byte fewer than count is an error
    // even when the line status is good.
    if (serialTransferCount(record_.serialPort) != count)
        return LINK_SHORT_TRANSFER;
    return LINK_OK;
}

std::int16_t MeterLinkSession::clearLineStatus() {
    if (!port())
        return LINK_NOT_OPEN;
    serialClearLineErrors(record_.serialPort);
    return LINK_OK;
}

// Gives 1 when a character is waiting, 0 when none is, and LINK_FAILED without a port or on
// another error. The time-out is tested first so that it is not taken for a failure.
std::int16_t MeterLinkSession::dataWaiting() {
    if (!port())
        return LINK_FAILED;
    int c = serialPeek(record_.serialPort);
    if (c == SERIAL_TIMEOUT)
        return 0;
    if (c < 0)
        return LINK_FAILED;
    return 1;
}

// Drops the record without closing the port; closeLink is the way to end a link normally.
void MeterLinkSession::forget() {
    record_ = MeterLink{};
    std::memset(ackBuffer, 0, sizeof ackBuffer);
}

void MeterLinkSession::reset() {
    // Ports are closed before the record is cleared, since forget alone would leave them open.
    serial::closeAllPorts();
    forget();
}

// The stream must have room for METER_PICTURE_SIZE bytes.
std::int16_t MeterLinkSession::fetchPicture(std::uint8_t* stream) {
    return sendCommand("QP 2", LINK_MODE_BINARY, stream, METER_PICTURE_SIZE);
}

std::int16_t MeterLinkSession::readSetup(std::int16_t setup, std::uint8_t* block) {
    // Twelve characters hold the longest case: three for "QD ", six for -32768 and the closing
    // null.
    char command[12];
    std::snprintf(command, sizeof command, "QD %d", setup);
    return sendCommand(command, LINK_MODE_BINARY, block, METER_SETUP_SIZE);
}

// Reads a whole wave block to get the four bytes at offset 854. On failure scale keeps its old
// value.
std::int16_t MeterLinkSession::readThresholdScale(float& scale) {
    constexpr std::size_t SCALE_OFFSET = 854;
    std::uint8_t reply[METER_WAVE_SIZE];
    std::int16_t r = sendCommand("QW 0", LINK_MODE_BINARY, reply, METER_WAVE_SIZE);
    if (r != 0) {
        return r;
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The meter sends the highest byte first, so each step shifts the earlier bytes up: 3F 80
        // 00 00 becomes 0x3F800000, which is 1.0 as a float.
        bits = (bits << 8) | reply[SCALE_OFFSET + i];
    }
    // Copying the bytes reinterprets the bit pattern; a cast would convert the integer's value
    // instead.
    std::memcpy(&scale, &bits, sizeof bits);
    return 0;
}

std::int16_t MeterLinkSession::sendSetup(std::int16_t memory, const std::uint8_t* block) {
    char command[12];
    std::snprintf(command, sizeof command, "PM %d", memory);
    return sendBlock(command, block, METER_SETUP_SIZE);
}

// Sends no command, only waits for a line, which ends with LINK_TERM_CRLF rather than the single
// carriage return of command replies.
std::int16_t MeterLinkSession::readReadingLine(char* buffer, std::int16_t size) {
    return readTextReply(buffer, size, LINK_TERM_CRLF);
}
