#include "firmware/IniFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace corvex {

// The program's own folder is not writable on Linux and macOS: the user's configuration folder.
QString IniFolder::Path() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("Corvex/corvex-service-tool/QVTool_INI"));
}

}  // namespace corvex
