#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace corvex {

class HidDevice;
struct HidMatch;
class Transport;

// The port name "USB" (any case) is the first Corvex unit on USB, "USB:SERIAL" the unit with
// that USB serial number; every other name is a serial port.
bool IsUsbPortName(const QString& portName);
inline const QString kUsbPortName = QStringLiteral("USB");
// The serial number a "USB:SERIAL" port name asks for; empty for "USB" and serial ports.
QString UsbSerialOf(const QString& portName);
// The port name that opens exactly this unit.
QString UsbPortNameFor(const QString& serial);

// The transport a port name stands for on this machine.
std::unique_ptr<Transport> CreateTransport(const QString& portName);
// A USB transport over a given HID backend, filtered as the port name says.
std::unique_ptr<Transport> CreateUsbTransport(const QString& portName, std::unique_ptr<HidDevice> device);

// The HID backend USB port names and ListUsbUnits use: hidapi unless one is set (the in-memory
// bus of tests and the demo). An empty function restores hidapi.
using HidBackend = std::function<std::unique_ptr<HidDevice>()>;
void SetHidBackend(HidBackend backend);
std::unique_ptr<HidDevice> CreateHidDevice();

// One Corvex unit on USB (0483:5750), once even when it shows several HID interfaces.
struct UsbUnitInfo {
    QString serial;   // USB serial number, empty when the unit has none
    QString path;     // where it is plugged in (USB port chain)
    QString product;  // product string
};
QList<UsbUnitInfo> ListUsbUnits();
QList<UsbUnitInfo> ListUsbUnits(HidDevice& backend);

// What to tell a technician whose system does not let this user open the unit.
QString UsbPermissionHint();

}  // namespace corvex
