#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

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
#ifdef _WIN32
    // Under Wine the reader is this machine's python3, a Linux program: Wine starts it but cannot
    // wait for it, so its answer comes in a file that appears whole.
    const QString answer = path + QStringLiteral(".readback.json");
    QFile::remove(answer);
    QProcess::startDetached(QStringLiteral(CORVEX_READBACK_PYTHON),
                            {QStringLiteral(CORVEX_READBACK_SCRIPT), path, QStringLiteral("--out"), answer});
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(answer) && waited.elapsed() < 120000) QThread::msleep(50);
    QFile f(answer);
    if (!f.open(QIODevice::ReadOnly)) {
        *failure = QStringLiteral("reader gave no answer (python3-xlrd on the Linux side?)");
        return {};
    }
    const QJsonObject result = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    f.remove();
    if (result.contains(QStringLiteral("error"))) {
        *failure = QStringLiteral("reader failed: ") + result.value(QStringLiteral("error")).toString();
        return {};
    }
    return result.value(QStringLiteral("sheets")).toArray();
#else
    QProcess p;
    p.start(QStringLiteral(CORVEX_READBACK_PYTHON), {QStringLiteral(CORVEX_READBACK_SCRIPT), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *failure = QStringLiteral("reader failed (python3-xlrd is installed by scripts/install-deps.sh): ") +
                   QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("sheets")).toArray();
#endif
}

}  // namespace corvex::test
