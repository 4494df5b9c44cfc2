#pragma once

#include <QMap>
#include <QString>

class QSettings;
class QVariant;

namespace corvex {

// What the window keeps in its INI files besides its places (StoredPlacement): grid column
// widths, the monitor's state, the port and the language. Read back whatever a hand edit or a
// broken disk left there: a width is kept only between 1 and StoredPlacement::kLimit (a
// hand-edited 2147483647 would overflow the grid's arithmetic), the language only when it is
// one of the window's, the port type only when it is "USB" or "COM".
struct WindowStore {
    bool maximized = false;
    int mainPWidth = 0;              // "MainP/Width"; 0: none stored
    QMap<QString, int> numbersGrid;  // "NumbersGrid/<column>"
    bool dockChecked = true;
    bool transferViewVisible = false;
    QString portType;  // "USB", "COM" or empty
    QString portName;
    int language = 0;

    static WindowStore Read(QSettings& settings, int languages, int defaultLanguage);
};

// The monitor's own INI file.
struct MonitorStore {
    bool dockMode = true;
    bool stayOnTop = false;
    int dockedWidth = 0;

    static constexpr int kMinDockedWidth = 200;
    static MonitorStore Read(QSettings& settings, int defaultDockedWidth);
};

// A stored width: kept when it is one a screen can show, 0 otherwise.
int StoredWidth(const QVariant& value);

}  // namespace corvex
