#include "firmware/IniFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace corvex {

namespace {

// Whether this user may create files in the folder (or could create it): a portable copy
// unpacked anywhere, unlike one installed under Program Files.
bool Writable(const QString& folder) {
    QDir dir(folder);
    const bool existed = dir.exists();
    if (!existed && !QDir().mkpath(folder)) return false;
    QTemporaryFile probe(dir.filePath(QStringLiteral("probe-XXXXXX.tmp")));
    const bool ok = probe.open();
    probe.close();
    if (!existed) {
        probe.remove();
        QDir().rmdir(folder);
    }
    return ok;
}

}  // namespace

// Beside the executable, where that folder is writable; otherwise per user under %LOCALAPPDATA%.
QString IniFolder::Path() {
    // Decided once: the answer does not change while the program runs.
    static const QString path = Choose();
    return path;
}

QString IniFolder::Choose() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("QVTool_INI"));
    if (!QCoreApplication::applicationDirPath().isEmpty() && Writable(beside)) return beside;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);  // %LOCALAPPDATA%
    if (base.isEmpty()) base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("Corvex/corvex-service-tool/QVTool_INI"));
}

}  // namespace corvex
