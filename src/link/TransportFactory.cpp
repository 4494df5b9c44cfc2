#include "link/TransportFactory.h"

#include "link/HIDComm.h"
#include "link/HidapiDevice.h"
#include "link/SerialTransport.h"

namespace corvex {

bool IsUsbPortName(const QString& portName) { return portName.compare(kUsbPortName, Qt::CaseInsensitive) == 0; }

std::unique_ptr<Transport> CreateTransport(const QString& portName) {
    if (IsUsbPortName(portName)) return std::make_unique<HIDComm>(std::make_unique<HidapiDevice>());
    return std::make_unique<SerialTransport>(portName);
}

QString UsbPermissionHint() {
    return QStringLiteral(
        "The USB unit (0483:5750) was found, but this user may not open it. Install the udev rule "
        "70-corvex.rules (sudo install -m 644 packaging/70-corvex.rules /etc/udev/rules.d/ && sudo udevadm "
        "control --reload-rules && sudo udevadm trigger), then unplug the unit and plug it in again.");
}

}  // namespace corvex
