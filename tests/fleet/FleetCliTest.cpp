#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "ToolProcesses.h"

namespace corvex::test {

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QJsonObject> JsonRows(const QString& path) {
    QList<QJsonObject> rows;
    for (const QJsonValue& v : QJsonDocument::fromJson(Read(path)).object().value(QStringLiteral("units")).toArray())
        rows.append(v.toObject());
    return rows;
}

// The tool's CSV dialect: UTF-8 after a byte order mark, ';' between cells, quoted fields that
// may hold the separator, quotes and line breaks.
QList<QStringList> CsvRows(const QString& path) {
    const QByteArray bytes = Read(path);
    if (!bytes.startsWith("\xEF\xBB\xBF")) ADD_FAILURE() << path.toStdString() << " has no byte order mark";
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) field += text[++i];
            else if (c == QLatin1Char('"')) quoted = false;
            else field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row.append(field);
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    return rows;
}

// The line on which the faulty unit hangs up, counted from its first: halfway through each
// command (the connect sequence takes the first lines).
constexpr int kLoadConfigLoseLinkAt = 11;  // the write of the one group that differs
constexpr int kClockLoseLinkAt = 6;   // the clock read back after the set
constexpr int kSaveConfigLoseLinkAt = 8;  // within the settings dump

// Eight simulated units, each behind a link of its own name so that a unit can be started
// again for the next command under the same port.
class Building {
public:
    static constexpr int kUnits = 8;
    static constexpr int kSilent = 3;    // never answers
    static constexpr int kLosesLink = 6;  // hangs up halfway

    Building() : sims_(kUnits + 1) {}
    QString Port(int i) const { return dir_.filePath(QStringLiteral("unit%1").arg(i)); }
    static QString Serial(int i) { return QStringLiteral("CVX%1").arg(7000000 + i); }
    static QString Sim(int i) { return QStringLiteral("89359019900000000%1").arg(i); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString PtyPath(int i) const { return sims_[i] ? sims_[i]->Path() : QString(); }

    bool Start(int i, const QStringList& extra = {}) {
        sims_[i].reset();
        sims_[i] = std::make_unique<SimProcess>(QStringList{QStringLiteral("--link"), Port(i), QStringLiteral("--serial"),
                                                            Serial(i), QStringLiteral("--sim-id"), Sim(i)} +
                                                extra);
        return !sims_[i]->Path().isEmpty();
    }
    bool StartAll(int loseLinkAt) {
        for (int i = 1; i <= kUnits; ++i) {
            QStringList extra;
            if (i == kSilent) extra = {QStringLiteral("--silent"), QStringLiteral("91")};
            if (i == kLosesLink) extra = {QStringLiteral("--lose-link-at"), QString::number(loseLinkAt)};
            if (!Start(i, extra)) return false;
        }
        return true;
    }
    bool RestartLosingLinkAt(int loseLinkAt) {
        return Start(kLosesLink, {QStringLiteral("--lose-link-at"), QString::number(loseLinkAt)});
    }
    QStringList Ports() const {
        QStringList p;
        for (int i = 1; i <= kUnits; ++i) p.append(Port(i));
        return p;
    }

private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<SimProcess>> sims_;
};

// Six units done, the silent one stopped at connecting, the other one lost its link during the
// command and says how far it got; rows in the order of the list.
void ExpectSixDoneTwoFailed(const QList<QJsonObject>& rows, const Building& b, const QString& command,
                            bool progressReported) {
    ASSERT_EQ(rows.size(), Building::kUnits);
    for (int i = 1; i <= Building::kUnits; ++i) {
        const QJsonObject& r = rows[i - 1];
        SCOPED_TRACE(QJsonDocument(r).toJson().toStdString());
        EXPECT_EQ(r.value(QStringLiteral("n")).toInt(), i);
        EXPECT_EQ(r.value(QStringLiteral("port")).toString(), b.Port(i));
        EXPECT_TRUE(r.value(QStringLiteral("command")).toString().startsWith(command));
        EXPECT_FALSE(r.value(QStringLiteral("start")).toString().isEmpty());
        EXPECT_LE(r.value(QStringLiteral("start")).toString(), r.value(QStringLiteral("end")).toString());
        if (i == Building::kSilent) {
            EXPECT_EQ(r.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
            EXPECT_EQ(r.value(QStringLiteral("exitCode")).toInt(), 1);
            EXPECT_EQ(r.value(QStringLiteral("stage")).toString(), QStringLiteral("connecting"));
            EXPECT_FALSE(r.value(QStringLiteral("error")).toString().isEmpty());
            EXPECT_TRUE(r.value(QStringLiteral("serial")).toString().isEmpty());
            continue;
        }
        EXPECT_EQ(r.value(QStringLiteral("serial")).toString(), Building::Serial(i));
        EXPECT_EQ(r.value(QStringLiteral("sim")).toString(), Building::Sim(i));
        EXPECT_TRUE(r.value(QStringLiteral("identityBefore")).toString().contains(QStringLiteral("FW: 4.21")));
        if (i == Building::kLosesLink) {
            EXPECT_EQ(r.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
            EXPECT_EQ(r.value(QStringLiteral("exitCode")).toInt(), 1);
            EXPECT_EQ(r.value(QStringLiteral("stage")).toString(), command.section(QLatin1Char(' '), 0, 0));
            EXPECT_TRUE(r.value(QStringLiteral("error")).toString().contains(QStringLiteral("link lost"), Qt::CaseInsensitive));
            // The cause in the technician's words, not the system's "No such file or directory".
            EXPECT_TRUE(r.value(QStringLiteral("error")).toString().contains(QStringLiteral("the port went away")));
            EXPECT_FALSE(r.value(QStringLiteral("error")).toString().contains(QStringLiteral("No such file")));
            if (progressReported) {
                EXPECT_FALSE(r.value(QStringLiteral("howFar")).toString().isEmpty());
            }
            EXPECT_TRUE(r.value(QStringLiteral("identityAfter")).toString().isEmpty());
            continue;
        }
        EXPECT_EQ(r.value(QStringLiteral("result")).toString(), QStringLiteral("done"));
        EXPECT_EQ(r.value(QStringLiteral("exitCode")).toInt(), 0);
        EXPECT_EQ(r.value(QStringLiteral("stage")).toString(), QStringLiteral("done"));
        EXPECT_TRUE(r.value(QStringLiteral("error")).toString().isEmpty());
        EXPECT_EQ(r.value(QStringLiteral("identityAfter")).toString(), r.value(QStringLiteral("identityBefore")).toString());
    }
}

void ExpectLinePerUnit(const CliResult& r, const Building& b) {
    const QString out = QString::fromUtf8(r.out);
    for (int i = 1; i <= Building::kUnits; ++i) {
        const bool fails = i == Building::kSilent || i == Building::kLosesLink;
        EXPECT_TRUE(out.contains(b.Port(i) + (fails ? QStringLiteral("  failed (exit 1)") : QStringLiteral("  done"))))
            << i << " " << out.toStdString();
    }
    EXPECT_TRUE(out.contains(QStringLiteral("8 units: 6 done, 2 failed"))) << out.toStdString();
    // Every line is marked with the unit it is about; none of a unit's words goes out unmarked.
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool marked = line.startsWith(QLatin1String("8 units: "));
        for (int i = 1; i <= Building::kUnits; ++i)
            marked = marked || line.startsWith(b.Port(i) + QLatin1Char(':')) || line.startsWith(b.Port(i) + QLatin1String("  "));
        EXPECT_TRUE(marked) << line.toStdString();
    }
}

}  // namespace

// A building's eight units: upload a configuration, set the clocks, back every unit up to a
// file of its own; one unit never answers and one loses its link halfway through each command.
TEST(FleetCliTest, EightUnitsTwoFaulty) {
    Building b;
    // The configuration to upload: a unit's own, with the call duration changed.
    ASSERT_TRUE(b.Start(1));
    const QString config = b.Path(QStringLiteral("building.txt"));
    CliResult r = RunCli({QStringLiteral("--port"), b.Port(1), QStringLiteral("save-config"), config});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray text = Read(config);
    const qsizetype at = text.indexOf("$$381,");
    ASSERT_GE(at, 0);
    const qsizetype lineEnd = text.indexOf("\r\n", at);
    const QByteArray line = text.mid(at, lineEnd - at);
    text.replace(line, line.left(line.lastIndexOf(',') + 1) + "25");
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // A comma list.
    ASSERT_TRUE(b.StartAll(kLoadConfigLoseLinkAt));
    const QString loadReport = b.Path(QStringLiteral("load.json"));
    r = RunCli({QStringLiteral("--port"), b.Ports().join(QLatin1Char(',')), QStringLiteral("load-config"), config,
                QStringLiteral("--upload"), QStringLiteral("--yes"), QStringLiteral("--report"), loadReport});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    ExpectLinePerUnit(r, b);
    ExpectSixDoneTwoFailed(JsonRows(loadReport), b, QStringLiteral("load-config"), true);

    // A glob, and a CSV report.
    // The other units keep what they were sent; the one that hung up comes back for the next.
    ASSERT_TRUE(b.RestartLosingLinkAt(kClockLoseLinkAt));
    const QString clockReport = b.Path(QStringLiteral("clock.csv"));
    r = RunCli({QStringLiteral("--port"), b.Path(QStringLiteral("unit*")), QStringLiteral("clock"), QStringLiteral("--set"),
                QStringLiteral("now"), QStringLiteral("--report"), clockReport});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    ExpectLinePerUnit(r, b);
    const QList<QStringList> csv = CsvRows(clockReport);
    ASSERT_EQ(csv.size(), 1 + Building::kUnits);
    EXPECT_EQ(csv[0].join(QLatin1Char(',')),
              QStringLiteral("n,port,serial,sim,identity_before,identity_after,command,result,exit_code,error,stage,"
                             "how_far,start,end"));
    for (int i = 1; i <= Building::kUnits; ++i) {
        const QStringList& row = csv[i];
        ASSERT_EQ(row.size(), 14);
        EXPECT_EQ(row[1], b.Port(i));
        EXPECT_EQ(row[6], QStringLiteral("clock --set now"));
        const bool fails = i == Building::kSilent || i == Building::kLosesLink;
        EXPECT_EQ(row[7], fails ? QStringLiteral("failed") : QStringLiteral("done"));
        EXPECT_EQ(row[8], fails ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(row[9].isEmpty(), !fails) << row[9].toStdString();
        EXPECT_EQ(row[10], i == Building::kSilent ? QStringLiteral("connecting")
                           : fails                ? QStringLiteral("clock")
                                                  : QStringLiteral("done"));
    }

    // A ports file, and a backup file a unit named by its serial number.
    ASSERT_TRUE(b.RestartLosingLinkAt(kSaveConfigLoseLinkAt));
    const QString list = b.Path(QStringLiteral("building-ports.txt"));
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("# block A\n" + b.Ports().join(QLatin1Char('\n')) + "\n").toUtf8());
    }
    ASSERT_TRUE(QDir(b.Path(QString())).mkpath(QStringLiteral("backup")));
    const QString saveReport = b.Path(QStringLiteral("save.json"));
    r = RunCli({QStringLiteral("--ports-from"), list, QStringLiteral("save-config"), b.Path(QStringLiteral("backup/{serial}.txt")),
                QStringLiteral("--report"), saveReport});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    ExpectLinePerUnit(r, b);
    const QList<QJsonObject> saveRows = JsonRows(saveReport);
    ExpectSixDoneTwoFailed(saveRows, b, QStringLiteral("save-config"), true);
    for (int i = 1; i <= Building::kUnits; ++i) {
        // What each unit printed is in its own row: the file it saved, named by its own serial.
        const QJsonArray output = saveRows.value(i - 1).value(QStringLiteral("output")).toArray();
        const bool fails = i == Building::kSilent || i == Building::kLosesLink;
        ASSERT_EQ(output.size(), fails ? 0 : 1) << i;
        if (!fails) {
            EXPECT_EQ(output.first().toString(),
                      QStringLiteral("saved ") + b.Path(QStringLiteral("backup/%1.txt").arg(Building::Serial(i))));
        }
    }
    for (int i = 1; i <= Building::kUnits; ++i) {
        const QByteArray saved = Read(b.Path(QStringLiteral("backup/%1.txt").arg(Building::Serial(i))));
        if (i == Building::kSilent || i == Building::kLosesLink) {
            EXPECT_TRUE(saved.isEmpty()) << i;
        } else {
            EXPECT_TRUE(saved.contains(",25\r\n")) << i;  // the upload reached it
            EXPECT_EQ(saved.count("$$155,"), 495) << i;
        }
    }
    EXPECT_EQ(QDir(b.Path(QStringLiteral("backup"))).entryList(QDir::Files).size(), 6);
}

namespace {
QJsonObject Row(const QList<QJsonObject>& rows, int n) { return rows.value(n - 1); }
}  // namespace

// A device named twice and a port another program holds are said per unit before anything is
// sent; the free unit still runs.
TEST(FleetCliTest, ConflictsAreSaidBeforeAnythingIsSent) {
    Building b;
    ASSERT_TRUE(b.Start(1));
    ASSERT_TRUE(b.Start(2));
    QSerialPort holder;
    holder.setPortName(b.Port(2));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    const QString report = b.Path(QStringLiteral("r.json"));
    const CliResult r = RunCli({QStringLiteral("--port"), b.Port(1) + QLatin1Char(',') + b.PtyPath(1) + QLatin1Char(',') + b.Port(2),
                                QStringLiteral("identify"), QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
    const QList<QJsonObject> rows = JsonRows(report);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(Row(rows, 1).value(QStringLiteral("result")).toString(), QStringLiteral("done"));
    EXPECT_EQ(Row(rows, 1).value(QStringLiteral("output")).toArray().size(), 7);  // identify's lines
    EXPECT_EQ(Row(rows, 2).value(QStringLiteral("result")).toString(), QStringLiteral("not run"));
    EXPECT_EQ(Row(rows, 2).value(QStringLiteral("exitCode")).toInt(), 2);
    EXPECT_TRUE(Row(rows, 2).value(QStringLiteral("error")).toString().contains(QStringLiteral("same device as entry 1")));
    EXPECT_EQ(Row(rows, 3).value(QStringLiteral("result")).toString(), QStringLiteral("not run"));
    EXPECT_EQ(Row(rows, 3).value(QStringLiteral("exitCode")).toInt(), 1);
    EXPECT_TRUE(Row(rows, 3).value(QStringLiteral("error")).toString().contains(QStringLiteral("in use")));
    EXPECT_EQ(Row(rows, 3).value(QStringLiteral("stage")).toString(), QStringLiteral("checking the port"));
    // Nothing reached the held unit, so nothing came back from it.
    EXPECT_FALSE(holder.waitForReadyRead(300));
}

// Unit files are one unit's each: serial numbers that differ give files that differ, and two
// units that would still write one file (the same serial number) never share it.
TEST(FleetCliTest, EachUnitFileIsOneUnits) {
    Building b;
    ASSERT_TRUE(b.Start(1, {QStringLiteral("--serial"), QStringLiteral("LIFT/7")}));
    ASSERT_TRUE(b.Start(2, {QStringLiteral("--serial"), QStringLiteral("LIFT_7")}));
    ASSERT_TRUE(b.Start(3, {QStringLiteral("--serial"), QStringLiteral(".")}));
    ASSERT_TRUE(b.Start(4, {QStringLiteral("--serial"), QStringLiteral(" ")}));
    ASSERT_TRUE(QDir(b.Path(QString())).mkpath(QStringLiteral("out")));
    const QString ports = QStringList{b.Port(1), b.Port(2), b.Port(3), b.Port(4)}.join(QLatin1Char(','));
    CliResult r = RunCli({QStringLiteral("--port"), ports, QStringLiteral("save-config"), b.Path(QStringLiteral("out/{serial}.txt"))});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList names{QStringLiteral("LIFT%2F7.txt"), QStringLiteral("LIFT_7.txt"), QStringLiteral("%2E.txt"),
                            QStringLiteral("%20.txt")};
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(QDir(b.Path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name), sorted);
    const QStringList serials{QStringLiteral("LIFT/7"), QStringLiteral("LIFT_7"), QStringLiteral("."), QStringLiteral(" ")};
    for (int i = 0; i < 4; ++i) {
        const QByteArray saved = Read(b.Path(QStringLiteral("out/") + names[i]));
        // The header names the unit (a blank serial number is left out there).
        EXPECT_TRUE(saved.contains("; serial " + serials[i].trimmed().toUtf8() + "; saved")) << names[i].toStdString();
        EXPECT_TRUE(r.out.contains((QStringLiteral("saved ") + b.Path(QStringLiteral("out/") + names[i])).toUtf8()))
            << r.out.toStdString();
    }

    // Two units with one serial number: one of them writes the file, the other writes nothing
    // and says whose file it is.
    ASSERT_TRUE(b.Start(1, {QStringLiteral("--serial"), QStringLiteral("LIFT_7")}));
    ASSERT_TRUE(QDir(b.Path(QString())).mkpath(QStringLiteral("same")));
    const QString report = b.Path(QStringLiteral("r.json"));
    r = RunCli({QStringLiteral("--port"), b.Port(1) + QLatin1Char(',') + b.Port(2), QStringLiteral("save-config"),
                b.Path(QStringLiteral("same/{serial}.txt")), QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("2 units: 1 done")) << r.out.toStdString();
    const QList<QJsonObject> rows = JsonRows(report);
    ASSERT_EQ(rows.size(), 2);
    QStringList results{rows[0].value(QStringLiteral("result")).toString(), rows[1].value(QStringLiteral("result")).toString()};
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("done"), QStringLiteral("refused")}));
    const QJsonObject refused = rows[0].value(QStringLiteral("result")).toString() == QLatin1String("refused") ? rows[0] : rows[1];
    EXPECT_TRUE(refused.value(QStringLiteral("error")).toString().contains(QStringLiteral("is the file of unit")))
        << refused.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(QDir(b.Path(QStringLiteral("same"))).entryList(QDir::Files), QStringList{QStringLiteral("LIFT_7.txt")});

    // Serial numbers that differ only in case name one file where case does not count (Windows,
    // macOS, a FAT memory stick): the second unit is refused here too.
    ASSERT_TRUE(b.Start(1, {QStringLiteral("--serial"), QStringLiteral("LIFT7a")}));
    ASSERT_TRUE(b.Start(2, {QStringLiteral("--serial"), QStringLiteral("LIFT7A")}));
    ASSERT_TRUE(QDir(b.Path(QString())).mkpath(QStringLiteral("case")));
    r = RunCli({QStringLiteral("--port"), b.Port(1) + QLatin1Char(',') + b.Port(2), QStringLiteral("save-config"),
                b.Path(QStringLiteral("case/{serial}.txt"))});
    EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("2 units: 1 done")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("is the file of unit")) << r.out.toStdString();
    EXPECT_EQ(QDir(b.Path(QStringLiteral("case"))).entryList(QDir::Files).size(), 1);
}

// What cannot work per unit is refused: one file for all, a question without --yes or --no, a
// command without a unit, a report of an unknown kind.
TEST(FleetCliTest, WhatCannotBeAnsweredPerUnitIsRefused) {
    Building b;
    ASSERT_TRUE(b.Start(1));
    ASSERT_TRUE(b.Start(2));
    const QString two = b.Port(1) + QLatin1Char(',') + b.Port(2);
    const QString same = b.Path(QStringLiteral("same.txt"));
    CliResult r = RunCli({QStringLiteral("--port"), two, QStringLiteral("save-config"), same});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("{serial}")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(same));
    r = RunCli({QStringLiteral("--port"), two, QStringLiteral("ports")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("'ports' does not talk to a unit; it takes no list of ports")) << r.err.toStdString();
    const QString txtReport = b.Path(QStringLiteral("r.txt"));
    r = RunCli({QStringLiteral("--port"), two, QStringLiteral("identify"), QStringLiteral("--report"), txtReport});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains((QStringLiteral("--report ") + txtReport + QStringLiteral(": the report is FILE.csv or FILE.json"))
                                   .toUtf8()))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(txtReport));

    // The restart asks; without an answer each unit says so and is not restarted.
    const QString report = b.Path(QStringLiteral("restart.json"));
    r = RunCli({QStringLiteral("--port"), two, QStringLiteral("restart"), QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
    for (const QJsonObject& row : JsonRows(report)) {
        EXPECT_EQ(row.value(QStringLiteral("result")).toString(), QStringLiteral("refused"));
        EXPECT_TRUE(row.value(QStringLiteral("error")).toString().contains(QStringLiteral("--yes or --no")))
            << row.value(QStringLiteral("error")).toString().toStdString();
    }
    r = RunCli({QStringLiteral("--port"), two, QStringLiteral("restart"), QStringLiteral("--no")});
    EXPECT_EQ(r.exitCode, 3) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("2 units: 0 done, 2 failed")) << r.out.toStdString();
}

// The CSV report holds what units say about themselves: a serial number that reads as a formula
// starts with an apostrophe, and a SIM number keeps every digit.
TEST(FleetCli, CsvReportCellsNeverRunAsFormulas) {
    QTemporaryDir dir;
    SimProcess formula({QStringLiteral("--serial"), QStringLiteral("=1+1"), QStringLiteral("--sim-id"),
                        QStringLiteral("8937001234567890123")});
    SimProcess at({QStringLiteral("--serial"), QStringLiteral("@SUM(1;2)")});
    ASSERT_FALSE(formula.Path().isEmpty());
    ASSERT_FALSE(at.Path().isEmpty());
    const QString report = dir.filePath(QStringLiteral("r.csv"));
    const CliResult r = RunCli({QStringLiteral("--port"), formula.Path() + QLatin1Char(',') + at.Path(),
                                QStringLiteral("identify"), QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QList<QStringList> rows = CsvRows(report);
    ASSERT_EQ(rows.size(), 3);
    ASSERT_EQ(rows[1].size(), 14);
    ASSERT_EQ(rows[2].size(), 14);
    EXPECT_EQ(rows[1][2], QStringLiteral("'=1+1"));
    EXPECT_EQ(rows[1][3], QStringLiteral("8937001234567890123"));
    EXPECT_EQ(rows[2][2], QStringLiteral("'@SUM(1;2)"));
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            EXPECT_FALSE(cell.startsWith(QLatin1Char('=')) || cell.startsWith(QLatin1Char('@')) ||
                         cell.startsWith(QLatin1Char('+')) || cell.startsWith(QLatin1Char('-')))
                << cell.toStdString();
}

// Ctrl+C stops every unit and still leaves the report, each row saying how far it got: the
// units reading stop after their current request, the one still waiting for its unit's first
// answer stops waiting.
TEST(FleetCliTest, InterruptStopsEveryUnitAndKeepsTheReport) {
    Building b;
    for (int i = 1; i <= 2; ++i) ASSERT_TRUE(b.Start(i, {QStringLiteral("--delay"), QStringLiteral("500")}));
    ASSERT_TRUE(b.Start(Building::kSilent, {QStringLiteral("--silent"), QStringLiteral("91")}));
    const QString report = b.Path(QStringLiteral("stopped.csv"));
    QProcess cli;
    cli.start(QStringLiteral(CORVEX_CLI_PATH),
              {QStringLiteral("--port"), QStringList{b.Port(1), b.Port(2), b.Port(Building::kSilent)}.join(QLatin1Char(',')),
               QStringLiteral("save-config"), b.Path(QStringLiteral("{n}.txt")), QStringLiteral("--report"), report});
    ASSERT_TRUE(cli.waitForStarted());
    QThread::msleep(3500);  // connected and reading: each answer takes 500 ms
    SendSignal(cli, SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 130) << cli.readAllStandardError().toStdString();
    const QList<QStringList> rows = CsvRows(report);
    ASSERT_EQ(rows.size(), 4);
    for (int i = 1; i <= 3; ++i) {
        const QStringList& row = rows[i];
        SCOPED_TRACE(row.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(row[7], QStringLiteral("stopped"));
        EXPECT_FALSE(QFile::exists(b.Path(QStringLiteral("%1.txt").arg(i))));
        if (i < 3) {
            EXPECT_EQ(row[10], QStringLiteral("save-config"));
            EXPECT_FALSE(row[11].isEmpty());  // how far the read got
        } else {
            EXPECT_EQ(row[8], QStringLiteral("130"));
            EXPECT_EQ(row[9], QStringLiteral("stopped by Ctrl+C"));  // not the closed link's consequences
            EXPECT_EQ(row[10], QStringLiteral("connecting"));
        }
    }
}

// A script on standard input is read once and sent to every unit, not to whichever unit reads
// first.
TEST(FleetCliTest, AScriptFromStandardInputReachesEveryUnit) {
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("script.json"));
    QProcess cli;
    cli.start(QStringLiteral(CORVEX_CLI_PATH),
              {QStringLiteral("--port"), QStringLiteral("demo,demo,demo"), QStringLiteral("script"), QStringLiteral("-"),
               QStringLiteral("--report"), report});
    ASSERT_TRUE(cli.waitForStarted());
    cli.write("$$381,1,25\n");
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QList<QJsonObject> rows = JsonRows(report);
    ASSERT_EQ(rows.size(), 3);
    for (const QJsonObject& row : rows) {
        const QStringList output = row.value(QStringLiteral("output")).toVariant().toStringList();
        EXPECT_TRUE(output.value(0).startsWith(QLatin1String("> $$381,1,25,"))) << output.join(QLatin1Char('|')).toStdString();
    }
}

// The many-units report opens in columns where a double click in Excel sends it: the events
// CSV's dialect, also on Windows (simulated units in the program).
TEST(FleetCliTest, CsvReportHasTheEventsCsvDialect) {
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("units.csv"));
    const CliResult r = RunCli({QStringLiteral("--port"), QStringLiteral("demo,demo"), QStringLiteral("identify"),
                                QStringLiteral("--report"), report});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QByteArray bytes = Read(report);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFn;port;serial;sim;identity_before;identity_after;command;result;"
                                 "exit_code;error;stage;how_far;start;end\r\n"))
        << bytes.left(200).toStdString();
    const QList<QStringList> rows = CsvRows(report);
    ASSERT_EQ(rows.size(), 3);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(rows[i].size(), 14) << rows[i].join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows[i][0], QString::number(i));
        EXPECT_EQ(rows[i][1], QStringLiteral("demo"));
        EXPECT_FALSE(rows[i][2].isEmpty());
        EXPECT_EQ(rows[i][7], QStringLiteral("done"));
    }
}

}  // namespace corvex::test
