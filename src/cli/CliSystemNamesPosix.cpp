/*
 * Supplies the POSIX forms of system-specific names: a port is its path in the filesystem,
 * examples point under /dev, the settings file lies under the user's config folder, and the report
 * uses Qt's offscreen platform.
 */
#include "cli/CliSystemNames.h"

namespace corvex {

QString CliSystemNames::PortToType(const QSerialPortInfo& port) { return port.systemLocation(); }

QString CliSystemNames::PortKind() { return QStringLiteral("a serial port path"); }

QString CliSystemNames::ExamplePort() { return QStringLiteral("/dev/ttyUSB0"); }

QString CliSystemNames::ExampleGlob() { return QStringLiteral("/dev/ttyUSB*"); }

QString CliSystemNames::SettingsFile() {
    return QStringLiteral("~/.config/Corvex/corvex-service-tool/QVTool_INI/QVTool.ini");
}

QString CliSystemNames::NoSerialPorts() {
    return QStringLiteral("No serial ports found (a pseudo-terminal is never listed; give its path to --port).");
}

// Qt's offscreen platform finds the fonts fontconfig knows.
QByteArray CliSystemNames::ReportPlatform() { return QByteArrayLiteral("offscreen"); }

}  // namespace corvex
