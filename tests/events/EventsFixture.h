#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "SessionFixture.h"
#include "events/EventLog.h"
#include "events/EventsMT.h"
#include "settings/InOutGroups.h"
#include "settings/SettingField.h"
#include "sim/SimEvents.h"

namespace corvex::test {

// A session linked to the in-process unit; nothing is read on connect, so the only frames on
// the wire are the test's.
class EventsFixture : public QuietSessionFixture {
protected:
    EventLog& Log() { return tool->Events(); }
    EventsMT& Model() { return tool->Events().Model(); }
    InOutGroups& InOut() { return tool->Settings().InOut(); }
    QString Cell(int row, int column) {
        return Model().data(Model().index(row, column), Qt::DisplayRole).toString();
    }
};

// The cells of an exported file as an independent reader sees them (tests/events/read_back.py).
inline QJsonArray ReadBack(const QString& path, QString* failure) {
    QProcess p;
    p.start(QStringLiteral(CORVEX_READBACK_PYTHON), {QStringLiteral(CORVEX_READBACK_SCRIPT), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *failure = QStringLiteral("reader failed (python3-xlrd is installed by scripts/install-deps.sh): ") +
                   QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("sheets")).toArray();
}

}  // namespace corvex::test
