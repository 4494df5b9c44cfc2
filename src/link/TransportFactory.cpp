/*
 * Turns a port name into a transport: USB names get an HID-based transport over the current HID
 * backend, and any other name gets a serial port. The backend is a process-wide factory function
 * guarded by a mutex. CreateHidDevice reads it for each USB transport and each unit listing, and
 * falls back to hidapi when none is set. ListUsbUnits enumerates the Corvex vendor and product ids
 * and folds repeated interfaces of one unit into a single entry.
 */
#include "link/TransportFactory.h"

#include <algorithm>
#include <mutex>

#include "link/HIDComm.h"
#include "link/HidapiDevice.h"
#include "link/SerialTransport.h"

namespace corvex {

namespace {

std::mutex gBackendMutex;
HidBackend gBackend;

const QLatin1String kUsbPrefix("USB:");

}  // namespace

bool IsUsbPortName(const QString& portName) {
    // "usb:" with nothing after it is not a USB name, so it falls through to a serial port.
    return portName.compare(kUsbPortName, Qt::CaseInsensitive) == 0 ||
           (portName.startsWith(kUsbPrefix, Qt::CaseInsensitive) && portName.size() > kUsbPrefix.size());
}

QString UsbSerialOf(const QString& portName) {
    if (!IsUsbPortName(portName) || portName.size() <= kUsbPrefix.size()) return {};
    return portName.mid(kUsbPrefix.size());
}

QString UsbPortNameFor(const QString& serial) {
    return serial.isEmpty() ? kUsbPortName : QStringLiteral("usb:") + serial;
}

void SetHidBackend(HidBackend backend) {
    std::lock_guard lock(gBackendMutex);
    gBackend = std::move(backend);
}

std::unique_ptr<HidDevice> CreateHidDevice() {
    HidBackend backend;
    {
        std::lock_guard lock(gBackendMutex);
        // The function is copied under the lock, so the factory itself runs with the mutex
        // released.
        backend = gBackend;
    }
    if (backend) return backend();
    return std::make_unique<HidapiDevice>();
}

std::unique_ptr<Transport> CreateUsbTransport(const QString& portName, std::unique_ptr<HidDevice> device) {
    HidMatch match;
    match.serial = UsbSerialOf(portName);
    auto comm = std::make_unique<HIDComm>(std::move(device), match);
    return comm;
}

std::unique_ptr<Transport> CreateTransport(const QString& portName) {
    if (IsUsbPortName(portName)) return CreateUsbTransport(portName, CreateHidDevice());
    return std::make_unique<SerialTransport>(portName);
}

QList<UsbUnitInfo> ListUsbUnits(HidDevice& backend) {
    QList<UsbUnitInfo> out;
    for (const HidUnitInfo& i : backend.Enumerate(HidMatch::kCorvexVendorId, HidMatch::kCorvexProductId)) {
        // A unit with several HID interfaces is still one unit.
        const bool seen = std::any_of(out.cbegin(), out.cend(), [&i](const UsbUnitInfo& u) {
            // Entries with the same serial but different paths stay separate units.
            return u.serial == i.serial && u.path == i.path;
        });
        if (!seen) out.append({i.serial, i.path, i.product});
    }
    return out;
}

QList<UsbUnitInfo> ListUsbUnits() {
    const std::unique_ptr<HidDevice> backend = CreateHidDevice();
    // A backend factory that returns null yields an empty list.
    return backend ? ListUsbUnits(*backend) : QList<UsbUnitInfo>{};
}

QString UsbPermissionHint() { return HidapiDevice::PermissionHint(); }

}  // namespace corvex
