#include "cli/CliSystemNames.h"

namespace corvex {

// The system's location is "\\.\COM5"; the name typed everywhere on Windows is "COM5".
QString CliSystemNames::PortToType(const QSerialPortInfo& port) { return port.portName(); }

QString CliSystemNames::PortKind() { return QStringLiteral("a COM port such as COM3"); }

QString CliSystemNames::ExamplePort() { return QStringLiteral("COM3"); }

QString CliSystemNames::ExampleGlob() { return QStringLiteral("COM*"); }

// As IniFolder chooses it: beside the program where that folder is writable (a portable copy),
// else per user.
QString CliSystemNames::SettingsFile() {
    return QStringLiteral(
        "%LOCALAPPDATA%\\Corvex\\corvex-service-tool\\QVTool_INI\\QVTool.ini, or QVTool_INI\\QVTool.ini "
        "beside the program where that folder is writable");
}

QString CliSystemNames::NoSerialPorts() {
    return QStringLiteral("No COM ports found (Device Manager lists them under \"Ports (COM & LPT)\").");
}

// The offscreen platform on Windows reads fonts only from QT_QPA_FONTDIR or a "fonts" folder
// beside Qt, which a technician's PC has not: every letter of the PDF would be a box. The
// windows platform takes the system's fonts (Segoe UI, Arial, Tahoma hold Cyrillic and the
// Lithuanian letters) and opens no window for a PDF.
QByteArray CliSystemNames::ReportPlatform() { return QByteArrayLiteral("windows"); }

}  // namespace corvex
