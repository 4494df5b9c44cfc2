/*
 * Reads the main window's and monitor's stored interface state from QSettings. Any value that is
 * missing or out of range is replaced by a default, so a hand-edited file cannot produce an
 * unusable layout.
 */
#include "tool/WindowStore.h"

#include <QSettings>
#include <QVariant>

#include "tool/StoredPlacement.h"

namespace corvex {

// Returns 0 for anything that is not a usable width. For example, "abc", -5 and 200000 all give 0,
// while 800 gives 800.
int StoredWidth(const QVariant& value) {
    bool ok = false;
    const int w = value.toInt(&ok);
    return ok && w > 0 && w <= StoredPlacement::kLimit ? w : 0;
}

WindowStore WindowStore::Read(QSettings& s, int languages, int defaultLanguage) {
    WindowStore w;
    w.maximized = s.value(QStringLiteral("QVServMainF/Maximized"), false).toBool();
    w.mainPWidth = StoredWidth(s.value(QStringLiteral("MainP/Width")));
    s.beginGroup(QStringLiteral("NumbersGrid"));
    for (const QString& column : s.childKeys())
        if (const int width = StoredWidth(s.value(column)); width > 0) w.numbersGrid.insert(column, width);
    s.endGroup();
    w.dockChecked = s.value(QStringLiteral("DockCB/Checked"), true).toBool();
    w.transferViewVisible = s.value(QStringLiteral("TransferViewVisibleCB/Checked"), false).toBool();
    const QString type = s.value(QStringLiteral("Port/Type")).toString();
    // Any other type leaves portType at its default.
    if (type == QLatin1String("USB") || type == QLatin1String("COM")) w.portType = type;
    w.portName = s.value(QStringLiteral("Port/Name")).toString();
    bool ok = false;
    const int language = s.value(QStringLiteral("LanguageCBox/ItemIndex"), defaultLanguage).toInt(&ok);
    // The stored index must lie in [0, languages). For example, with 3 languages, a stored 5 falls
    // back to defaultLanguage.
    w.language = ok && language >= 0 && language < languages ? language : defaultLanguage;
    return w;
}

MonitorStore MonitorStore::Read(QSettings& s, int defaultDockedWidth) {
    MonitorStore m;
    m.dockMode = s.value(QStringLiteral("DockModeCB/Checked"), true).toBool();
    m.stayOnTop = s.value(QStringLiteral("StayOnTopCB/Checked"), false).toBool();
    const int stored = StoredWidth(s.value(QStringLiteral("TransferViewM/DockedWidth")));
    // kMinDockedWidth is a floor that applies even to defaultDockedWidth.
    m.dockedWidth = qMax(kMinDockedWidth, stored > 0 ? stored : defaultDockedWidth);
    return m;
}

}  // namespace corvex
