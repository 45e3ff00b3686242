#pragma once
#include <memory>
#include <string>

#include "serial/port.h"

namespace serial {

// Opens a terminal device: raw 8N1 (or 8 with odd/even parity), exclusive, with a
// thread that moves bytes between the device and the port's buffers.
std::unique_ptr<SerialPort> openDevicePort(const SerialSettings& settings, const std::string& path,
                                           int& result);

} // namespace serial
