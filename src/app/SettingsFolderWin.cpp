#include "app/SettingsFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <windows.h>

#include <string>

#include "firmware/IniFolder.h"

namespace corvex {

namespace {

bool hiddenMain = false;
bool hiddenMonitor = false;

bool IsHidden(const QString& path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

void Hide(const QString& path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_HIDDEN))
        ::SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

QString SettingsFolder::Path() {
    // Tests keep their state in a throw-away folder of their own, never beside the program.
    if (QStandardPaths::isTestModeEnabled()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (base.isEmpty()) base = QDir::homePath();
        return QDir(base).filePath(QStringLiteral("QVTool_INI"));
    }
    // The command line reads the firmware keys from the same folder.
    return IniFolder::Path();
}

// Writing an INI file replaces it with a new one, which is not hidden.
void SettingsFolder::NoteHidden() {
    hiddenMain = IsHidden(MainWindowIni());
    hiddenMonitor = IsHidden(MonitorWindowIni());
}

void SettingsFolder::KeepHidden() {
    if (hiddenMain) Hide(MainWindowIni());
    if (hiddenMonitor) Hide(MonitorWindowIni());
}

}  // namespace corvex
