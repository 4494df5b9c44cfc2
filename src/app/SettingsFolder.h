#pragma once

#include <QString>

namespace corvex {

// Where the window state lives: the folder "QVTool_INI". On Linux and macOS under the user's
// configuration folder, since the program's own folder is not writable there; on Windows beside
// the executable where that folder is writable (a portable copy), else under %LOCALAPPDATA%.
class SettingsFolder {
public:
    static QString Path();
    static QString MainWindowIni();     // "QVTool.ini"
    static QString MonitorWindowIni();  // "QVToolTransferView.ini"
    // Creates the folder when missing; true when it had to be created now.
    static bool Create();
    // The folder of the last file chosen in any file dialog ("Dialogs/LastFolder" in
    // "QVTool.ini"); the user's documents folder before the first choice or when it is gone.
    static QString LastFileFolder();
    static void RememberFileOf(const QString& filePath);
    // An INI file the user hid stays hidden although writing replaces it: NoteHidden at start,
    // KeepHidden after the last write.
    static void NoteHidden();
    static void KeepHidden();
};

}  // namespace corvex
