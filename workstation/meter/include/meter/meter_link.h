#pragma once
// The meter link: the one serial port the workstation talks to the meter on. Sends
// the meter's ASCII commands (CR appended), checks the acknowledge line "0", then
// reads a text reply or a binary reply of exact length, or sends a data block.
// Every operation returns a link code: 0 on success, a negative LINK_* code otherwise.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "serial/serial.h"

constexpr std::int16_t LINK_OK = 0;
constexpr std::int16_t LINK_NOT_OPEN = -100;      // no link open; opening or closing failed
constexpr std::int16_t LINK_BREAK = -98;          // the port reports a break
constexpr std::int16_t LINK_RX_OVERFLOW = -97;    // the receive buffer overflowed
constexpr std::int16_t LINK_FRAMING_ERROR = -96;  // the port reports a framing error
constexpr std::int16_t LINK_PARITY_ERROR = -95;   // the port reports a parity error
constexpr std::int16_t LINK_OVERRUN = -94;        // the port reports an overrun
constexpr std::int16_t LINK_SHORT_TRANSFER = -93; // fewer bytes moved than asked
constexpr std::int16_t LINK_WRITE_FAILED = -92;   // writing command, CR or block failed
constexpr std::int16_t LINK_NOT_READY = -90;      // clearing output or draining input failed
constexpr std::int16_t LINK_NAK = -89;            // acknowledge missing or not "0"
constexpr std::int16_t LINK_FAILED = -88;         // bad reply mode; waiting-data query failed

// Reply modes of sendCommand.
constexpr std::int16_t LINK_MODE_TEXT = 0;
constexpr std::int16_t LINK_MODE_BINARY = 1;
// readTextReply terminator for the pair CR LF (trend lines).
constexpr std::int16_t LINK_TERM_CRLF = -2;

// The buffer sizes every caller opens the link with.
constexpr std::int16_t LINK_TRANSMIT_BUFFER_SIZE = 1000;
constexpr std::int16_t LINK_RECEIVE_BUFFER_SIZE = 4200;

// The replies of the meter's fixed-size commands.
constexpr std::int16_t METER_PICTURE_SIZE = 7215;
constexpr std::int16_t METER_SETUP_SIZE = 176;
constexpr std::int16_t METER_WAVE_SIZE = 986;

// Fixed waits, in milliseconds.
constexpr std::int32_t LINK_COMMAND_WRITE_TIMEOUT_MS = 1000;
constexpr std::int32_t LINK_ACK_TIMEOUT_MS = 1750;
constexpr std::int32_t LINK_BLOCK_ACK_TIMEOUT_MS = 8000;

// The link record, one for the program; all zero while no port is open.
struct MeterLink {
    SerialPort* serialPort;          // null: no link open
    std::int16_t portNumber;         // 0 = COM1, 1 = COM2
    std::int32_t baud;               // baud rate the port was opened with
    std::int16_t parity;             // 0 none, 1 odd, 2 even
    std::int16_t transmitBufferSize; // as opened (LINK_TRANSMIT_BUFFER_SIZE)
    std::int16_t receiveBufferSize;  // as opened (LINK_RECEIVE_BUFFER_SIZE)
};

// One serial transfer the link made: the serial operation's name, its time-out
// (-1 for an untimed call), the bytes a write passed, the run-time clock when it
// was made, and what it returned.
struct LinkTraceEntry {
    std::string op;
    std::int32_t timeoutMs;
    std::string bytes;
    std::int64_t atMs;
    int result;
};
// Hears of every transfer of the link as it returns (tests, diagnostics); an
// empty function, the default, stops the trace.
using LinkTrace = std::function<void(const LinkTraceEntry&)>;
// The one link of the program: it opens and closes its port, keeps the link record
// and the acknowledge buffer, takes every time-out from the open port's baud rate and
// tells the trace of each serial transfer it makes. Above the exchanges stand the
// meter's commands; callers reach the program's link through theMeterLink().
class MeterLinkSession {
public:
    // Closes any open port, then opens this one; 0 or LINK_NOT_OPEN.
    std::int16_t openLink(std::int16_t portNumber, std::int32_t baud, std::int16_t parity,
                          std::int16_t transmitBufferSize, std::int16_t receiveBufferSize);
    // 0 (also with no port open), or LINK_NOT_OPEN when the port refused to close.
    std::int16_t closeLink();
    // Opens the port (replacing any open one) and asks "ID" into reply, a second time
    // when the first fails. 0 leaves the link open; a failure closes it (-100 when the
    // port could not be opened).
    std::int16_t identifyMeter(std::int16_t portNumber, std::int32_t baud, std::int16_t parity,
                               char* reply, std::int16_t replySize, std::int16_t transmitBufferSize,
                               std::int16_t receiveBufferSize);
    // One exchange: flush, command + CR, acknowledge, then mode 0: a text reply up to CR
    // into reply (count = its size with the NUL); mode 1: exactly count bytes.
    std::int16_t sendCommand(const char* command, std::int16_t mode, void* reply,
                             std::int16_t count);
    // The command and its acknowledge only.
    std::int16_t sendCommandAckOnly(const char* command);
    // The command, its acknowledge, count bytes of data, then a second acknowledge.
    std::int16_t sendBlock(const char* command, const void* data, std::int16_t count);
    // A text line into buffer (size with the NUL) up to terminator (0..255 or
    // LINK_TERM_CRLF). A line cut short by the time-out or the buffer still succeeds.
    std::int16_t readTextReply(char* buffer, std::int16_t size, std::int16_t terminator);
    // Exactly count bytes, else LINK_SHORT_TRANSFER.
    std::int16_t readBinaryReply(void* buffer, std::int16_t count);
    // 1 when the transmit buffer was cleared and pending input drained, 0 otherwise.
    std::int16_t flushLink();
    // 0, or the code of the first latched line error (overrun, parity, framing, break,
    // overflow); LINK_NOT_OPEN with no link.
    std::int16_t checkLineStatus();
    // Clears the line errors and the overflow flag latched on the open port, so that a
    // reader that has dropped the line they spoilt can go on (the trend recorder).
    // 0, or LINK_NOT_OPEN.
    std::int16_t clearLineStatus();
    // 1 when a received character waits (not taken), 0 when none, LINK_FAILED when no
    // link is open or the query failed.
    std::int16_t dataWaiting();

    // The meter's commands, each one exchange; every one returns the link code.
    // "QP 2": the picture's printer stream, METER_PICTURE_SIZE bytes.
    std::int16_t fetchPicture(std::uint8_t* stream);
    // "QD n": setup n (0 the present one, 1..7 the memories), METER_SETUP_SIZE bytes as
    // the meter sends them.
    std::int16_t readSetup(std::int16_t setup, std::uint8_t* block);
    // "QW 0": the threshold scale, the big-endian float the waveform reply holds at
    // byte 854; scale is left as it was when the exchange fails.
    std::int16_t readThresholdScale(float& scale);
    // "PM n" and the setup block: stores block into memory n (1..7).
    std::int16_t sendSetup(std::int16_t memory, const std::uint8_t* block);
    // One reading line the meter sent on its own, up to CR LF (size with the NUL).
    std::int16_t readReadingLine(char* buffer, std::int16_t size);

    // The open port (null: no link open) and the record it was opened with.
    SerialPort* port() const { return record_.serialPort; }
    const MeterLink& record() const { return record_; }
    // The last acknowledge line read: one character and its NUL.
    const char* acknowledge() const { return ackBuffer; }
    // Time-outs for n bytes at the open port's baud rate (textTimeoutMs, binaryTimeoutMs).
    std::int32_t textTimeout(std::int32_t n) const;
    std::int32_t binaryTimeout(std::int32_t n) const;

    // Hears of every transfer from now on (see LinkTrace); an empty function stops it.
    void setTrace(LinkTrace trace) { trace_ = std::move(trace); }
    // Forgets the port without closing it and zeroes the record (tests, after the
    // serial layer closed every port).
    void forget();
    // Tests: closes every serial port and forgets the link.
    void reset();

private:
    std::int16_t readAcknowledge(std::int32_t timeoutMs);
    template <class Call>
    int traced(const char* op, std::int32_t timeoutMs, const void* data, std::size_t n, Call call);

    MeterLink record_{};
    char ackBuffer[2] = {0, 0}; // filled by every acknowledge read
    LinkTrace trace_;
};
// The program's one link.
MeterLinkSession& theMeterLink();

// Time-outs in ms for n bytes at baud: text n / baud * 12000 + 8000; binary reply and
// data block 12000 / baud * n + 8000 (floating point, truncated).
std::int32_t textTimeoutMs(std::int32_t n, std::int32_t baud);
std::int32_t binaryTimeoutMs(std::int32_t n, std::int32_t baud);
