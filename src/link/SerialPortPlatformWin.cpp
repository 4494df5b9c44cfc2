#include "link/SerialPortPlatform.h"

#include <QSerialPortInfo>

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

// Windows lists the COM ports that are there; "\\.\COM12" is COM12.
bool SerialPortPlatform::PortExists(const QString& name) {
    QString bare = name;
    if (bare.startsWith(QLatin1String("\\\\.\\")) || bare.startsWith(QLatin1String("//./"))) bare = bare.mid(4);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.portName().compare(bare, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace corvex
