#pragma once

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace corvex::fleet {

class FileClaims;

// The command line of a run over many units: the program's options, every command's, the
// simulated unit's, and the list's own.
void BuildParser(QCommandLineParser& parser);
inline const QString kPortsFrom = QStringLiteral("ports-from");
inline const QString kReport = QStringLiteral("report");
// The prefix of monitor lines on a unit's stderr, so they are not taken for its messages.
inline const QString kMonitorPrefix = QStringLiteral("monitor: ");
// What a unit says when the run's Ctrl+C stopped it outside an operation; what it says after
// that is the stop's consequence, not the unit's fault.
inline const QString kStoppedText = QStringLiteral("stopped by Ctrl+C");

// What became of one unit: its thread writes the unit's part, the run adds the rest.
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
};

// How the run stops one unit (its first Ctrl+C): the request reaches the unit's thread between
// two of its events, where the unit's handler runs.
class UnitStop {
public:
    // From any thread; a request made before the unit attached runs when it does.
    void Request();
    // In the unit's thread: handler runs there, in context's thread, until Detach.
    void Attach(QObject* context, std::function<void()> handler);
    void Detach();

private:
    std::mutex mutex_;
    QObject* context_ = nullptr;
    std::function<void()> handler_;
    bool requested_ = false;
};

// One unit's run, in a thread of its own with its own link: connect, fill the file patterns,
// run the command. arguments are the unit's command line (its port in --port); r comes with its
// n and port and gets the unit's part. Returns the unit's exit code.
// files holds the files the run's units write: a unit whose file another unit has is refused
// before it writes anything (exit 2).
int RunUnit(const QStringList& arguments, UnitResult& r, UnitStop& stop, FileClaims& files);

// The report of a run: FILE.csv or FILE.json, one row a unit.
bool ReportFormatKnown(const QString& path);
bool WriteReport(const QString& path, const QList<UnitResult>& units, int exitCode, QString* error);

// Local time with its offset, to the millisecond.
QString TimeText(const QDateTime& t);

}  // namespace corvex::fleet
