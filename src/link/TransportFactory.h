#pragma once

#include <QString>

#include <memory>

namespace corvex {

class Transport;

// The port name "USB" (any case) is the first Corvex unit on USB; every other name is a
// serial port.
bool IsUsbPortName(const QString& portName);
inline const QString kUsbPortName = QStringLiteral("USB");

// The transport a port name stands for on this machine.
std::unique_ptr<Transport> CreateTransport(const QString& portName);

// What to tell a technician whose system does not let this user open the unit.
QString UsbPermissionHint();

}  // namespace corvex
