// identify: the unit's identity, versions and identifiers.
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CliCommand.h"
#include "protocol/DeviceIdentity.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// Identifiers the unit did not give are null (JSON) or "(not read)": a cleared field is never
// printed as the unit's value.
QJsonValue Known(bool known, const QString& value) { return known ? QJsonValue(value) : QJsonValue(); }
QString Shown(bool known, const QString& value) { return known ? value : QStringLiteral("(not read)"); }

// Versions and the boot loader flag are always given, and IdentityText goes in as it is, even when
// empty; only the three identifiers can be null.
QJsonObject DeviceJson(DeviceIdentity& id) {
    return QJsonObject{{QStringLiteral("identity"), id.IdentityText()},
                       {QStringLiteral("firmware"), id.FirmwareVersion()},
                       {QStringLiteral("hardware"), id.HardwareVersion()},
                       {QStringLiteral("bootloader"), id.BootloaderMode()},
                       {QStringLiteral("serial"), Known(id.SerialNumberKnown(), id.SerialNumber())},
                       {QStringLiteral("sim"), Known(id.SimIdKnown(), id.SimId())},
                       {QStringLiteral("operator"), Known(id.OperatorIdKnown(), id.OperatorId())}};
}

// Prints all the unit told and then judges it. The result is done only when every identifier was
// read, or when the unit runs its boot loader. Otherwise the missing identifiers are named on
// stderr and the result is kExitUnit.
int Identify(ServiceTool& tool, bool json) {
    Session& session = tool.GetSession();
    DeviceIdentity& id = session.Identity();
    // The boot loader has no identifiers to give.
    QStringList missing;
    // In the boot loader missing stays empty, so identify ends done there, matching its
    // registration with inBootloader.
    if (!id.BootloaderMode()) {
        if (!id.SerialNumberKnown()) missing.append(QStringLiteral("serial number"));
        if (!id.SimIdKnown()) missing.append(QStringLiteral("SIM identifier"));
        if (!id.OperatorIdKnown()) missing.append(QStringLiteral("operator identifier"));
    }
    if (json) {
        // trimmed drops the trailing newline of the indented JSON.
        CliOut(QString::fromUtf8(QJsonDocument(DeviceJson(id)).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        CliOut(QStringLiteral("Identity:    %1").arg(id.IdentityText()));
        // Versions print with two decimals: 1.5 as 1.50.
        CliOut(QStringLiteral("Firmware:    %1").arg(id.FirmwareVersion(), 0, 'f', 2));
        CliOut(QStringLiteral("Hardware:    %1").arg(id.HardwareVersion(), 0, 'f', 2));
        CliOut(QStringLiteral("Boot loader: %1")
                .arg(id.BootloaderMode() ? QStringLiteral("yes") : QStringLiteral("no")));
        if (!id.BootloaderMode()) {
            CliOut(QStringLiteral("Serial:      %1").arg(Shown(id.SerialNumberKnown(), id.SerialNumber())));
            CliOut(QStringLiteral("SIM:         %1").arg(Shown(id.SimIdKnown(), id.SimId())));
            CliOut(QStringLiteral("Operator:    %1").arg(Shown(id.OperatorIdKnown(), id.OperatorId())));
        }
    }
    if (missing.isEmpty()) return kExitDone;
    // Printed after the identity, so what was read still comes out. A missing serial and SIM give
    // "the unit did not give its serial number, SIM identifier", followed by the link's lost
    // reason in brackets when the link was lost.
    CliErr(QStringLiteral("the unit did not give its %1%2")
               .arg(missing.join(QStringLiteral(", ")),
                    session.LinkLost() ? QStringLiteral(" (link lost: %1)").arg(session.LinkLostReason())
                                       : QString()));
    return kExitUnit;
}

}  // namespace

// Runs with a unit open, also in its boot loader; the --json it reads is not one of its own
// options.
CORVEX_CLI_COMMAND({.name = QStringLiteral("identify"),
                    .summary = QStringLiteral("print the unit's identity, versions and identifiers"),
                    .options = {},
                    .needsUnit = true,
                    .inBootloader = true,
                    .check = {},
                    .run = [](CliContext& c) { return Identify(c.tool, c.parser.isSet(QStringLiteral("json"))); },
                    .withoutUnit = {}});

}  // namespace corvex
