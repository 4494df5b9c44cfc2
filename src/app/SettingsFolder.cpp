#include "app/SettingsFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace corvex {

QString SettingsFolder::Path() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (base.isEmpty()) base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("QVTool_INI"));
}

QString SettingsFolder::MainWindowIni() {
    return QDir(Path()).filePath(QStringLiteral("QVTool.ini"));
}

QString SettingsFolder::MonitorWindowIni() {
    return QDir(Path()).filePath(QStringLiteral("QVToolTransferView.ini"));
}

bool SettingsFolder::Create() {
    const QString path = Path();
    if (QDir(path).exists()) return false;
    return QDir().mkpath(path);
}

}  // namespace corvex
