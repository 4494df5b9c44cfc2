// ports: the Corvex units on USB and the serial ports the system lists, with what it knows of them.
#include <QSerialPortInfo>

#include "cli/CliCommand.h"
#include "cli/CliSystemNames.h"
#include "link/TransportFactory.h"

namespace corvex {
namespace {

// An empty USB listing still prints one line, so the output says either way whether any unit was
// found.
void UsbUnits() {
    const QList<UsbUnitInfo> units = ListUsbUnits();
    if (units.isEmpty()) {
        CliOut(QStringLiteral("No Corvex unit on USB (0483:5750)."));
        return;
    }
    // One line per unit, with the --port name that opens exactly it.
    for (const UsbUnitInfo& u : units) {
        // A unit with a serial number is shown under the port name UsbPortNameFor builds from it;
        // one without gets no name of its own.
        QString line = u.serial.isEmpty() ? QStringLiteral("usb (no serial number; only as the first unit)")
                                          : UsbPortNameFor(u.serial);
        line += QStringLiteral("  USB 0483:5750");
        // Each part is added only when known, so no label stands empty.
        if (!u.serial.isEmpty()) line += QStringLiteral("  serial ") + u.serial;
        if (!u.path.isEmpty()) line += QStringLiteral("  at ") + u.path;
        if (!u.product.isEmpty()) line += QStringLiteral("  ") + u.product;
        CliOut(line);
    }
}

// Lists the USB units first, then every serial port the system gives; the exit is done even when
// nothing at all is found.
int Ports() {
    UsbUnits();
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty()) {
        CliOut(CliSystemNames::NoSerialPorts());
        return kExitDone;
    }
    for (const QSerialPortInfo& p : ports) {
        QString line = CliSystemNames::PortToType(p);
        if (!p.description().isEmpty()) line += QStringLiteral("  ") + p.description();
        if (!p.manufacturer().isEmpty()) line += QStringLiteral(" (") + p.manufacturer() + QLatin1Char(')');
        // Vendor and product are shown only as a pair, each as four hex digits with leading zeros:
        // 0x403 becomes 0403.
        if (p.hasVendorIdentifier() && p.hasProductIdentifier())
            line += QStringLiteral("  USB %1:%2")
                        .arg(p.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                        .arg(p.productIdentifier(), 4, 16, QLatin1Char('0'));
        if (!p.serialNumber().isEmpty()) line += QStringLiteral("  serial ") + p.serialNumber();
        CliOut(line);
    }
    return kExitDone;
}

}  // namespace

// With needsUnit false it opens no port, and RunUnit refuses it as a command for a run over many
// units.
CORVEX_CLI_COMMAND({.name = QStringLiteral("ports"),
                    .summary = QStringLiteral("list the units on USB (serial number, where plugged in) and the serial ports"),
                    .options = {},
                    .needsUnit = false,
                    .inBootloader = false,
                    .check = {},
                    .run = [](CliContext&) { return Ports(); },
                    .withoutUnit = {}});

}  // namespace corvex
