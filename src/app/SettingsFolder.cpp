/*
 * Builds the two INI paths inside the platform's Path(), creates that folder on demand, and keeps
 * the folder of the last chosen file in the main INI, so every file dialog reopens there.
 */
#include "app/SettingsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace corvex {

QString SettingsFolder::MainWindowIni() {
    return QDir(Path()).filePath(QStringLiteral("QVTool.ini"));
}

QString SettingsFolder::MonitorWindowIni() {
    return QDir(Path()).filePath(QStringLiteral("QVToolTransferView.ini"));
}

bool SettingsFolder::Create() {
    const QString path = Path();
    // Returns false both when the folder already exists and when mkpath fails.
    if (QDir(path).exists()) return false;
    return QDir().mkpath(path);
}

QString SettingsFolder::LastFileFolder() {
    const QString stored =
        QSettings(MainWindowIni(), QSettings::IniFormat).value(QStringLiteral("Dialogs/LastFolder")).toString();
    // A stored folder that has since been removed is ignored.
    if (!stored.isEmpty() && QDir(stored).exists()) return stored;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void SettingsFolder::RememberFileOf(const QString& filePath) {
    if (filePath.isEmpty()) return;
    // The folder is made first so QSettings has somewhere to write the file.
    Create();
    QSettings s(MainWindowIni(), QSettings::IniFormat);
    s.setValue(QStringLiteral("Dialogs/LastFolder"), QFileInfo(filePath).absolutePath());
}

}  // namespace corvex
