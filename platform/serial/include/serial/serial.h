#pragma once
// Serial-port library: COM ports with a receive ring buffer filled as bytes arrive,
// a transmit queue drained to the device, timed line and block transfers and latched
// line-error indications. Port 0 is COM1, port 1 is COM2.
//
// Received bytes are taken from the device in short time slices, and a timed read
// is woken only when what it waits for has come (its line end, enough bytes to fill
// its buffer or count, half a buffer of a long block) or its time-out passes: a
// transfer costs a few wake-ups, not one per byte, and waits at most a slice longer.
//
// Results: 0 (or a positive value) is success; SERIAL_TIMEOUT (-8) when a timed
// operation's time-out passed; other negative values are the SERIAL_* errors below.
// Every wait is measured on pc::runtimeClock().

#include <cstdint>
#include <functional>

#include "serial/serial_codes.h"

class SerialPort; // the port object of one open port

// Opens port portNumber (0 or 1) with the given buffer sizes and line settings.
// mode must be 3 (receive and transmit buffered), stop bits 1, data bits 8; parity a
// SerialParity; baud one of SERIAL_BAUD_RATES. Returns 0 when open;
// any other value means nothing was left open.
int serialOpen(int portNumber, int mode, int receiveBufferSize, int transmitBufferSize,
               std::int32_t baud, int parity, int stopBits, int dataBits, int dtr, int rts);
// The port object of an open port number, or nullptr.
SerialPort* serialPortObject(int portNumber);
// Closes the port and frees its object; 0, or non-zero when it was not closed.
int serialClose(SerialPort* port);

// Discards the transmit queue (and what the device still holds).
int serialClearOutput(SerialPort* port);
// Discards received input: the ring buffer, then the device in blocks of 64 bytes
// until a read yields no byte.
int serialDrainInput(SerialPort* port);

// Queues text then the terminator character, waiting up to timeoutMs for room.
int serialWriteStringTimed(SerialPort* port, const char* text, int terminator,
                           std::int32_t timeoutMs);
// Queues text (and terminator unless SERIAL_TERM_NONE) without waiting; nothing is
// queued when it does not all fit.
int serialWriteString(SerialPort* port, const char* text, int terminator);
// Queues one character without waiting.
int serialPutChar(SerialPort* port, int c);
// Queues count bytes, waiting while the queue is full up to timeoutMs; the number
// queued is left in the transfer count.
int serialWriteBlockTimed(SerialPort* port, const void* data, int count, std::int32_t timeoutMs);

// Reads a line into buffer (size >= 2) up to terminator (0..255, or SERIAL_TERM_CRLF),
// which is not stored; with CR LF a lone CR is stored. Always NUL-terminates. After
// the time-out: SERIAL_TIMEOUT with what arrived. After size - 1 characters without
// the terminator: SERIAL_LINE_FULL, the rest stays in the ring buffer.
int serialReadLineTimed(SerialPort* port, char* buffer, int size, int terminator,
                        std::int32_t timeoutMs);
// Moves received bytes into buffer as they arrive until count were moved (0) or the
// time-out passed (SERIAL_TIMEOUT); the number moved is left in the transfer count.
int serialReadBlockTimed(SerialPort* port, void* buffer, int count, std::int32_t timeoutMs);
// A check that every timed read and write of every port asks at least every
// 200 ms while it is set: when it answers true the wait ends as at its time-out,
// keeping what arrived (how a program that must end stops a transfer that would
// last a minute). Called on the waiting thread; an empty function removes it.
void serialSetAbortCheck(std::function<bool()> check);
// Bytes moved by the last block read or write.
int serialTransferCount(const SerialPort* port);

// Latched line errors since the port was opened: non-zero when seen.
int serialOverrunError(SerialPort* port);
int serialParityError(SerialPort* port);
int serialFramingError(SerialPort* port);
int serialBreakDetected(SerialPort* port);
// Clears the latched line errors and the overflow flag (0, or SERIAL_BAD_PORT).
int serialClearLineErrors(SerialPort* port);
// Item SERIAL_ITEM_OVERFLOW of port portNumber: 1 when a received byte was lost
// because the ring buffer was full (latched). Negative for other items or ports.
int serialStatusItem(int portNumber, int item);

// The next received byte (0..255) without taking it; SERIAL_TIMEOUT when none waits.
int serialPeek(SerialPort* port);

// A file descriptor for an event loop to wait on; -1 for a null port. It is
// readable while a line end (CR or LF) waits in the receive buffer, or the buffer
// is at least half full, and stops being readable once reads have taken them: a
// loop that waits on it and reads a line when it fires neither misses a line nor
// spins on a partial one. Bytes without a line end do not raise it.
int serialWakeFd(SerialPort* port);
// Lowers the descriptor unless a line end or half a buffer still waits (reads
// lower it by themselves; this is for a caller that gives up on what waits).
void serialWakeAcknowledge(SerialPort* port);
