// voice: the unit's recorded voice message: record, play, stop, delete, status.
#include <QElapsedTimer>
#include <functional>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "cli/CliCommand.h"
#include "cli/CliInterrupt.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "tool/CliNumbers.h"
#include "tool/ServiceTool.h"
#include "voice/VoiceRecorder.h"

namespace corvex {
namespace {

const QCommandLineOption kSeconds(QStringLiteral("seconds"),
                                  QStringLiteral("voice record: stop after S seconds and print the size."),
                                  QStringLiteral("S"));
const QStringList kActions{QStringLiteral("record"), QStringLiteral("play"), QStringLiteral("stop"),
                           QStringLiteral("delete"), QStringLiteral("status")};

// Validates before the unit is contacted: exactly one known action, and --seconds only with
// record, within 0 < S <= 600. For example, --seconds 0 passes CliNumbers::Real's 0 to 600 range
// but fails the s <= 0 test.
int Check(const QCommandLineParser& p, const QStringList& args) {
    if (args.size() != 1 || !kActions.contains(args[0])) {
        CliErr(QStringLiteral("usage: voice record|play|stop|delete|status"));
        return kExitUsage;
    }
    if (p.isSet(kSeconds)) {
        double s = 0;
        if (!CliNumbers::Real(kSeconds.names().first(), p.value(kSeconds), 0, 600, &s, nullptr) || s <= 0 ||
            args[0] != QLatin1String("record")) {
            CliErr(QStringLiteral("--seconds goes with 'voice record' and needs 0 < S <= 600"));
            return kExitUsage;
        }
    }
    return kExitDone;
}

// Notes whether the recorder reported a status that `done` accepts, from now on.
class ReportWatch {
public:
    // Only reports arriving after construction count. context_ carries the connection, so
    // destroying the watch disconnects it before the lambda could reach a dead object.
    ReportWatch(VoiceRecorder& voice, std::function<bool(const QString&)> done) {
        QObject::connect(&voice, &VoiceRecorder::statusReported, &context_, [this, done](const QString& s) {
            if (!done(s)) return;
            seen_ = true;
            if (loop_) loop_->quit();
        });
    }
    // True once seen; waits at most ms for it.
    bool Wait(int ms) {
        if (seen_) return true;
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        loop_ = nullptr;
        return seen_;
    }

private:
    QObject context_;
    QEventLoop* loop_ = nullptr;
    bool seen_ = false;
};

// An empty sizeText prints as "state unknown" rather than as an empty line.
QString Describe(const VoiceRecorder::Controls& c) {
    return c.sizeText.isEmpty() ? QStringLiteral("state unknown") : c.sizeText;
}

// What a voice action says: a line, or with --json one object naming the action and the
// recorder's state as last reported.
void Say(const CliContext& c, const VoiceRecorder& voice, const QString& text) {
    if (!c.parser.isSet(QStringLiteral("json"))) {
        CliOut(text);
        return;
    }
    const VoiceRecorder::Controls& r = voice.GetControls();
    QJsonObject o{{QStringLiteral("action"), c.args.value(0)}, {QStringLiteral("message"), text}};
    // bytes is a number for a known size, 0 when the recorder reports no file, and null for None
    // or Unknown, so scripts can tell "no recording" from "unknown".
    switch (r.size) {
        case VoiceRecorder::Controls::Size::Bytes: o.insert(QStringLiteral("bytes"), r.bytes); break;
        case VoiceRecorder::Controls::Size::NoFile: o.insert(QStringLiteral("bytes"), 0); break;
        case VoiceRecorder::Controls::Size::None:
        case VoiceRecorder::Controls::Size::Unknown: o.insert(QStringLiteral("bytes"), QJsonValue::Null); break;
    }
    CliOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// Checks the firmware gate, queries the recorder once, then branches on the action. record, play
// and delete decide on the playEnabled and deleteEnabled flags from that query.
int Run(CliContext& c) {
    Session& session = c.tool.GetSession();
    VoiceRecorder& voice = c.tool.Voice();
    if (!session.Identity().CurrentGating().voiceFile) {
        CliErr(QStringLiteral("this unit has no voice recorder (firmware 4.11 and later)"));
        return kExitUnit;
    }
    const QString action = c.args.value(0);
    // The recorder's state first: whether a recording exists decides the question of "record".
    voice.ResetControls();
    QString lastReport;
    // Keeps the raw text of the most recent report for the status action's ERROR check.
    QObject::connect(&voice, &VoiceRecorder::statusReported, &voice, [&lastReport](const QString& r) { lastReport = r; });
    if (!voice.QueryStatus(VoiceRecorder::kStatusReport)) {
        CliErr(QStringLiteral("the unit did not report its recorder state"));
        return kExitUnit;
    }
    if (action == QLatin1String("status")) {
        Say(c, voice, Describe(voice.GetControls()));
        // An error report or a size no recorder can have is no state to rely on.
        if (lastReport.contains(QLatin1String("ERROR"))) {
            CliErr(QStringLiteral("the recorder reported an error: %1").arg(lastReport));
            return kExitUnit;
        }
        if (voice.GetControls().size == VoiceRecorder::Controls::Size::Unknown) {
            CliErr(QStringLiteral("the recorder reported an implausible size (see the line in the monitor)"));
            return kExitUnit;
        }
        return kExitDone;
    }
    if (action == QLatin1String("record")) {
        // playEnabled means a recording exists, so starting a new one asks for confirmation first.
        // A No returns kExitDeclined before anything is sent.
        if (voice.GetControls().playEnabled && !session.GetPrompts().Confirm(session.Tx(70))) return kExitDeclined;
        // From here on every way out of a timed recording stops it: a failed start (the unit may
        // have started all the same), a failed wait, Ctrl+C or SIGTERM.
        const bool timed = c.parser.isSet(kSeconds);
        bool stopSent = false;
        // Sends kStopRecording at most once, whichever of the interrupt fallback, the normal end
        // or StopOnExit calls it first; later calls return true without sending.
        const auto stop = [&voice, &stopSent] {
            if (stopSent) return true;
            stopSent = true;
            return voice.Send(VoiceRecorder::kStopRecording);
        };
        // Its destructor runs on every return from here on. It clears the interrupt fallback
        // before stopping. For an untimed recording its stop is empty, so the recording keeps
        // running after the command ends.
        struct StopOnExit {
            std::function<bool()> stop;
            ~StopOnExit() {
                CliInterrupt::SetFallback({});
                if (stop) stop();
            }
        } stopOnExit{timed ? std::function<bool()>(stop) : std::function<bool()>()};
        if (timed) CliInterrupt::SetFallback([stop] { stop(); });
        if (!voice.Send(VoiceRecorder::kStartRecording)) {
            CliErr(QStringLiteral("the unit did not acknowledge the start of the recording"));
            return kExitUnit;
        }
        if (!timed) {
            Say(c, voice, QStringLiteral("recording; 'voice stop' ends it"));
            return kExitDone;
        }
        double seconds = 0;
        // Check already validated the value, so the result is not tested again; 2.5 gives a 2500
        // ms wait.
        CliNumbers::Real(kSeconds.names().first(), c.parser.value(kSeconds), 0, 600, &seconds, nullptr);  // checked
        QElapsedTimer t;
        t.start();
        QEventLoop wait;
        QTimer::singleShot(qRound(seconds * 1000), &wait, &QEventLoop::quit);
        // A link change also ends the wait early; the stop below is still attempted.
        QObject::connect(&session, &Session::linkStateChanged, &wait, &QEventLoop::quit);
        wait.exec();
        // Created after the wait and just before the stop, so only reports that follow the stop
        // can satisfy it. Either "+CREC: 2" or any report containing ERROR ends its wait.
        ReportWatch completed(voice, [](const QString& s) {
            return s == QLatin1String("+CREC: 2") || s.contains(QLatin1String("ERROR"));
        });
        if (!stop()) {
            CliErr(QStringLiteral("the unit did not acknowledge the end of the recording"));
            return kExitUnit;
        }
        // Allows five seconds for the closing report. Even when a report matched, an empty size
        // text still counts as failure.
        if (!completed.Wait(5000) || voice.GetControls().sizeText.isEmpty()) {
            CliErr(QStringLiteral("the unit did not report the finished recording"));
            return kExitUnit;
        }
        // The duration is measured from the acknowledged start to this point, so it includes the
        // stop and the report wait and can exceed --seconds.
        Say(c, voice, QStringLiteral("recorded %1 s: %2").arg(double(t.elapsed()) / 1000, 0, 'f', 1).arg(voice.GetControls().sizeText));
        return kExitDone;
    }
    if (action == QLatin1String("play")) {
        if (!voice.GetControls().playEnabled) {
            CliErr(QStringLiteral("there is no recording to play"));
            return kExitUnit;
        }
        if (!voice.PlayRecordBtnClick()) {
            CliErr(QStringLiteral("the unit did not acknowledge the playback"));
            return kExitUnit;
        }
        Say(c, voice, QStringLiteral("playing on the unit"));
        return kExitDone;
    }
    if (action == QLatin1String("stop")) {
        // Another run started what is running; both stops go out, each harmless when idle.
        const bool a = voice.Send(VoiceRecorder::kStopRecording);
        const bool b = voice.Send(VoiceRecorder::kStopPlayback);
        if (!a || !b) {
            CliErr(QStringLiteral("the unit did not acknowledge the stop"));
            return kExitUnit;
        }
        // Queries again so the line reflects the recorder after both stops. The result is not
        // checked; Describe shows whatever state is then held.
        voice.QueryStatus(VoiceRecorder::kStatusReport);
        Say(c, voice, QStringLiteral("stopped; %1").arg(Describe(voice.GetControls())));
        return kExitDone;
    }
    // delete
    if (!voice.GetControls().deleteEnabled) {
        Say(c, voice, QStringLiteral("there is no recording to delete"));
        return kExitDone;
    }
    if (!session.GetPrompts().Confirm(session.Tx(71))) return kExitDeclined;
    if (!voice.Send(VoiceRecorder::kDelete)) {
        CliErr(QStringLiteral("the unit did not acknowledge the delete"));
        return kExitUnit;
    }
    Say(c, voice, QStringLiteral("recording deleted"));
    return kExitDone;
}

}  // namespace

CORVEX_CLI_COMMAND({.name = QStringLiteral("voice"),
                    .summary = QStringLiteral("the recorded voice message: voice record|play|stop|delete|status"),
                    .options = {kSeconds},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = Check,
                    .run = Run});

}  // namespace corvex
