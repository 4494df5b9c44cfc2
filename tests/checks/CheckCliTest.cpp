/*
 * Runs corvex-cli as a separate process against corvex-sim on a pseudo-terminal and checks its
 * exit codes and output formats. The first test walks a unit from its factory state to a passing
 * check. It reads the unit to a JSON file, edits two groups, uploads them, waits for the logged
 * test call, and checks again in JSON and in Lithuanian. The second test reads a short stream of
 * status frames as CSV and rejects a clash of output flags. Each test needs its own simulator,
 * because the first one changes the unit's settings.
 */
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "ToolProcesses.h"

namespace corvex::test {
namespace {

// An output that is not a JSON object parses to an empty object, so the checks on it fail instead
// of crashing.
QJsonObject JsonOf(const QByteArray& out) { return QJsonDocument::fromJson(out).object(); }

// check against corvex-sim: exit 1 on a unit in its factory state (with a line a check), 2 for
// bad input before anything is sent, 0 once the unit is set up as a lift alarm and has placed
// its test call.
TEST(CheckCli, ExitCodesFollowTheChecks) {
    SimProcess sim({QStringLiteral("--numbers"), QStringLiteral("1"), QStringLiteral("--call-after"),
                    QStringLiteral("1")});
    ASSERT_FALSE(sim.Path().isEmpty());
    const QString port = sim.Path();

    const CliResult factory = RunCli({QStringLiteral("--port"), port, QStringLiteral("check")});
    EXPECT_EQ(factory.exitCode, 1) << factory.err.toStdString();
    const QList<QByteArray> lines = factory.out.trimmed().split('\n');
    // The text output has one line per check, eight in the fixed check order, so periodic-test
    // comes first.
    ASSERT_EQ(lines.size(), 8) << factory.out.toStdString();
    // The result word is padded to a column before the check id.
    EXPECT_TRUE(lines[0].startsWith("fail     periodic-test")) << lines[0].toStdString();

    // Both an extra word and an unknown language code count as bad input, giving exit 2.
    for (const QStringList& bad : {QStringList{QStringLiteral("check"), QStringLiteral("extra")},
                                   QStringList{QStringLiteral("check"), QStringLiteral("--language"), QStringLiteral("xx")}}) {
        const CliResult r = RunCli(QStringList{QStringLiteral("--port"), port} + bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
    }

    // Set the unit up: a test call every 24 hours, the alarm signal from input 1.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unit.json"));
    // The read writes the whole unit to JSON. Only its setup and en8128 groups are edited and sent
    // back.
    ASSERT_EQ(RunCli({QStringLiteral("--port"), port, QStringLiteral("read"), QStringLiteral("--out"), file}).exitCode, 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonObject setup = doc.value(QStringLiteral("setup")).toObject();
    // Type 2 with 24 hours is a report that the periodic-test check passes; the check fails on
    // type 0 (off) and type 1 (SMS only).
    setup.insert(QStringLiteral("autoReport"), QJsonObject{{QStringLiteral("hours"), 24}, {QStringLiteral("type"), 2}});
    QJsonObject en = doc.value(QStringLiteral("en8128")).toObject();
    // Taking the alarm from input 1 makes the en81-28 check pass.
    en.insert(QStringLiteral("alarmSignal"), 1);
    // The upload file holds only the two edited groups.
    const QJsonObject upload{{QStringLiteral("setup"), setup}, {QStringLiteral("en8128"), en}};
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(upload).toJson());
    f.close();
    // --yes answers upload's confirmation so the run does not wait for input.
    const CliResult up = RunCli({QStringLiteral("--port"), port, QStringLiteral("--yes"), QStringLiteral("upload"),
                                 QStringLiteral("--from"), file});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    QThread::msleep(1200);  // the test call is logged a second after the unit's start

    const CliResult good = RunCli({QStringLiteral("--port"), port, QStringLiteral("--json"), QStringLiteral("check")});
    const QJsonObject json = JsonOf(good.out);
    EXPECT_EQ(good.exitCode, 0) << good.out.toStdString() << good.err.toStdString();
    EXPECT_TRUE(json.value(QStringLiteral("pass")).toBool());
    const QJsonArray checks = json.value(QStringLiteral("checks")).toArray();
    ASSERT_EQ(checks.size(), 8);
    // Index 7 is the last check in the fixed order. It passes only once the call logged after the
    // upload is in the event log.
    EXPECT_EQ(checks[7].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("test-call-seen"));
    EXPECT_EQ(checks[7].toObject().value(QStringLiteral("result")).toString(), QStringLiteral("pass"));

    const CliResult lt = RunCli({QStringLiteral("--port"), port, QStringLiteral("check"), QStringLiteral("--language"),
                                 QStringLiteral("lt")});
    EXPECT_EQ(lt.exitCode, 0);
    // "kas 24 val." is the Lithuanian form of the 24-hour interval, the same wording ChecksTest
    // pins.
    EXPECT_TRUE(QString::fromUtf8(lt.out).contains(QStringLiteral("kas 24 val."))) << lt.out.toStdString();
}

// status --watch --csv: a header, then one line a frame whose time carries its zone.
TEST(CheckCli, StatusWatchCsvHasAHeaderAndOneLineAFrame) {
    // A short status interval lets three frames arrive well inside the command's time limit.
    SimProcess sim({QStringLiteral("--status-interval"), QStringLiteral("100")});
    ASSERT_FALSE(sim.Path().isEmpty());
    const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("status"), QStringLiteral("--watch"),
                                QStringLiteral("--csv"), QStringLiteral("--count"), QStringLiteral("3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    // --count 3 gives three data lines below the header.
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0].trimmed(),
              "time,inputs,outputs,charger,signal_percent,supply_V,battery_V,stepup_V,onboard_V,complete");
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].trimmed().split(',');
        ASSERT_EQ(f.size(), 10) << lines[i].toStdString();
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(f[0]), Qt::ISODateWithMs);
        // A stamp written with a Z or an offset parses to UTC or OffsetFromUTC. A stamp without a
        // zone would parse as LocalTime.
        EXPECT_TRUE(t.isValid() && t.timeSpec() != Qt::LocalTime) << f[0].toStdString();
        EXPECT_LT(qAbs(t.secsTo(QDateTime::currentDateTime())), 60);
        // Column 4 is signal_percent, which the simulator reports as 74, and column 9 is the
        // complete flag.
        EXPECT_EQ(f[4], "74");
        EXPECT_EQ(f[9], "1");
    }
    const CliResult both = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("--json"),
                                   QStringLiteral("status"), QStringLiteral("--csv")});
    // --json and --csv cannot be combined, so this is bad input and exits with 2.
    EXPECT_EQ(both.exitCode, 2);
}

}  // namespace
}  // namespace corvex::test
