// One unit of a run over many: the same connect and command as a single port, with the file
// patterns filled in once the unit said its serial number, no one to answer a question but
// --yes / --no, and its result for the run's report.
#include <QScopeGuard>

#include <cstdio>

#include "cli/CliCommand.h"
#include "cli/CliInterrupt.h"
#include "cli/CliPrompts.h"
#include "cli/FilePatterns.h"
#include "cli/FleetPorts.h"
#include "cli/FleetUnitResult.h"
#include "monitor/MonitorLog.h"
#include "numbers/PhoneNumbers.h"
#include "session/Operation.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "sim/DemoUnit.h"
#include "sim/SimOptionsCli.h"
#include "tool/ServiceTool.h"

namespace corvex::fleet {

namespace {

// A question goes to --yes or --no; without them nobody is there to answer it, which is said
// and counted as the command line's fault rather than as the technician's "no".
class UnitPrompts : public CliPrompts {
public:
    enum class Answer { None, Yes, No };
    explicit UnitPrompts(Answer answer)
        : CliPrompts(answer == Answer::Yes ? CliPrompts::Answer::Yes : CliPrompts::Answer::No), answer_(answer) {}

    bool Confirm(const QString& text) override {
        if (answer_ != Answer::None) return CliPrompts::Confirm(text);
        unanswered_ = true;
        std::fprintf(CliStderr(), "%s [not answered: several units take --yes or --no]\n", qUtf8Printable(text));
        return false;
    }
    bool Unanswered() const { return unanswered_; }

private:
    Answer answer_;
    bool unanswered_ = false;
};

// The unit's identity line names its versions; the boot loader is said as well.
QString IdentityOf(DeviceIdentity& id) {
    QString text = id.IdentityText().trimmed();
    if (text.isEmpty()) text = QStringLiteral("firmware %1").arg(id.FirmwareVersion(), 0, 'f', 2);
    if (id.BootloaderMode()) text += QStringLiteral(" (boot loader)");
    return text;
}

}  // namespace

void UnitStop::Request() {
    std::lock_guard lock(mutex_);
    requested_ = true;
    if (context_) QMetaObject::invokeMethod(context_, handler_, Qt::QueuedConnection);
}

void UnitStop::Attach(QObject* context, std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    context_ = context;
    handler_ = std::move(handler);
    if (requested_) QMetaObject::invokeMethod(context_, handler_, Qt::QueuedConnection);
}

void UnitStop::Detach() {
    std::lock_guard lock(mutex_);
    context_ = nullptr;
    handler_ = {};
}

int RunUnit(const QStringList& arguments, UnitResult& r, UnitStop& stop, FileClaims& files) {
    // Without progress of its own, how far a command got is how many requests it had sent.
    int requestsSent = 0;
    bool counting = false;
    bool stopped = false;  // by the run's Ctrl+C while no operation ran
    r.start = QDateTime::currentDateTime();
    r.stage = QStringLiteral("arguments");
    const auto finish = [&](int rc) {
        if (stopped && rc != kExitDone) rc = 130;
        if (r.howFar.isEmpty() && requestsSent > 0)
            r.howFar = QStringLiteral("%1 requests sent by %2").arg(requestsSent).arg(r.stage);
        r.exitCode = rc;
        r.end = QDateTime::currentDateTime();
        if (rc == kExitDone) r.stage = QStringLiteral("done");
        std::fflush(CliStdout());
        return rc;
    };

    QCommandLineParser parser;
    BuildParser(parser);
    if (!parser.parse(arguments)) {
        CliErr(parser.errorText());
        return finish(kExitUsage);
    }
    const QString entry = parser.value(QStringLiteral("port"));
    const QStringList args = parser.positionalArguments();
    const CliCommand* command = CliCommands::Find(args.value(0));
    if (!command || !command->needsUnit) {
        CliErr(QStringLiteral("'%1' is no command that talks to a unit").arg(args.value(0)));
        return finish(kExitUsage);
    }
    if (command->check) {
        if (const int rc = command->check(parser, args.mid(1)); rc != kExitDone) return finish(rc);
    }

    UnitPrompts prompts(parser.isSet(QStringLiteral("yes"))  ? UnitPrompts::Answer::Yes
                        : parser.isSet(QStringLiteral("no")) ? UnitPrompts::Answer::No
                                                             : UnitPrompts::Answer::None);
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    session.SetConfigurationLoader({});
    // The run's Ctrl+C: a running operation stops after its current request and says how far it
    // got; without one, the command's own stop runs (a recording ends) and the link is closed,
    // which ends every wait for the unit.
    QObject stopContext;
    stop.Attach(&stopContext, [&] {
        if (Operation* op = session.CurrentOperation()) {
            CliErr(QStringLiteral("stopping %1 after the current request").arg(op->Name()));
            op->Cancel();
            return;
        }
        CliErr(kStoppedText);
        CliInterrupt::RunFallback();
        stopped = true;
        session.CloseLink();
    });
    const auto detach = qScopeGuard([&stop] { stop.Detach(); });
    if (parser.isSet(QStringLiteral("monitor")))
        QObject::connect(&session.Monitor(), &MonitorLog::lineAdded, [](const QString& line) {
            std::fprintf(CliStderr(), "%s%s\n", qUtf8Printable(kMonitorPrefix), qUtf8Printable(line));
        });
    // How far it got: the last progress any part reported, an operation's own words at its end.
    QObject::connect(&tool.Settings(), &DeviceSettings::groupProgress,
                     [&r](int done, int total) { r.howFar = QStringLiteral("group %1 of %2").arg(done).arg(total); });
    QObject::connect(&tool.Numbers(), &PhoneNumbers::progress,
                     [&r](int done, int total) { r.howFar = QStringLiteral("slot %1 of %2").arg(done).arg(total); });
    QObject::connect(&session, &Session::operationStarted, [&r](Operation* op) {
        QObject::connect(op, &Operation::progressChanged, [&r, op](qint64 done, qint64 total) {
            r.howFar = total == Operation::kUnknownTotal ? QStringLiteral("%1: %2").arg(op->Name()).arg(done)
                                                         : QStringLiteral("%1: %2 of %3").arg(op->Name()).arg(done).arg(total);
        });
        QObject::connect(op, &Operation::finished, [&r, op](const Operation::Result& result) {
            if (!result.howFar.isEmpty()) r.howFar = QStringLiteral("%1: %2").arg(op->Name(), result.howFar);
            if (!result.step.isEmpty()) r.stage += QStringLiteral(" (%1)").arg(result.step);
        });
    });

    QObject::connect(&session.Monitor(), &MonitorLog::lineAdded, [&](const QString& line) {
        if (counting && line.startsWith(MonitorLog::kSent)) ++requestsSent;
    });

    QString port = entry;
    sim::DemoUnit demo;
    if (port == QLatin1String("demo")) {
        QString error;
        int exitCode = 0;
        if (!demo.Start(parser, &error, &exitCode)) {
            CliErr(error);
            return finish(exitCode);
        }
        demo.Attach(session);
        port = demo.PortPath();
    } else if (const QStringList simOnly = sim::SimOptionsGiven(parser); !simOnly.isEmpty()) {
        CliErr(QStringLiteral("%1: only for the simulated unit (demo), not for a real port").arg(simOnly.join(QStringLiteral(", "))));
        return finish(kExitUsage);
    }

    r.stage = QStringLiteral("connecting");
    if (!session.OpenComLink(port)) {
        const QString why = session.LastOpenError();
        if (!why.isEmpty()) CliErr(why);
        if (session.LinkLost()) r.linkLost = session.LinkLostReason();
        return finish(kExitUnit);
    }
    DeviceIdentity& id = session.Identity();
    r.identityBefore = IdentityOf(id);
    r.serial = id.SerialNumberKnown() ? id.SerialNumber() : QString();
    r.sim = id.SimIdKnown() ? id.SimId() : QString();
    r.stage = command->name;
    if (id.BootloaderMode() && !command->inBootloader) {
        CliErr(QStringLiteral("the unit runs its boot loader; '%1' needs the unit's own firmware").arg(command->name));
        session.CloseLink();
        return finish(kExitUnit);
    }

    const QStringList patterns = FilePatterns::Of(command->name, parser, args);
    QStringList filledArguments;
    QString patternError;
    if (!FilePatterns::Fill(patterns, arguments, r.serial, entry, r.n, &filledArguments, &patternError)) {
        CliErr(patternError);
        session.CloseLink();
        return finish(kExitUnit);
    }
    // A file another unit of the run writes is not written again: one unit's backup would
    // silently replace the other's (two units with one serial number, or names that meet).
    const QString self = r.serial.isEmpty() ? entry : QStringLiteral("%1, serial %2").arg(entry, r.serial);
    for (const QString& p : patterns) {
        const QString path = ExpandPattern(p, r.serial, entry, r.n);
        if (const FileClaims::Claim other = files.Take(path, r.n, self); other.n != 0) {
            CliErr(QStringLiteral("%1 is the file of unit %2 (%3) in this run as well: not written for this unit, "
                                  "so that neither replaces the other; name the files with {n} or {port}")
                       .arg(path)
                       .arg(other.n)
                       .arg(other.who));
            session.CloseLink();
            return finish(kExitUsage);
        }
    }
    counting = true;
    QCommandLineParser filled;
    BuildParser(filled);
    filled.parse(filledArguments);

    // What the command prints goes to the run, which shows it under the unit's port.
    CliContext context{filled, tool, prompts, filled.positionalArguments().mid(1)};
    int rc = command->run(context);
    if (prompts.Unanswered()) {
        CliErr(QStringLiteral("a question came up that only --yes or --no can answer for a list of ports"));
        rc = kExitUsage;
    }
    if (session.LinkLost()) r.linkLost = session.LinkLostReason();
    if (session.LinkActive()) r.identityAfter = IdentityOf(id);
    session.CloseLink();
    return finish(rc);
}

}  // namespace corvex::fleet
