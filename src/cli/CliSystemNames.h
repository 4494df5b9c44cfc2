#pragma once

#include <QByteArray>
#include <QSerialPortInfo>
#include <QString>

namespace corvex {

// Names the command line shows that differ between systems: the port a technician types, the
// examples of help and where the window keeps its settings.
class CliSystemNames {
public:
    // A serial port as --port takes it ("/dev/ttyUSB0", "COM5").
    static QString PortToType(const QSerialPortInfo& port);
    // What a serial port is called here, for "--port PORT is required (...)".
    static QString PortKind();
    static QString ExamplePort();
    static QString ExampleGlob();
    // The window's settings file as the help names it, in the system's own notation.
    static QString SettingsFile();
    // Said when the system lists no serial port.
    static QString NoSerialPorts();
    // The Qt platform the service report draws its PDF on: one without a display that finds
    // the system's own fonts.
    static QByteArray ReportPlatform();
};

}  // namespace corvex
