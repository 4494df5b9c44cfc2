#include "cli/FleetPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace corvex::fleet {

bool ExpandGlob(const QString& entry, QStringList* ports, QString* error) {
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    // A bare name is a device under /dev, as a single port name is.
    const QString dir = slash >= 0 ? entry.left(slash + 1) : QStringLiteral("/dev/");
    const QString name = entry.mid(slash + 1);
    if (IsGlob(dir)) {
        *error = QStringLiteral("%1: only the last part of a port path may hold a wildcard").arg(entry);
        return false;
    }
    return ExpandGlobInFolder(entry, dir, name, ports, error);
}

namespace {

bool ProcessAlive(qint64 pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Lock files "LCK..ttyUSB0" as serial programs (Qt's serial port among them) leave them.
QString LockOwner(const QString& deviceName) {
    static const QStringList kDirs{QStringLiteral("/var/lock"), QStringLiteral("/run/lock"),
                                   QStringLiteral("/var/spool/locks"), QStringLiteral("/tmp"),
                                   QDir::tempPath()};
    for (const QString& dir : kDirs) {
        QFile f(dir + QStringLiteral("/LCK..") + deviceName);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> lines = f.read(4096).split('\n');
        const qint64 pid = lines.value(0).trimmed().toLongLong();
        if (!ProcessAlive(pid)) continue;
        const QString app = QString::fromLocal8Bit(lines.value(1).trimmed());
        return app.isEmpty() ? QStringLiteral("in use by process %1").arg(pid)
                             : QStringLiteral("in use by %1 (process %2)").arg(app).arg(pid);
    }
    return {};
}

}  // namespace

QString PortInUse(const QString& port) {
    // A bare name is a device under /dev, as the port opens it.
    const QString path = port.contains(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) return {};  // not there: opening it says so
    // A lock is named after the port as it was opened: "ttyUSB0" for /dev/ttyUSB0, the whole path
    // with '_' for '/' elsewhere.
    for (const QString& p : {QDir::cleanPath(info.absoluteFilePath()), canonical}) {
        QString name = p.startsWith(QLatin1String("/dev/")) ? p.mid(5) : p;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (const QString owner = LockOwner(name); !owner.isEmpty()) return owner;
    }
    // A serial program holding the port exclusively refuses every other opener.
    const int fd = ::open(QFile::encodeName(canonical).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return errno == EBUSY ? QStringLiteral("in use by another program") : QString();
}

QString DeviceKey(const QString& port, bool* serialPort) {
    // A bare name is a device under /dev, as the port opens it.
    const QString path = port.contains(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    *serialPort = !canonical.isEmpty();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

QString WithoutDeviceFolder(const QString& port) {
    return port.startsWith(QLatin1String("/dev/")) ? port.mid(5) : port;
}

QString SystemSafeName(const QString& name) {
    return name;
}

}  // namespace corvex::fleet
