/*
 * Turns the port entries of a command line into one port a unit, marks entries that must not run,
 * and builds per-unit file names. ExpandPorts walks the entries in order and hands each one to the
 * usbAll callback, to the platform's ExpandGlob (which lists a folder through ExpandGlobInFolder)
 * or straight to the output. FindConflicts then keys every port so that two names of one device
 * are caught, and asks the platform whether a serial port is busy. ExpandPattern fills file name
 * patterns through SerialFileName and FileSafe, and FileClaims, shared by the unit threads behind
 * its mutex, gives each file to the first unit that takes it.
 */
#include "cli/FleetPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace corvex::fleet {

bool IsGlob(const QString& entry) {
    return entry.contains(QLatin1Char('*')) || entry.contains(QLatin1Char('?')) || entry.contains(QLatin1Char('['));
}

bool IsUsbAll(const QString& entry) { return entry.trimmed().compare(QLatin1String("usb:all"), Qt::CaseInsensitive) == 0; }

// A single plain port with no comma, wildcard or usb:all is one unit; "[" alone already counts as
// a glob.
bool IsPortList(const QString& portOption) {
    return portOption.contains(QLatin1Char(',')) || IsGlob(portOption) || IsUsbAll(portOption);
}

bool ReadPortsFile(const QString& path, QStringList* entries, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    // A trailing newline leaves an empty last piece, which is dropped like a blank line; "#" is
    // tested after trimming, so an indented comment is skipped too.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) entries->append(line);
    }
    return true;
}

bool ExpandGlobInFolder(const QString& entry, const QString& dir, const QString& name, QStringList* ports,
                        QString* error) {
    // Device files are "system" entries; links under /dev/serial/by-id are followed.
    const QStringList found =
        QDir(dir).entryList({name}, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    if (found.isEmpty()) {
        *error = QStringLiteral("%1: no port matches").arg(entry);
        return false;
    }
    // dir is joined as it stands, so it must end with a separator, as ExpandGlob's folder does;
    // the names arrive sorted.
    for (const QString& f : found) ports->append(dir + f);
    return true;
}

bool ExpandPorts(const QStringList& entries, const std::function<QStringList()>& usbAll, QStringList* ports,
                 QString* error) {
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty()) continue;
        if (IsUsbAll(entry)) {
            // A missing callback counts as no unit on USB. Expansions keep entry order and
            // duplicates stay in; FindConflicts reports them.
            const QStringList units = usbAll ? usbAll() : QStringList();
            if (units.isEmpty()) {
                *error = QStringLiteral("usb:all: no unit on USB");
                return false;
            }
            ports->append(units);
        } else if (IsGlob(entry)) {
            if (!ExpandGlob(entry, ports, error)) return false;
        } else {
            ports->append(entry);
        }
    }
    // Entries that are all blank end here.
    if (ports->isEmpty()) {
        *error = QStringLiteral("the list of ports is empty");
        return false;
    }
    return true;
}

QList<Conflict> FindConflicts(const QStringList& ports) {
    // One slot per port, index-aligned; an exit code of 0 means the unit may run.
    QList<Conflict> conflicts(ports.size());
    QHash<QString, int> firstEntry;  // device key -> index
    for (int i = 0; i < ports.size(); ++i) {
        const QString& port = ports[i];
        QString key;
        bool serialPort = false;
        // "demo" is never keyed, so any number of demo entries run.
        if (port.compare(QLatin1String("demo"), Qt::CaseInsensitive) == 0) {
            continue;  // each simulated unit is a unit of its own
        } else if (port.startsWith(QLatin1String("usb"), Qt::CaseInsensitive) && !port.contains(QLatin1Char('/'))) {
            // The serial after "usb:" keeps its case while the prefix is lowered: "USB:LIFT7" and
            // "usb:LIFT7" both key "usb:LIFT7".
            key = port.toLower() == QLatin1String("usb") ? QStringLiteral("usb") : QStringLiteral("usb:") + port.mid(4);
        } else {
            key = DeviceKey(port, &serialPort);
        }
        // A repeat gets exit code 2 and a 1-based reference: for ports [a, b, a], entry 3 says
        // "the same device as entry 1 (a)". It is not checked for use.
        if (firstEntry.contains(key)) {
            const int first = firstEntry.value(key);
            conflicts[i] = {QStringLiteral("the same device as entry %1 (%2); not run twice").arg(first + 1).arg(ports[first]),
                            2};
            continue;
        }
        firstEntry.insert(key, i);
        // Only a first entry whose device exists is checked for another holder; a busy one gets
        // exit code 1.
        if (serialPort)
            if (const QString busy = PortInUse(port); !busy.isEmpty()) conflicts[i] = {busy, 1};
    }
    return conflicts;
}

bool HasPlaceholder(const QString& pattern) {
    return pattern.contains(QLatin1String("{serial}")) || pattern.contains(QLatin1String("{port}")) ||
           pattern.contains(QLatin1String("{n}"));
}

QString FileSafe(const QString& port) {
    QString name = WithoutDeviceFolder(port);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    name.replace(unsafe, QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.'))) name.replace(0, 1, QLatin1Char('_'));
    return SystemSafeName(name);
}

QString SerialFileName(const QString& serial) {
    const QString& name = serial;
    // Every other character is written as %XX of its UTF-8 bytes, "%" too, so that two different
    // serial numbers never give one file name ("LIFT/7" and "LIFT_7", "." and " ").
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool safe = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                          c == QLatin1Char('-') || (c == QLatin1Char('.') && i > 0);
        if (safe) {
            out += c;
            continue;
        }
        // A surrogate pair is encoded as one character, so its four UTF-8 bytes stay valid;
        // "LIFT/7" becomes "LIFT%2F7".
        const qsizetype length = c.isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        for (const char byte : name.mid(i, length).toUtf8())
            out += QLatin1Char('%') + QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
        i += length - 1;
    }
    // A name the system keeps for a device (NUL, COM3.txt on Windows) has the last letter of its
    // device name written as %XX too: still one file per serial number, and no device.
    if (SystemSafeName(out) != out) {
        // The letter before the first dot, else the last letter, is encoded: "NUL" gives "NU%4C"
        // and "COM3.txt" gives "COM%33.txt".
        const qsizetype last = (out.contains(QLatin1Char('.')) ? out.indexOf(QLatin1Char('.')) : out.size()) - 1;
        const QString code = QStringLiteral("%1").arg(out[last].unicode(), 2, 16, QLatin1Char('0')).toUpper();
        out.replace(last, 1, QLatin1Char('%') + code);
    }
    return out;
}

FileClaims::Claim FileClaims::Take(const QString& path, int n, const QString& who) {
    // Names that differ only in case are one file on Windows and macOS.
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toCaseFolded();
    std::lock_guard lock(mutex_);
    const auto it = owners_.constFind(key);
    // The same unit taking its own file again gets an empty claim back.
    if (it != owners_.cend() && it->n != n) return *it;
    owners_.insert(key, {n, who});
    return {};
}

QString ExpandPattern(const QString& pattern, const QString& serial, const QString& port, int n) {
    QString out = pattern;
    // The encoded serial holds no braces, so the later replacements cannot match inside it.
    out.replace(QLatin1String("{serial}"), SerialFileName(serial));
    out.replace(QLatin1String("{port}"), FileSafe(port));
    out.replace(QLatin1String("{n}"), QString::number(n));
    return out;
}

}  // namespace corvex::fleet
