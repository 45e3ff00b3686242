#pragma once
// Finding and identifying the meter: the connection at start, the connection on
// demand before a command that needs the meter, and the automatic search over
// parity, port and baud rate.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "serial/serial.h"

class MAIN_WIN;

// The search order's baud rates: every rate a port can be set to, each once.
inline constexpr std::array<std::int32_t, 5> autoConnectBauds = {1200, 9600, 19200, 4800, 2400};
static_assert(autoConnectBauds.size() == SERIAL_BAUD_RATES.size() &&
                  std::ranges::all_of(SERIAL_BAUD_RATES,
                                      [](std::int32_t rate) {
                                          return std::ranges::count(autoConnectBauds, rate) == 1;
                                      }),
              "the search tries every supported baud rate once");

// Splits the "ID" reply in place at "," (runs of commas are one separator,
// leading commas skipped) into its first three fields. Each field is cut to its
// buffer; a missing field gives the empty text.
void splitIdentity(char* idReply, char* model, std::size_t modelSize, char* version,
                   std::size_t versionSize, char* serial, std::size_t serialSize);

// splitIdentity of mainWindow's idReply into its meterModel, meterVersion, meterSerial.
void parseIdentity(MAIN_WIN& mainWindow);

// identifyMeter with mainWindow's settings into its idReply, at the link's buffer
// sizes; the event manager then waits on the link as it now stands. 0 when the
// meter answered (the link left open), else the link's code.
std::int16_t identifyWithSettings(MAIN_WIN& mainWindow);

// The saved settings first, then the 30-try search; Esc between tries stops it.
// 0 when a meter answered (its settings kept, identity parsed), else LINK_FAILED.
std::int16_t autoConnect(MAIN_WIN& mainWindow);

// Does nothing while connected; otherwise autoConnect, then the status line, the
// connected flag and (unless the user stopped the search) MSG_COMM_FAILED.
void ensureConnected(MAIN_WIN& mainWindow);

// The attempt at program start: STATUS_CONNECTING, then as ensureConnected.
void startupConnect(MAIN_WIN& mainWindow);

// Keeps the event manager waiting on the open link's receive notification (and on
// nothing once the link is closed). Call after anything that opens or closes it.
void syncLinkWakeSource();
