/*
 * Implements the POSIX side of the serial-platform hooks. OfOpenFailure re-examines the device
 * node with stat, access and a trial open to name a cause more precisely than Qt's error.
 * ReadPollMs returns 0, and PortExists checks that the node still resolves.
 */
#include "link/SerialPortPlatform.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "link/SerialTransport.h"

namespace corvex {

QString SerialPortPlatform::OfOpenFailure(const QString& name, QSerialPort::SerialPortError error,
                                       const QString& qtText) {
    // A bare name such as "ttyUSB0" is taken as /dev/ttyUSB0.
    const QString location = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    const QByteArray path = QFile::encodeName(location);
    struct stat st {};
    // stat follows symbolic links, so a by-id link whose device is gone also fails here.
    if (::stat(path.constData(), &st) != 0)
        return QStringLiteral("%1 does not exist: the adapter may be unplugged, or the name is mistyped.")
            .arg(location);
    if (S_ISDIR(st.st_mode)) return QStringLiteral("%1 is a folder, not a serial port.").arg(location);
    if (!S_ISCHR(st.st_mode)) return QStringLiteral("%1 is a file, not a serial port.").arg(location);
    // This check runs before Qt's PermissionError is consulted, so a node the user cannot read or
    // write gets advice naming its owner and group. The mode is masked with 07777, which keeps the
    // permission and special bits and drops the file type.
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        const struct group* g = ::getgrgid(st.st_gid);
        const struct passwd* u = ::getpwuid(st.st_uid);
        return SerialTransport::PermissionAdvice(
            location, u ? QString::fromLocal8Bit(u->pw_name) : QString::number(st.st_uid),
            g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid), st.st_mode & 07777);
    }
    // Here the user may read and write the node, so Qt's permission error is reported as the port
    // being held by another program.
    if (error == QSerialPort::PermissionError)
        return QStringLiteral("%1 is in use by another program.").arg(location);
    // O_NONBLOCK keeps the trial open from waiting on modem lines, and O_NOCTTY stops it from
    // becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const bool tty = ::isatty(fd);
        ::close(fd);
        // If the trial open itself fails, Qt's text is used below.
        if (!tty) return QStringLiteral("%1 is not a serial port.").arg(location);
    }
    return QStringLiteral("%1: %2").arg(location, qtText);
}

// 0 tells SerialTransport not to start its read-poll timer.
int SerialPortPlatform::ReadPollMs() { return 0; }

// A bare name is a device under /dev, as the port opens it; a link whose device went (by-id
// names of a pulled adapter) counts as gone.
bool SerialPortPlatform::PortExists(const QString& name) {
    const QString location = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    struct stat st {};
    return ::stat(QFile::encodeName(location).constData(), &st) == 0;
}

}  // namespace corvex
