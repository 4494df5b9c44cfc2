// ports: the serial ports the system lists, with what it knows of them.
#include <QSerialPortInfo>

#include "cli/CliCommand.h"

namespace corvex {
namespace {

int Ports() {
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty()) {
        CliOut(QStringLiteral("No serial ports found (a pseudo-terminal is never listed; give its path to --port)."));
        return kExitDone;
    }
    for (const QSerialPortInfo& p : ports) {
        QString line = p.systemLocation();
        if (!p.description().isEmpty()) line += QStringLiteral("  ") + p.description();
        if (!p.manufacturer().isEmpty()) line += QStringLiteral(" (") + p.manufacturer() + QLatin1Char(')');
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

CORVEX_CLI_COMMAND({.name = QStringLiteral("ports"),
                    .summary = QStringLiteral("list the serial ports with their description and USB ids"),
                    .options = {},
                    .needsUnit = false,
                    .inBootloader = false,
                    .check = {},
                    .run = [](CliContext&) { return Ports(); },
                    .withoutUnit = {}});

}  // namespace corvex
