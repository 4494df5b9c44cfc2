#include "link/SerialPortPlatform.h"

namespace corvex {

// A COM port is opened by one program at a time; Windows refuses a second one access.
QString SerialPortPlatform::OfOpenFailure(const QString& name, QSerialPort::SerialPortError error,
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

// Some serial drivers never signal arriving bytes to the wait Qt's serial port uses (Wine's COM
// port on a pseudo-terminal is one): a read started this often picks them up all the same.
int SerialPortPlatform::ReadPollMs() { return 10; }

}  // namespace corvex
