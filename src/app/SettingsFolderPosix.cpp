#include "app/SettingsFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace corvex {

QString SettingsFolder::Path() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (base.isEmpty()) base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("QVTool_INI"));
}

// A hidden file is one whose name starts with a dot: writing does not change that.
void SettingsFolder::NoteHidden() {}
void SettingsFolder::KeepHidden() {}

}  // namespace corvex
