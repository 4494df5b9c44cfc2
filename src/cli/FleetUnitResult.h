#pragma once

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace corvex::fleet {

// The command line of a run over many units: the program's options, every command's, the
// simulated unit's, and the list's own.
void BuildParser(QCommandLineParser& parser);
inline const QString kPortsFrom = QStringLiteral("ports-from");
inline const QString kReport = QStringLiteral("report");
// Hidden: a unit's process writes its result to FILE; its number in the list.
inline const QString kUnitResult = QStringLiteral("fleet-unit-result");
inline const QString kUnitNumber = QStringLiteral("fleet-unit-number");
// The prefix of monitor lines on a unit's stderr, so they are not taken for its messages.
inline const QString kMonitorPrefix = QStringLiteral("monitor: ");

// What became of one unit: its process writes the unit's part, the run adds the rest.
struct UnitResult {
    int n = 0;
    QString port;
    QString serial;
    QString sim;
    QString identityBefore;
    QString identityAfter;
    QString command;
    QString result;  // done, failed, declined, refused, stopped, not run
    int exitCode = 0;
    QString error;
    QString stage;   // where it ended: connecting, the command's name, done
    QString howFar;  // the last progress: "group 5 of 18", an operation's own words
    QString linkLost;
    QDateTime start;
    QDateTime end;
    QStringList output;  // what the unit's command printed

    QJsonObject ToJson() const;
    static UnitResult FromJson(const QJsonObject& o);
};

// One unit's run, in its own process: connect, fill the file patterns, run the command.
int RunUnit(const QStringList& arguments);

// The report of a run: FILE.csv or FILE.json, one row a unit.
bool ReportFormatKnown(const QString& path);
bool WriteReport(const QString& path, const QList<UnitResult>& units, int exitCode, QString* error);

// Local time with its offset, to the millisecond.
QString TimeText(const QDateTime& t);

}  // namespace corvex::fleet
