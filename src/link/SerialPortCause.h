#pragma once

#include <QSerialPort>
#include <QString>

namespace corvex {

// Why a serial port did not open, in words a technician can act on: the platform's part of the
// serial transport. Qt's own text is kept for the cases not told apart.
class SerialPortCause {
public:
    static QString OfOpenFailure(const QString& name, QSerialPort::SerialPortError error,
                                 const QString& qtText);
};

}  // namespace corvex
