// identify: the unit's identity, versions and identifiers.
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CliCommand.h"
#include "protocol/DeviceIdentity.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

QJsonObject DeviceJson(DeviceIdentity& id) {
    return QJsonObject{{QStringLiteral("identity"), id.IdentityText()},
                       {QStringLiteral("firmware"), id.FirmwareVersion()},
                       {QStringLiteral("hardware"), id.HardwareVersion()},
                       {QStringLiteral("bootloader"), id.BootloaderMode()},
                       {QStringLiteral("serial"), id.SerialNumber()},
                       {QStringLiteral("sim"), id.SimId()},
                       {QStringLiteral("operator"), id.OperatorId()}};
}

int Identify(ServiceTool& tool, bool json) {
    DeviceIdentity& id = tool.GetSession().Identity();
    if (json) {
        CliOut(QString::fromUtf8(QJsonDocument(DeviceJson(id)).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        CliOut(QStringLiteral("Identity:    %1").arg(id.IdentityText()));
        CliOut(QStringLiteral("Firmware:    %1").arg(id.FirmwareVersion(), 0, 'f', 2));
        CliOut(QStringLiteral("Hardware:    %1").arg(id.HardwareVersion(), 0, 'f', 2));
        CliOut(QStringLiteral("Boot loader: %1")
                .arg(id.BootloaderMode() ? QStringLiteral("yes") : QStringLiteral("no")));
        CliOut(QStringLiteral("Serial:      %1").arg(id.SerialNumber()));
        CliOut(QStringLiteral("SIM:         %1").arg(id.SimId()));
        CliOut(QStringLiteral("Operator:    %1").arg(id.OperatorId()));
    }
    return 0;
}

}  // namespace

CORVEX_CLI_COMMAND({.name = QStringLiteral("identify"),
                    .summary = QStringLiteral("print the unit's identity, versions and identifiers"),
                    .options = {},
                    .needsUnit = true,
                    .inBootloader = true,
                    .check = {},
                    .run = [](CliContext& c) { return Identify(c.tool, c.parser.isSet(QStringLiteral("json"))); }});

}  // namespace corvex
