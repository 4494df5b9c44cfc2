// status and output: the unit's live state, once or as it changes, and its relay outputs.
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <limits>

#include "cli/CliCommand.h"
#include "session/Session.h"
#include "status/LiveStatus.h"
#include "tool/CliNumbers.h"
#include "tool/ServiceTool.h"
#include "visit/VisitRecord.h"

namespace corvex {
namespace {

// Renders the lowest count bits, least significant first, so the first character belongs to input
// or output 1. For example, bits 5 (binary 101) with count 4 gives "1010"; higher bits are
// ignored.
QString Bits(int bits, int count) {
    QString s;
    for (int i = 0; i < count; ++i) s += (bits >> i & 1) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QString Volts(const char* name, bool has, bool plausible, double v, bool red) {
    if (!has) return {};
    if (!plausible) return QStringLiteral(" %1=?").arg(QLatin1String(name));
    return QStringLiteral(" %1=%2V%3").arg(QLatin1String(name)).arg(v, 0, 'f', 2).arg(red ? QStringLiteral("(!)") : QString());
}

// A unit whose answers arrive garbled is not a silent one: the cable or the line is to blame.
QString NoStatusAnswer(const Session& session) {
    return session.AnswersFailedCheck()
               ? QStringLiteral("the unit's answers to the status request failed their check (bad CRC)")
               : QStringLiteral("the unit did not answer the status request");
}

// One line a technician reads at a glance: inputs and outputs as 1/0 from the first, values
// outside their limits marked "(!)".
QString Line(const StatusState& s, const Versions& v, bool complete) {
    // Local wall-clock time with neither date nor zone, unlike the JSON and CSV forms, which use
    // VisitRecord::IsoTime.
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
    // A frame without its input and output fields says nothing about them.
    if (s.lastFrameHadBits)
        line += QStringLiteral(" inputs=%1 outputs=%2 charger=%3")
                    .arg(Bits(s.inputs, 4), Bits(s.outputs, 3), s.charger ? QStringLiteral("on") : QStringLiteral("off"));
    else
        line += QStringLiteral(" inputs=? outputs=? charger=?");
    // Signal is left out when the frame lacked it and shown as "?" when implausible, the same rule
    // Volts applies to voltages; 73 prints as " signal=73%".
    if (s.hasSignal) line += s.signalOk ? QStringLiteral(" signal=%1%").arg(s.signal) : QStringLiteral(" signal=?");
    line += Volts("supply", s.hasSupply, s.supplyOk, s.supply, s.supplyRed);
    line += Volts("battery", s.hasBattery, s.batteryOk, s.battery, s.batteryRed);
    // Stepup and onboard readings appear only when the unit's Versions report them, even if a
    // frame carries a value; Json and Csv apply the same gate.
    if (v.StepupVoltage()) line += Volts("stepup", s.hasStepup, s.stepupOk, s.stepup, s.stepupRed);
    if (v.OnboardVoltage()) line += Volts("onboard", s.hasOnboard, s.onboardOk, s.onboard, s.onboardRed);
    if (!complete) line += QStringLiteral(" (frame incomplete: a field was not a number)");
    return line;
}

// Builds one object per frame. Inputs are four booleans and outputs three, from InputActive and
// OutputOn counted from 1. Inputs, outputs and charger are all null when the frame had no bit
// fields.
QJsonObject Json(const StatusState& s, const Versions& v, bool complete) {
    QJsonArray inputs, outputs;
    for (int i = 1; i <= 4; ++i) inputs.append(s.InputActive(i));
    for (int i = 1; i <= 3; ++i) outputs.append(s.OutputOn(i));
    const bool bits = s.lastFrameHadBits;
    QJsonObject o{{QStringLiteral("time"), VisitRecord::IsoTime(QDateTime::currentMSecsSinceEpoch(), true)},
                  {QStringLiteral("complete"), complete},
                  {QStringLiteral("inputs"), bits ? QJsonValue(inputs) : QJsonValue()},
                  {QStringLiteral("outputs"), bits ? QJsonValue(outputs) : QJsonValue()},
                  {QStringLiteral("charger"), bits ? QJsonValue(s.charger) : QJsonValue()}};
    // An implausible value is null: unknown, not a number anybody should act on.
    const auto value = [&o](const char* name, bool has, bool plausible, const QJsonValue& value) {
        // A value the frame never carried is left out of the object, while an implausible one is
        // present as null, so a reader can tell "not sent" from "unknown".
        if (has) o.insert(QLatin1String(name), plausible ? value : QJsonValue());
    };
    value("signal", s.hasSignal, s.signalOk, s.signal);
    value("supply", s.hasSupply, s.supplyOk, s.supply);
    value("battery", s.hasBattery, s.batteryOk, s.battery);
    value("stepup", v.StepupVoltage() && s.hasStepup, s.stepupOk, s.stepup);
    value("onboard", v.OnboardVoltage() && s.hasOnboard, s.onboardOk, s.onboard);
    // outsideLimits is always present, empty when no red flag is set. Supply and battery depend
    // only on their red flags; stepup and onboard also need the Versions gate.
    QJsonArray outside;
    if (s.supplyRed) outside.append(QStringLiteral("supply"));
    if (s.batteryRed) outside.append(QStringLiteral("battery"));
    if (v.StepupVoltage() && s.stepupRed) outside.append(QStringLiteral("stepup"));
    if (v.OnboardVoltage() && s.onboardRed) outside.append(QStringLiteral("onboard"));
    o.insert(QStringLiteral("outsideLimits"), outside);
    return o;
}

// One line a frame for a spreadsheet: the columns of kCsvHeader, a value left empty where the
// frame did not carry it or it is implausible.
const char* const kCsvHeader = "time,inputs,outputs,charger,signal_percent,supply_V,battery_V,stepup_V,onboard_V,complete";

// The field order must match kCsvHeader: time, the input and output bit strings, charger as 1/0,
// signal, the four voltages, then complete as 1/0. Every column is appended even when empty, so
// each line has ten fields.
QString Csv(const StatusState& s, const Versions& v, bool complete) {
    const bool bits = s.lastFrameHadBits;
    QStringList f{VisitRecord::IsoTime(QDateTime::currentMSecsSinceEpoch(), true),
                  bits ? Bits(s.inputs, 4) : QString(), bits ? Bits(s.outputs, 3) : QString(),
                  bits ? (s.charger ? QStringLiteral("1") : QStringLiteral("0")) : QString(),
                  s.hasSignal && s.signalOk ? QString::number(s.signal) : QString()};
    // A voltage column stays empty unless the Versions gate (shown), presence and plausibility all
    // hold; 3.987 prints as 3.99. Red flags are not carried in CSV.
    const auto volts = [&f](bool shown, bool has, bool ok, double value) {
        f.append(shown && has && ok ? QString::number(value, 'f', 2) : QString());
    };
    volts(true, s.hasSupply, s.supplyOk, s.supply);
    volts(true, s.hasBattery, s.batteryOk, s.battery);
    volts(v.StepupVoltage(), s.hasStepup, s.stepupOk, s.stepup);
    volts(v.OnboardVoltage(), s.hasOnboard, s.onboardOk, s.onboard);
    f.append(complete ? QStringLiteral("1") : QStringLiteral("0"));
    return f.join(QLatin1Char(','));
}

const QCommandLineOption kWatch(QStringLiteral("watch"), QStringLiteral("status: keep printing every status frame."));
const QCommandLineOption kCsv(QStringLiteral("csv"),
                              QStringLiteral("status: one CSV line a frame after a header (time with its zone offset)."));
const QCommandLineOption kCount(QStringLiteral("count"), QStringLiteral("status --watch: stop after N frames."),
                                QStringLiteral("N"));

// Prints one status frame, or with --watch every frame until --count is reached or the link drops.
// All printing happens in the frameReceived handler, both for the answer to the explicit request
// and for frames the unit sends on its own.
int Status(CliContext& c) {
    Session& session = c.tool.GetSession();
    LiveStatus& status = c.tool.Status();
    const bool json = c.parser.isSet(QStringLiteral("json"));
    const bool csv = c.parser.isSet(kCsv);
    // The header goes out once before any frame, even if the request then fails.
    if (csv) CliOut(QLatin1String(kCsvHeader));
    const bool watch = c.parser.isSet(kWatch);
    // CheckStatus has already ensured --count is a whole number, 1 or more; 0 here means no limit.
    const int count = c.parser.isSet(kCount) ? c.parser.value(kCount).toInt() : 0;
    const Versions v = session.Identity().GetVersions();
    int printed = 0;
    // Counts frames that lacked the input and output fields; a single such frame makes verdict
    // fail the whole run, even if later frames were complete.
    int withoutBits = 0;
    QEventLoop loop;
    // Runs for every frame, asked for or not. Without --watch the first frame quits the loop; with
    // --count 5 the fifth does.
    QObject::connect(&status, &LiveStatus::frameReceived, &loop, [&](bool complete) {
        const StatusState& s = status.State();
        if (!s.lastFrameHadBits) ++withoutBits;
        CliOut(csv    ? Csv(s, v, complete)
               : json ? QString::fromUtf8(QJsonDocument(Json(s, v, complete)).toJson(QJsonDocument::Compact))
                      : Line(s, v, complete));
        ++printed;
        if (!watch || (count > 0 && printed >= count)) loop.quit();
    });
    // Any link state other than Connected ends the wait; after exec, LinkActive decides whether
    // that was a lost link.
    QObject::connect(&session, &Session::linkStateChanged, &loop, [&](Session::LinkState st) {
        if (st != Session::LinkState::Connected) loop.quit();
    });
    // Units of firmware 4 report on their own as well; the request gives the first line at once.
    if (!session.Channel().SendRequest(session.Channel().BuildRequest(41), 40)) {
        CliErr(NoStatusAnswer(session));
        return kExitUnit;
    }
    // A frame without the input and output fields is no status to act on.
    const auto verdict = [&] {
        // No printed frame means no status answer ever reached the handler.
        if (printed == 0) return int(kExitUnit);
        if (withoutBits > 0) {
            CliErr(QStringLiteral("%1 status frame(s) lacked the input and output fields").arg(withoutBits));
            return int(kExitUnit);
        }
        return int(kExitDone);
    };
    // The request's answer has already gone through the handler, so a single frame, or a count
    // already reached, is judged here without entering the loop.
    if (!watch || (count > 0 && printed >= count)) return verdict();
    // Units before firmware 4.00 report only when asked: ask every second.
    QTimer poll;
    // Polling runs only when FwAtLeast(4.0) is false. A tick is skipped while Waiting() reports an
    // earlier request still open, so requests do not pile up.
    if (!v.FwAtLeast(4.0)) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&session] {
            if (!session.Channel().Waiting()) session.Channel().SendRequest(session.Channel().BuildRequest(41), 40);
        });
        poll.start(1000);
    }
    loop.exec();
    // A lost link fails the run and reports how many frames were printed, even when those frames
    // were good.
    if (!session.LinkActive()) {
        CliErr(QStringLiteral("the link was lost after %1 status frame(s)").arg(printed));
        return kExitUnit;
    }
    return verdict();
}

// Runs before the unit is contacted. It rejects positional arguments, --csv together with --json,
// and a --count that CliNumbers::Int does not accept within 1 to INT_MAX, such as --count 0 or
// --count abc.
int CheckStatus(const QCommandLineParser& p, const QStringList& args) {
    if (!args.isEmpty()) {
        CliErr(QStringLiteral("status takes no arguments (options: --watch, --count N, --json or --csv)"));
        return kExitUsage;
    }
    if (p.isSet(kCsv) && p.isSet(QStringLiteral("json"))) {
        CliErr(QStringLiteral("--csv and --json exclude each other"));
        return kExitUsage;
    }
    if (p.isSet(kCount)) {
        int n = 0;
        if (!CliNumbers::Int(kCount.names().first(), p.value(kCount), 1, std::numeric_limits<int>::max(), &n, nullptr)) {
            CliErr(QStringLiteral("--count needs a number of frames, 1 or more"));
            return kExitUsage;
        }
    }
    return kExitDone;
}

// Accepts exactly two arguments: an output number from 1 to 3, then on or off in any letter case.
// "output 2 ON" passes; "output 4 on" or "output 2" fails. Whether the unit has output 3 is only
// checked at run time.
int CheckOutput(const QCommandLineParser&, const QStringList& args) {
    bool ok = false;
    const int n = args.value(0).toInt(&ok);
    const QString state = args.value(1).toLower();
    if (args.size() != 2 || !ok || n < 1 || n > 3 || (state != QLatin1String("on") && state != QLatin1String("off"))) {
        CliErr(QStringLiteral("usage: output N on|off (N = 1, 2 or 3)"));
        return kExitUsage;
    }
    return kExitDone;
}

// The output's state is read first, so the same command the window's button would send goes
// out; the unit's next status frame shows whether it switched.
int Output(CliContext& c) {
    Session& session = c.tool.GetSession();
    LiveStatus& status = c.tool.Status();
    // CheckOutput has validated the arguments, so n is 1 to 3 and anything but "on" means off.
    const int n = c.args.value(0).toInt();
    const bool want = c.args.value(1).toLower() == QLatin1String("on");
    if (n == 3 && !session.Identity().HasInputs34()) {
        CliErr(QStringLiteral("this unit has no output 3"));
        return kExitUsage;
    }
    CommandChannel& ch = session.Channel();
    // This status request refreshes status.State(), so the current output state is known before
    // anything is switched.
    if (!ch.SendRequest(ch.BuildRequest(41), 40)) {
        CliErr(NoStatusAnswer(session) + QStringLiteral("; nothing was switched"));
        return kExitUnit;
    }
    if (!status.State().lastFrameHadBits) {
        CliErr(QStringLiteral("the unit's status frame lacked the output states; nothing was switched"));
        return kExitUnit;
    }
    // SetActionOutsBtnClick is given only the output number, not the wanted state, so it is called
    // only when the reported state differs. When the output is already as wanted, nothing is sent
    // and the second read just confirms it.
    if (status.State().OutputOn(n) != want && !status.SetActionOutsBtnClick(n)) {
        CliErr(QStringLiteral("the unit did not acknowledge the output command"));
        return kExitUnit;
    }
    // A second request reads the state back after the command. The result is printed even when it
    // differs from the request; the mismatch then fails the run.
    if (!ch.SendRequest(ch.BuildRequest(41), 40)) {
        CliErr(QStringLiteral("output command sent, but the unit did not report its state afterwards"));
        return kExitUnit;
    }
    if (!status.State().lastFrameHadBits) {
        CliErr(QStringLiteral("output command sent, but the unit's status frame lacked the output states"));
        return kExitUnit;
    }
    const bool on = status.State().OutputOn(n);
    if (c.parser.isSet(QStringLiteral("json")))
        CliOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("output"), n}, {QStringLiteral("on"), on}})
                                     .toJson(QJsonDocument::Compact)));
    else
        CliOut(QStringLiteral("output %1: %2").arg(n).arg(on ? QStringLiteral("on") : QStringLiteral("off")));
    if (on != want) {
        CliErr(QStringLiteral("the unit reports output %1 still %2").arg(n).arg(on ? QStringLiteral("on") : QStringLiteral("off")));
        return kExitUnit;
    }
    return kExitDone;
}

}  // namespace

CORVEX_CLI_COMMAND({.name = QStringLiteral("status"),
                    .summary = QStringLiteral("print the unit's inputs, outputs, signal and voltages (--watch: every frame)"),
                    .options = {kWatch, kCount, kCsv},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = CheckStatus,
                    .run = Status});

CORVEX_CLI_COMMAND({.name = QStringLiteral("output"),
                    .summary = QStringLiteral("switch a relay output: output N on|off"),
                    .options = {},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = CheckOutput,
                    .run = Output});

}  // namespace corvex
