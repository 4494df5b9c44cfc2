// A command over many units: each unit runs in a thread of its own with its own link and its
// own output, so a unit that hangs, fails or loses its link never holds up or stops the others.
#include "cli/Fleet.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliConsole.h"
#include "cli/CliHelp.h"
#include "cli/CliInterrupt.h"
#include "cli/CliPrompts.h"
#include "cli/FilePatterns.h"
#include "cli/FleetPorts.h"
#include "cli/FleetUnitResult.h"
#include "cli/UnitPipe.h"
#include "link/TransportFactory.h"
#include "session/Session.h"
#include "sim/SimOptionsCli.h"

namespace corvex {

namespace fleet {

void BuildParser(QCommandLineParser& parser) { CliHelp::AddAllOptions(parser); }

namespace {

// Exit codes from least to most serious: done, declined, a unit's failure, bad input,
// interrupted.
int Severity(int code) {
    switch (code) {
        case kExitDone: return 0;
        case kExitDeclined: return 1;
        case kExitUnit: return 2;
        case kExitUsage: return 3;
        case 130: return 4;
        default: return 2;
    }
}

QString ResultWord(int exitCode) {
    switch (exitCode) {
        case kExitDone: return QStringLiteral("done");
        case kExitDeclined: return QStringLiteral("declined");
        case kExitUsage: return QStringLiteral("refused");
        case 130: return QStringLiteral("stopped");
        default: return QStringLiteral("failed");
    }
}

QString Quoted(const QString& arg) {
    if (!arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\'')) &&
        !arg.contains(QLatin1Char('"')))
        return arg;
    QString q = arg;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The arguments without the list's own options: what every unit gets besides its port.
QStringList UnitArguments(const QStringList& arguments) {
    static const QStringList kOwn{QStringLiteral("--port"), QStringLiteral("--") + kPortsFrom,
                                  QStringLiteral("--") + kReport};
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) {
            out += arguments.mid(i);
            break;
        }
        if (kOwn.contains(a)) {
            ++i;  // and its value
            continue;
        }
        bool own = false;
        for (const QString& o : kOwn) own = own || a.startsWith(o + QLatin1Char('='));
        if (!own) out.append(a);
    }
    return out;
}

// Lines a unit wrote to stderr that say what went wrong: not the monitor, not developer
// logging, not an information or an answered question, each once.
QString ErrorText(const QByteArray& stderrBytes) {
    static const QRegularExpression logging(QStringLiteral("^(corvex|qt)\\.[a-z.]+: "));
    QStringList lines;
    for (const QByteArray& raw : stderrBytes.split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(kMonitorPrefix) || line.startsWith(QLatin1String("info: ")) ||
            logging.match(line).hasMatch() ||
            line.endsWith(QLatin1String("[yes]")) || line.endsWith(QLatin1String("[no]")))
            continue;
        if (line.startsWith(QLatin1String("corvex-cli: "))) line = line.mid(12);
        if (line.startsWith(QLatin1String("error: "))) line = line.mid(7);
        if (!lines.contains(line)) lines.append(line);
    }
    QString text;
    for (const QString& line : lines) {
        if (!text.isEmpty()) text += text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral("; ");
        text += line;
    }
    return text;
}

// One unit's thread: the unit's command with its output going to the run's pipes.
class UnitThread : public QThread {
public:
    UnitThread(QStringList arguments, UnitResult result, FileClaims& files, std::FILE* out, std::FILE* err)
        : arguments_(std::move(arguments)), result_(std::move(result)), files_(files), out_(out), err_(err) {}
    ~UnitThread() override {
        wait();
        CloseStreams();
    }

    // Read once the thread has finished.
    const UnitResult& Result() const { return result_; }
    UnitStop& Stop() { return stop_; }

protected:
    void run() override {
        SetCliStreams(out_, err_);
        RunUnit(arguments_, result_, stop_, files_);  // its exit code is in the result
        SetCliStreams(nullptr, nullptr);
        // The pipes' ends: the run reads what is left and then the end of each.
        CloseStreams();
    }

private:
    void CloseStreams() {
        for (std::FILE** f : {&out_, &err_})
            if (*f) {
                std::fclose(*f);
                *f = nullptr;
            }
    }

    const QStringList arguments_;
    UnitResult result_;
    FileClaims& files_;
    std::FILE* out_;
    std::FILE* err_;
    UnitStop stop_;
};

// Messages of the core logged in a unit's thread go to that unit's stderr, as its other words do.
QtMessageHandler processMessages = nullptr;
void UnitMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::FILE* err = CliStderr();
    if (err == stderr && processMessages) return processMessages(type, context, text);
    std::fprintf(err, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
}

// What a unit's command printed with --json: its one document, or each line as JSON where it
// is JSON and as a text where it is not.
QJsonValue OutputJson(const QByteArray& out) {
    QJsonParseError error;
    const QJsonDocument whole = QJsonDocument::fromJson(out, &error);
    if (error.error == QJsonParseError::NoError) return whole.isObject() ? QJsonValue(whole.object()) : QJsonValue(whole.array());
    QJsonArray lines;
    for (const QByteArray& line : out.split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QJsonDocument one = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError)
            lines.append(one.isObject() ? QJsonValue(one.object()) : QJsonValue(one.array()));
        else
            lines.append(QString::fromUtf8(line));
    }
    return lines;
}

class FleetRun {
public:
    explicit FleetRun(const FleetPlan& plan)
        : ports_(plan.ports), unitArgs_(plan.unitArgs), report_(plan.report), monitor_(plan.monitor),
          terminal_(CliConsole::IsTerminal(stderr)), json_(plan.unitArgs.contains(QStringLiteral("--json"))) {
        QStringList shown;
        for (const QString& a : unitArgs_) shown.append(Quoted(a));
        command_ = shown.join(QLatin1Char(' '));
        processMessages = qInstallMessageHandler(UnitMessages);
    }
    ~FleetRun() {
        units_.clear();  // every thread ended before the handler goes
        qInstallMessageHandler(processMessages);
    }

    // Every conflict found and said, then every other unit started in a thread of its own.
    void Launch() {
        const QList<Conflict> conflicts = FindConflicts(ports_);
        units_.resize(ports_.size());
        for (int i = 0; i < ports_.size(); ++i) {
            Unit& u = units_[i];
            u.result.n = i + 1;
            u.result.port = ports_[i];
            u.result.command = command_;
            if (!conflicts[i].text.isEmpty()) {
                u.result.stage = QStringLiteral("checking the port");
                u.result.error = conflicts[i].text;
                u.result.exitCode = conflicts[i].exitCode;
                u.result.result = QStringLiteral("not run");
                u.result.start = u.result.end = QDateTime::currentDateTime();
                Finished(u);
            }
        }
        // Nothing is sent before every conflict was found and said.
        for (Unit& u : units_)
            if (u.result.result.isEmpty()) Start(u);
    }

    // The units' output and ends as they come.
    int Watch() {
        QEventLoop loop;
        loop_ = &loop;
        ShowSummary();
        if (running_ > 0) loop.exec();
        loop_ = nullptr;
        return End();
    }

    // The first Ctrl+C: every unit stops after its current request and says how far it got.
    // Units that have not ended after a minute are reported as they stand.
    void Interrupt() {
        interrupted_ = true;
        ClearSummary();
        CliErr(QStringLiteral("stopping %1 after the current request (Ctrl+C again quits at once)")
                   .arg(running_ == 1 ? QStringLiteral("1 unit") : QStringLiteral("%1 units").arg(running_)));
        for (Unit& u : units_)
            if (u.thread) u.thread->Stop().Request();
        QEventLoop wait;
        waiting_ = &wait;
        QTimer::singleShot(kStopMs, &wait, &QEventLoop::quit);
        if (running_ > 0) wait.exec();
        waiting_ = nullptr;
        for (Unit& u : units_)
            if (u.thread) {
                u.result.result = QStringLiteral("stopped");
                u.result.exitCode = 130;
                u.result.error = QStringLiteral("did not stop within a minute of Ctrl+C");
                u.result.stage = QStringLiteral("unknown");
                u.result.end = QDateTime::currentDateTime();
                Finished(u);
            }
        End();
    }

private:
    static constexpr int kStopMs = 60000;

    struct Unit {
        UnitResult result;
        std::unique_ptr<UnitThread> thread;  // while it runs
        std::unique_ptr<UnitPipe> outPipe, errPipe;
        QByteArray out, err;
        qsizetype streamed = 0;  // of err, shown live
    };

    // The unit's thread, with its own link; its output goes to two pipes the run reads.
    void Start(Unit& u) {
        u.result.start = QDateTime::currentDateTime();
        const QStringList args = QStringList{QStringLiteral("corvex-cli")} + unitArgs_ +
                                 QStringList{QStringLiteral("--port"), u.result.port};
        u.outPipe = std::make_unique<UnitPipe>([&u] { u.outPipe->Drain(u.out); });
        u.errPipe = std::make_unique<UnitPipe>([this, &u] {
            u.errPipe->Drain(u.err);
            StreamMonitor(u);
        });
        QString why;
        // Its words reach the run line by line, its messages at once.
        std::FILE* outFile = u.outPipe->Open(UnitPipe::Buffering::Lines, &why);
        std::FILE* errFile = outFile ? u.errPipe->Open(UnitPipe::Buffering::None, &why) : nullptr;
        if (!outFile || !errFile) {
            if (outFile) std::fclose(outFile);
            u.outPipe.reset();
            u.errPipe.reset();
            return NotStarted(u, QStringLiteral("the unit's output pipes could not be made: %1").arg(why));
        }
        u.thread = std::make_unique<UnitThread>(args, u.result, files_, outFile, errFile);
        QObject::connect(u.thread.get(), &QThread::finished, &context_, [this, &u] { Reap(u); },
                         Qt::QueuedConnection);
        u.thread->start();
        // A thread the system would not make never finishes: the unit is said to have failed
        // rather than waited for.
        if (!u.thread->isRunning() && !u.thread->isFinished()) {
            u.thread.reset();  // closes the thread's ends of the pipes
            DrainToEnd(u);
            return NotStarted(u, QStringLiteral("the unit's thread could not be started (too many at once?)"));
        }
        ++running_;
    }

    void NotStarted(Unit& u, const QString& why) {
        u.result.error = why;
        u.result.exitCode = kExitUnit;
        u.result.result = ResultWord(kExitUnit);
        u.result.stage = QStringLiteral("starting");
        u.result.end = QDateTime::currentDateTime();
        Finished(u);
    }

    // The thread closed its ends: what it wrote is in the pipes, and each drains to its end.
    static void DrainToEnd(Unit& u) {
        if (u.outPipe) u.outPipe->DrainToEnd(u.out);
        if (u.errPipe) u.errPipe->DrainToEnd(u.err);
        u.outPipe.reset();
        u.errPipe.reset();
    }

    void Reap(Unit& u) {
        if (!u.thread) return;
        u.thread->wait();
        DrainToEnd(u);
        StreamMonitor(u);
        u.result = u.thread->Result();
        u.result.command = command_;
        u.thread.reset();
        Collect(u);
        Finished(u);
        if (--running_ == 0) {
            if (loop_) loop_->quit();
            if (waiting_) waiting_->quit();
        }
    }

    // The monitor of every unit, live and marked with its port.
    void StreamMonitor(Unit& u) {
        if (!monitor_) return;
        qsizetype end;
        while ((end = u.err.indexOf('\n', u.streamed)) >= 0) {
            const QByteArray line = u.err.mid(u.streamed, end - u.streamed);
            u.streamed = end + 1;
            if (line.startsWith(kMonitorPrefix.toUtf8())) {
                ClearSummary();
                std::fprintf(stderr, "%s: %s\n", qUtf8Printable(u.result.port), line.mid(kMonitorPrefix.size()).constData());
            }
        }
    }

    void Collect(Unit& u) {
        const int exitCode = u.result.exitCode;
        u.result.result = interrupted_ && exitCode != kExitDone ? QStringLiteral("stopped") : ResultWord(exitCode);
        // What a unit that did its command wrote to stderr is its report (lines applied, progress), not an error.
        QByteArray said = u.err;
        const QByteArray stopLine = (QStringLiteral("corvex-cli: ") + kStoppedText + QLatin1Char('\n')).toUtf8();
        if (const qsizetype at = said.indexOf(stopLine); at >= 0) said.truncate(at + stopLine.size());
        QString error = exitCode == kExitDone ? QString() : ErrorText(said);
        if (!u.result.linkLost.isEmpty() && !error.contains(u.result.linkLost) && said.size() == u.err.size())
            error += (error.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("link lost: ") + u.result.linkLost;
        if (error.isEmpty() && interrupted_ && exitCode != kExitDone) error = kStoppedText;
        u.result.error = error;
        for (const QByteArray& line : u.out.split('\n'))
            if (!line.trimmed().isEmpty()) u.result.output.append(QString::fromUtf8(line));
    }

    void Finished(Unit& u) {
        ++finished_;
        if (u.result.exitCode != kExitDone) ++failed_;
        ClearSummary();
        const UnitResult& r = u.result;
        if (json_) {
            // One JSON object a unit and a line: its result with the port inside, and what the
            // command printed as JSON.
            QJsonObject o = r.ToJson();
            o.insert(QStringLiteral("output"), OutputJson(u.out));
            std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
            std::fflush(stdout);
            ShowSummary();
            return;
        }
        for (const QString& line : r.output) std::printf("%s: %s\n", qUtf8Printable(r.port), qUtf8Printable(line));
        QString text = QStringLiteral("%1  %2").arg(r.port, r.result);
        if (r.exitCode != kExitDone) text += QStringLiteral(" (exit %1)").arg(r.exitCode);
        text += QStringLiteral("  serial %1  %2  %3 s")
                    .arg(r.serial.isEmpty() ? QStringLiteral("?") : r.serial,
                         r.identityBefore.isEmpty() ? QStringLiteral("(no identity)") : r.identityBefore)
                    .arg(r.start.msecsTo(r.end) / 1000.0, 0, 'f', 1);
        if (!r.identityAfter.isEmpty() && r.identityAfter != r.identityBefore)
            text += QStringLiteral("  now %1").arg(r.identityAfter);
        if (r.exitCode != kExitDone) {
            text += QStringLiteral(": %1 (stopped at %2").arg(r.error.isEmpty() ? QStringLiteral("no message") : r.error, r.stage);
            text += r.howFar.isEmpty() ? QStringLiteral(")") : QStringLiteral(", %1)").arg(r.howFar);
        }
        std::printf("%s\n", qUtf8Printable(text));
        std::fflush(stdout);
        ShowSummary();
    }

    void ShowSummary() {
        if (!terminal_) return;
        std::fprintf(stderr, "\r%d/%d done, %d failed\033[K", finished_, int(units_.size()), failed_);
        std::fflush(stderr);
        summaryShown_ = true;
    }
    void ClearSummary() {
        if (!summaryShown_) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        summaryShown_ = false;
    }

    int End() {
        ClearSummary();
        int worst = kExitDone;
        QList<UnitResult> rows;
        for (const Unit& u : units_) {
            rows.append(u.result);
            if (Severity(u.result.exitCode) > Severity(worst)) worst = u.result.exitCode;
        }
        if (interrupted_) worst = 130;
        if (json_)
            std::printf("%s\n", QJsonDocument(QJsonObject{{QStringLiteral("units"), int(units_.size())},
                                                          {QStringLiteral("done"), int(units_.size()) - failed_},
                                                          {QStringLiteral("failed"), failed_},
                                                          {QStringLiteral("exitCode"), worst}})
                                    .toJson(QJsonDocument::Compact)
                                    .constData());
        else
            std::printf("%d units: %d done, %d failed\n", int(units_.size()), int(units_.size()) - failed_, failed_);
        std::fflush(stdout);
        if (!report_.isEmpty()) {
            QString error;
            if (WriteReport(report_, rows, worst, &error)) {
                CliErr(QStringLiteral("report written to %1").arg(report_));
            } else {
                CliErr(error);
                if (Severity(kExitUsage) > Severity(worst)) worst = kExitUsage;
            }
        }
        return worst;
    }

    QStringList ports_;
    QStringList unitArgs_;
    QString report_;
    bool monitor_;
    bool terminal_;
    QString command_;
    QObject context_;          // the run's end of the units' signals
    FileClaims files_;         // before units_: their threads use it to the end
    std::vector<Unit> units_;  // sized once: the handlers hold references
    QEventLoop* loop_ = nullptr;
    QEventLoop* waiting_ = nullptr;
    int running_ = 0;
    int finished_ = 0;
    int failed_ = 0;
    bool interrupted_ = false;
    bool summaryShown_ = false;
    bool json_ = false;  // each unit's line is a JSON object
};

QStringList UsbAll() {
    QStringList ports;
    for (const UsbUnitInfo& u : ListUsbUnits())
        if (!u.serial.isEmpty()) ports.append(QStringLiteral("usb:") + u.serial);
    return ports;
}

int PrepareList(const QStringList& arguments, FleetPlan* plan) {
    QCommandLineParser parser;
    BuildParser(parser);
    if (!parser.parse(arguments)) {
        CliErr(parser.errorText());
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("yes")) && parser.isSet(QStringLiteral("no"))) {
        CliErr(QStringLiteral("--yes and --no exclude each other"));
        return kExitUsage;
    }
    const QStringList args = parser.positionalArguments();
    const CliCommand* command = CliCommands::Find(args.value(0));
    if (!command) {
        CliErr(args.isEmpty() ? QStringLiteral("give a command (see --help)")
                              : QStringLiteral("unknown command '%1' (see --help)").arg(args.value(0)));
        return kExitUsage;
    }
    if (!command->needsUnit || (command->withoutUnit && command->withoutUnit(parser))) {
        CliErr(QStringLiteral("'%1' does not talk to a unit; it takes no list of ports").arg(command->name));
        return kExitUsage;
    }
    if (command->check) {
        if (const int rc = command->check(parser, args.mid(1)); rc != kExitDone) return rc;
    }

    QStringList entries;
    for (const QString& v : parser.values(QStringLiteral("port"))) entries += v.split(QLatin1Char(','));
    QString error;
    if (parser.isSet(kPortsFrom) && !ReadPortsFile(parser.value(kPortsFrom), &entries, &error)) {
        CliErr(error);
        return kExitUsage;
    }
    if (!parser.isSet(QStringLiteral("port")) && !parser.isSet(kPortsFrom)) {
        CliErr(QStringLiteral("--port PORT[,PORT...] or --ports-from FILE is required"));
        return kExitUsage;
    }
    QStringList ports;
    if (!ExpandPorts(entries, UsbAll, &ports, &error)) {
        CliErr(error);
        return kExitUsage;
    }
    if (ports.contains(QStringLiteral("demo-usb"))) {
        CliErr(QStringLiteral("demo-usb runs alone; a list takes 'demo' for simulated units"));
        return kExitUsage;
    }
    if (const QStringList simOnly = sim::SimOptionsGiven(parser);
        !simOnly.isEmpty() && ports.count(QStringLiteral("demo")) != ports.size()) {
        CliErr(QStringLiteral("%1: only for simulated units (demo), not for a real port").arg(simOnly.join(QStringLiteral(", "))));
        return kExitUsage;
    }
    const QString report = parser.value(kReport);
    if (parser.isSet(kReport)) {
        if (!ReportFormatKnown(report)) {
            CliErr(QStringLiteral("--report %1: the report is FILE.csv or FILE.json").arg(report));
            return kExitUsage;
        }
        const QFileInfo folder(QFileInfo(report).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) {
            CliErr(QStringLiteral("--report %1: the folder %2 is not there or not writable").arg(report, folder.filePath()));
            return kExitUsage;
        }
    }
    // Several units writing one file would leave only the last unit's.
    if (ports.size() > 1) {
        for (const QString& p : FilePatterns::Of(command->name, parser, args))
            if (!HasPlaceholder(p)) {
                CliErr(QStringLiteral("%1: with several units the file name needs {serial}, {port} or {n}, one file a unit").arg(p));
                return kExitUsage;
            }
    }

    *plan = FleetPlan{ports, UnitArguments(arguments), report, parser.isSet(QStringLiteral("monitor"))};
    return -1;
}

}  // namespace
}  // namespace fleet

QList<QCommandLineOption> Fleet::Options() {
    return {{fleet::kPortsFrom,
             QStringLiteral("Run the command on every port listed in FILE (one a line), each unit at the same time."),
             QStringLiteral("FILE")},
            {fleet::kReport,
             QStringLiteral("With several units: one row a unit in FILE.csv or FILE.json (port, serial, SIM, identity "
                            "before and after, result, exit code, error, how far, times)."),
             QStringLiteral("FILE")}};
}

void Fleet::AddOptions(QCommandLineParser& parser) {
    for (const QCommandLineOption& o : Options()) parser.addOption(o);
}

bool Fleet::Handles(const QStringList& arguments) {
    bool ports = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) break;
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version") ||
            a == QLatin1String("-v"))
            return false;
        if (a == QLatin1String("--") + fleet::kPortsFrom || a.startsWith(QLatin1String("--") + fleet::kPortsFrom + QLatin1Char('=')) ||
            a == QLatin1String("--") + fleet::kReport || a.startsWith(QLatin1String("--") + fleet::kReport + QLatin1Char('=')))
            return true;
        QString value;
        if (a == QLatin1String("--port")) value = arguments.value(++i);
        else if (a.startsWith(QLatin1String("--port="))) value = a.mid(7);
        else continue;
        if (ports || fleet::IsPortList(value)) return true;  // a list, or --port twice
        ports = true;
    }
    return false;
}

int Fleet::Prepare(const QStringList& arguments, FleetPlan* plan) { return fleet::PrepareList(arguments, plan); }

int Fleet::Execute(const FleetPlan& plan) {
    CliPrompts prompts;
    Session session(prompts);  // the interrupt handler lives with a session
    fleet::FleetRun run(plan);
    CliInterrupt::Install(session);
    CliInterrupt::SetFallback([&run] { run.Interrupt(); });
    run.Launch();
    const int rc = run.Watch();
    CliInterrupt::SetFallback({});
    return rc;
}

}  // namespace corvex
