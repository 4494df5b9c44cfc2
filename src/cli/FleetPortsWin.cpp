#include "cli/FleetPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <windows.h>

namespace corvex::fleet {

namespace {

// "\\.\COM12" and "//./COM12" are COM12.
QString WithoutDevicePrefix(const QString& port) {
    if (port.startsWith(QLatin1String("\\\\.\\")) || port.startsWith(QLatin1String("//./")))
        return port.mid(4);
    return port;
}

bool IsBareName(const QString& port) {
    return !port.contains(QLatin1Char('/')) && !port.contains(QLatin1Char('\\')) &&
           !port.contains(QLatin1Char(':'));
}

}  // namespace

// A bare pattern ("COM*", "com1?") is matched against the serial ports Windows lists, in any
// case; a pattern with a folder against the files there.
bool ExpandGlob(const QString& raw, QStringList* ports, QString* error) {
    const QString entry = WithoutDevicePrefix(raw);
    if (IsBareName(entry)) {
        const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(entry),
                                       QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            if (match.match(info.portName()).hasMatch() &&
                !found.contains(info.portName(), Qt::CaseInsensitive))
                found.append(info.portName());
        if (found.isEmpty()) {
            *error = QStringLiteral("%1: no port matches").arg(raw);
            return false;
        }
        // COM2 before COM10.
        std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a.compare(b, Qt::CaseInsensitive) < 0;
        });
        ports->append(found);
        return true;
    }
    const QString path = QDir::fromNativeSeparators(entry);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash >= 0 ? path.left(slash + 1) : QString();
    if (IsGlob(dir)) {
        *error = QStringLiteral("%1: only the last part of a port path may hold a wildcard").arg(raw);
        return false;
    }
    return ExpandGlobInFolder(raw, dir, path.mid(slash + 1), ports, error);
}

// Port names are not case-sensitive: com3, COM3 and \\.\COM3 are one port.
QString DeviceKey(const QString& port, bool* serialPort) {
    const QString name = WithoutDevicePrefix(port);
    if (IsBareName(name)) {
        *serialPort = true;
        return name.toUpper();
    }
    *serialPort = false;
    const QFileInfo info(name);
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical).toLower();
}

// A COM port opens for one program at a time: another one holding it refuses us access.
QString PortInUse(const QString& port) {
    const QString name = WithoutDevicePrefix(port);
    if (!IsBareName(name)) return {};
    const std::wstring device = (QStringLiteral("\\\\.\\") + name).toStdWString();
    const HANDLE h =
        ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return {};
    }
    return ::GetLastError() == ERROR_ACCESS_DENIED ? QStringLiteral("in use by another program") : QString();
}

// Names written as on Linux (/dev/ttyUSB0) lose their folder the same way, so a pattern gives
// the same file name on both.
QString WithoutDeviceFolder(const QString& port) {
    const QString name = WithoutDevicePrefix(port);
    return name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : name;
}

// CON, PRN, AUX, NUL, COM1..9 and LPT1..9 name devices, not files, whatever follows them after a
// dot: COM3.txt would write to the port. Such a name gets a '_'.
QString SystemSafeName(const QString& name) {
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = reserved.match(name);
    if (!m.hasMatch()) return name;
    return m.captured(1) + QLatin1Char('_') + m.captured(2);
}

}  // namespace corvex::fleet
