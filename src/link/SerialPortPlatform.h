#pragma once

#include <QSerialPort>
#include <QString>

namespace corvex {

// The platform's part of the serial transport.
class SerialPortPlatform {
public:
    // Why a serial port did not open, in words a technician can act on. Qt's own text is kept
    // for the cases not told apart.
    static QString OfOpenFailure(const QString& name, QSerialPort::SerialPortError error,
                                 const QString& qtText);
    // How often to start a read while the port is open, in ms; 0: never, the port signals what
    // arrives.
    static int ReadPollMs();
    // The port is still there to be opened (an adapter pulled out takes its port with it).
    static bool PortExists(const QString& name);
};

}  // namespace corvex
