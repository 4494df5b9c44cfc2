#include "link/SerialPortCause.h"

namespace corvex {

// A COM port is opened by one program at a time; Windows refuses a second one access.
QString SerialPortCause::OfOpenFailure(const QString& name, QSerialPort::SerialPortError error,
                                       const QString& qtText) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral(
                       "%1 does not exist: the adapter may be unplugged, or the name is mistyped "
                       "(Device Manager lists the COM ports).")
                .arg(name);
        case QSerialPort::PermissionError:
            return QStringLiteral("%1 is in use by another program.").arg(name);
        default:
            return QStringLiteral("%1: %2").arg(name, qtText);
    }
}

}  // namespace corvex
