/*
 * Judges a unit against the inspection limits as eight results, each pass, fail or not read, with
 * a sentence from Texts. ReadUnit asks the unit for its settings, number list, status, clock and
 * event log, and records which of the settings, numbers and events reads succeeded. InputsFrom
 * copies those three parts from the tool's models only when their read succeeded, while status and
 * clock are taken as the tool holds them. Evaluate runs each Evaluation check in the order of Ids,
 * and that order also picks each check's title text.
 */
#include "checks/Checks.h"

#include <cstdlib>

#include "events/EventsMT.h"
#include "i18n/Texts.h"
#include "numbers/NumbersMT.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "settings/SetupGroups.h"
#include "status/StatusFrame.h"
#include "tool/ServiceTool.h"

namespace corvex {

namespace {

using Outcome = CheckResult::Outcome;

// Report types of the automatic report (the items of its selector).
constexpr int kReportSms = 1;
constexpr int kReportCall = 2;

// Event codes (taken modulo 256, as the log's descriptions are).
constexpr int kEventVoiceReport = 8;
constexpr int kEventOutgoingCallDone = 85;

// Two decimals: 12.3 gives "12.30 V".
QString Volts(double v) { return QString::number(v, 'f', 2) + QStringLiteral(" V"); }
QString Percent(int v) { return QString::number(v) + QStringLiteral(" %"); }
// Positive values get a plus, negatives keep their minus and zero gets no sign: 5 gives "+5".
QString Signed(qint64 v) { return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(v); }

// Borrows the inputs and limits for one Evaluate call; each method turns one check into a result.
struct Evaluation {
    const CheckInputs& in;
    const CheckThresholds& limits;
    int language;

    CheckResult Make(const char* id, Outcome outcome, int textId, const QStringList& fill = {}) const {
        return {QLatin1String(id), outcome, Checks::Text(textId, language, fill)};
    }

    // Failures are tested before a missing type: 96 hours against a 72-hour limit fails even when
    // the unit cannot choose the type, while 24 hours with no type is not read; 24 hours with type
    // 2 passes.
    CheckResult PeriodicTest() const {
        const char* id = "periodic-test";
        if (!in.reportHours) return Make(id, Outcome::NotRead, 2017);
        const int hours = *in.reportHours;
        const QString h = QString::number(hours);
        if (hours <= 0 || (in.reportType && *in.reportType == 0)) return Make(id, Outcome::Fail, 2013);
        if (in.reportType && *in.reportType == kReportSms) return Make(id, Outcome::Fail, 2014);
        if (hours > limits.testIntervalHours)
            return Make(id, Outcome::Fail, 2015, {h, QString::number(limits.testIntervalHours)});
        if (!in.reportType) return Make(id, Outcome::NotRead, 2016, {h});
        if (*in.reportType != kReportCall) return Make(id, Outcome::NotRead, 2017);
        return Make(id, Outcome::Pass, 2012, {h});
    }

    CheckResult En8128() const {
        const char* id = "en81-28";
        if (!in.hasEn8128) return Make(id, Outcome::NotRead, 2021);
        // A unit without the group is not read rather than failed.
        if (!*in.hasEn8128) return Make(id, Outcome::NotRead, 2020);
        if (!in.alarmInput) return Make(id, Outcome::NotRead, 2021);
        // Any source other than input 1 or 2, including 0 (off), fails.
        if (*in.alarmInput != 1 && *in.alarmInput != 2) return Make(id, Outcome::Fail, 2019);
        // The selector's own item texts: "Input 1", "Input 2".
        return Make(id, Outcome::Pass, 2018, {Texts::Text(72 + *in.alarmInput, language)});
    }

    CheckResult PrimaryNumber() const {
        const char* id = "primary-number";
        if (!in.primaryNumber) return Make(id, Outcome::NotRead, 2024);
        // A number of spaces only fails as empty.
        const QString number = in.primaryNumber->trimmed();
        if (number.isEmpty()) return Make(id, Outcome::Fail, 2023);
        return Make(id, Outcome::Pass, 2022, {number});
    }

    CheckResult Signal() const {
        const char* id = "gsm-signal";
        if (!in.signal) return Make(id, Outcome::NotRead, 2027);
        const QStringList fill{Percent(*in.signal), Percent(limits.minSignal)};
        // The limit itself passes: 30 % against 30 %.
        return *in.signal >= limits.minSignal ? Make(id, Outcome::Pass, 2025, fill) : Make(id, Outcome::Fail, 2026, fill);
    }

    CheckResult Range(const char* id, const std::optional<double>& v, double low, double high, int passId) const {
        // passId, then the failing sentence, then "not read".
        if (!v) return Make(id, Outcome::NotRead, passId + 2);
        const QStringList fill{Volts(*v), Volts(low), Volts(high)};
        // Both ends count as within: a battery at 4.40 V against 2.40 to 4.40 V passes, 4.50 V
        // fails with text 2032.
        const bool within = *v >= low && *v <= high;
        return Make(id, within ? Outcome::Pass : Outcome::Fail, within ? passId : passId + 1, fill);
    }

    CheckResult Clock() const {
        const char* id = "clock";
        if (!in.clockDrift) return Make(id, Outcome::NotRead, 2036);
        const QStringList fill{Signed(*in.clockDrift), QString::number(limits.maxClockDrift)};
        // Inclusive: a drift of -60 s passes a 60 s limit, 61 s fails.
        const bool within = std::llabs(*in.clockDrift) <= limits.maxClockDrift;
        return Make(id, within ? Outcome::Pass : Outcome::Fail, within ? 2034 : 2035, fill);
    }

    CheckResult TestCallSeen() const {
        const char* id = "test-call-seen";
        // Needs both the log and a valid visit time; a read log with no test call in the window
        // fails instead.
        if (!in.events || !in.visitTime || !in.visitTime->isValid()) return Make(id, Outcome::NotRead, 2039);
        const qint64 visit = in.visitTime->toSecsSinceEpoch();
        // A visit at second 1,000,000 with a 72-hour window starts counting at 740,800.
        const qint64 from = visit - qint64(limits.testCallWindowHours) * 3600;
        // A call the unit logged moments ago may carry a time a little ahead of the PC's
        // reckoning of the unit's clock; a time further ahead is not believed.
        const qint64 to = visit + qMax(limits.maxClockDrift, 60);
        // The newest qualifying call is the one quoted, whatever its place in the log.
        std::optional<qint64> newest;
        for (const EventsMT::Event& e : *in.events) {
            if (!Checks::IsTestCall(e.code) || e.seconds < from || e.seconds > to) continue;
            if (!newest || e.seconds > *newest) newest = e.seconds;
        }
        if (!newest)
            return Make(id, Outcome::Fail, 2038, {QString::number(limits.testCallWindowHours)});
        // The date pattern is text 10 of the language, converted for Qt.
        const QString pattern = EventsMT::QtDateTimeFormat(Texts::Text(10, language));
        return Make(id, Outcome::Pass, 2037, {EventsMT::ToDateTime(*newest).toString(pattern)});
    }
};

}  // namespace

// Evaluate returns its results in this order, and Title takes each check's text from 2004 plus its
// position here.
const QStringList& Checks::Ids() {
    static const QStringList ids{QStringLiteral("periodic-test"), QStringLiteral("en81-28"),
                                 QStringLiteral("primary-number"), QStringLiteral("gsm-signal"),
                                 QStringLiteral("supply"), QStringLiteral("battery"),
                                 QStringLiteral("clock"), QStringLiteral("test-call-seen")};
    return ids;
}

QList<CheckResult> Checks::Evaluate(const CheckInputs& in, const CheckThresholds& limits, int language) {
    const Evaluation e{in, limits, language};
    return {e.PeriodicTest(),
            e.En8128(),
            e.PrimaryNumber(),
            e.Signal(),
            e.Range("supply", in.supply, limits.supplyMin, limits.supplyMax, 2028),
            e.Range("battery", in.battery, limits.batteryMin, limits.batteryMax, 2031),
            e.Clock(),
            e.TestCallSeen()};
}

// An empty list is not a pass.
bool Checks::AllPass(const QList<CheckResult>& results) {
    for (const CheckResult& r : results) {
        if (r.outcome != Outcome::Pass) return false;
    }
    return !results.isEmpty();
}

CheckInputs Checks::InputsFrom(ServiceTool& tool, Read read) {
    CheckInputs in;
    const DeviceSettings& settings = tool.Settings();
    Session& session = tool.GetSession();
    // Settings parts are filled only after a successful settings read; otherwise they stay empty
    // and their checks come out not read.
    if (read.settings) {
        if (settings.Available(GroupId::AutomaticReport)) {
            SetupGroups& s = tool.Settings().Setup();
            in.reportHours = s.AutomaticReportSE->Value();
            // The type is taken only when the unit's gating says it has one; otherwise the
            // periodic test judges the hours alone.
            if (session.Identity().CurrentGating().reportType) in.reportType = s.ReportTypeGB->Value();
        }
        in.hasEn8128 = settings.Available(GroupId::EN8128);
        // The alarm source is read only when the group exists.
        if (*in.hasEn8128) in.alarmInput = tool.Settings().InOut().SoundAlarmCBox->Value();
    }
    if (read.numbers) {
        const NumbersMT& table = tool.Numbers().Model();
        const int row = table.RowOfSlot(1);
        // No row for slot 1 leaves the number empty, so that check is not read; a row with a blank
        // number fails instead.
        if (row >= 0) in.primaryNumber = table.At(row).number.trimmed();
    }

    // The status as the unit last reported it; a value no unit can report is not taken.
    const StatusState& st = tool.Status().State();
    // Each value needs both a report and its ok flag.
    if (st.hasSignal && st.signalOk) in.signal = st.signal;
    if (st.hasSupply && st.supplyOk) in.supply = st.supply;
    if (st.hasBattery && st.batteryOk) in.battery = st.battery;

    DeviceClock& clock = tool.Clock();
    if (!clock.Unknown()) in.clockDrift = clock.Drift();
    // The visit on the unit's clock: PC time plus the drift, or the PC time alone when the drift
    // is unknown.
    in.visitTime = clock.PcNow().addSecs(in.clockDrift.value_or(0));

    if (read.events) {
        const EventsMT& log = tool.Events().Model();
        QList<EventsMT::Event> events;
        events.reserve(log.Count());
        // Every entry of the log model is taken, old or new; TestCallSeen picks out the window.
        for (int i = 0; i < log.Count(); ++i) events.append(log.At(i));
        in.events = std::move(events);
    }
    return in;
}

Checks::Read Checks::ReadUnit(ServiceTool& tool) {
    Read read;
    Session& session = tool.GetSession();
    const DeviceIdentity& id = session.Identity();
    // Firmware 4 and up reads the settings dump and then the number list, which counts as read
    // only if the dump succeeded; older firmware gets both from one setup read.
    if (id.FwAtLeast(4)) {
        read.settings = tool.Settings().ReadSettingsDump();
        read.numbers = read.settings && tool.Numbers().ReadList();
    } else {
        read.settings = read.numbers = tool.Settings().ReadSetupBtnClick();
    }
    CommandChannel& channel = session.Channel();
    // The status request's outcome is not part of Read; InputsFrom uses whatever status the tool
    // then holds.
    channel.SendRequest(channel.BuildRequest(41), 40);
    if (id.CurrentGating().deviceClock) tool.Clock().Query(DeviceClock::kReport);
    // The event log is fetched only from firmware 4.1; otherwise events keep Read's default.
    if (id.FwAtLeast(4.1)) read.events = tool.Events().Download().ok();
    return read;
}

// Stable keys; NotRead and any value outside the enum give "not-read".
QString Checks::OutcomeKey(CheckResult::Outcome outcome) {
    switch (outcome) {
        case Outcome::Pass: return QStringLiteral("pass");
        case Outcome::Fail: return QStringLiteral("fail");
        case Outcome::NotRead: break;
    }
    return QStringLiteral("not-read");
}

QString Checks::OutcomeText(CheckResult::Outcome outcome, int language) {
    switch (outcome) {
        case Outcome::Pass: return Texts::Text(2001, language);
        case Outcome::Fail: return Texts::Text(2002, language);
        case Outcome::NotRead: break;
    }
    return Texts::Text(2003, language);
}

QString Checks::Title(const QString& id, int language) {
    const qsizetype at = Ids().indexOf(id);
    // An id not in Ids gives an empty title.
    return at < 0 ? QString() : Texts::Text(2004 + int(at), language);
}

// Fills each "%s" in turn: "%s of %s" with {"24", "72"} gives "24 of 72". The search resumes after
// the inserted value, so a "%s" inside a value stays; extra values are ignored and unfilled slots
// keep "%s".
QString Checks::Text(int id, int language, const QStringList& fill) {
    QString text = Texts::Text(id, language);
    qsizetype from = 0;
    for (const QString& value : fill) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

bool Checks::IsTestCall(int code) {
    // Codes above 255 fold down: 341 counts as 85, a finished outgoing call.
    const int c = code % 256;
    return c == kEventOutgoingCallDone || c == kEventVoiceReport;
}

}  // namespace corvex
