#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QHash>

#include <functional>
#include <mutex>

namespace corvex::fleet {

// A list of ports as the command line gives it: "--port a,b", a glob "/dev/ttyUSB*", "usb:all"
// and the lines of --ports-from, expanded to one port a unit.

// "--port" holds more than one unit, or may (a list, a glob, usb:all).
bool IsPortList(const QString& portOption);
bool IsGlob(const QString& entry);
bool IsUsbAll(const QString& entry);

// The entries of a ports file: one a line; blank lines and lines starting with '#' are skipped.
bool ReadPortsFile(const QString& path, QStringList* entries, QString* error);

// Each entry expanded: a glob to the paths it matches (sorted), usb:all to what usbAll gives
// ("usb:SERIAL" each). A glob that matches nothing, or usb:all without a unit, is an error.
bool ExpandPorts(const QStringList& entries, const std::function<QStringList()>& usbAll, QStringList* ports,
                 QString* error);

// Why a unit cannot be run before anything is sent to it; empty when it can.
struct Conflict {
    QString text;
    int exitCode = 0;
};
// Entries naming a device an earlier entry names (symbolic links resolved, a USB serial number
// twice) and serial ports another program holds (a live lock file, or opened exclusively).
QList<Conflict> FindConflicts(const QStringList& ports);

// The platform's parts (FleetPortsPosix.cpp, FleetPortsWin.cpp).
// A glob expanded to the ports it names, sorted: a bare name among the system's serial ports.
bool ExpandGlob(const QString& entry, QStringList* ports, QString* error);
// The files in dir whose names match the pattern name, sorted; entry names the glob in errors.
bool ExpandGlobInFolder(const QString& entry, const QString& dir, const QString& name, QStringList* ports,
                        QString* error);
// What identifies the device a serial port name opens, so two names of one device are found;
// *serialPort: the device is there and may be held by another program.
QString DeviceKey(const QString& port, bool* serialPort);
// The program holding a serial port, when one does (a lock file's owner, or the port refusing a
// second opener); empty when free.
QString PortInUse(const QString& port);
// A port name without the system's device folder ("/dev/", "\\.\").
QString WithoutDeviceFolder(const QString& port);
// A name that is already free of separators, made safe as a file name on this system.
QString SystemSafeName(const QString& name);

// {serial}, {port} (made safe for a file name) and {n} in a file name pattern.
bool HasPlaceholder(const QString& pattern);
QString FileSafe(const QString& port);
// A serial number as a file name: letters, digits, "_", "-" and "." (not first) as they are, every
// other character as "%XX" of its UTF-8 bytes, so that different serial numbers give different
// names.
QString SerialFileName(const QString& serial);

// The files the units of one run write: a file is one unit's, whichever unit comes to it first.
class FileClaims {
public:
    struct Claim {
        int n = 0;    // the unit's place in the list; 0: nobody's
        QString who;  // how that unit is named ("/dev/ttyUSB0, serial LIFT/7")
    };
    // From any unit's thread: the file becomes unit n's, and an empty claim comes back, unless
    // another unit has it; then that unit's claim comes back and nothing changes.
    Claim Take(const QString& path, int n, const QString& who);

private:
    std::mutex mutex_;
    QHash<QString, Claim> owners_;
};
QString ExpandPattern(const QString& pattern, const QString& serial, const QString& port, int n);

}  // namespace corvex::fleet
