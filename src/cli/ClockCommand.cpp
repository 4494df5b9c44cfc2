// clock: the unit's real-time clock, read or set.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "clock/DeviceClock.h"
#include "cli/CliCommand.h"
#include "protocol/UnitTime.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

const QCommandLineOption kSet(QStringLiteral("set"),
                              QStringLiteral("clock: set the unit's clock to \"dd.MM.yyyy hh:mm:ss\" or 'now'."),
                              QStringLiteral("TIME"));
const QString kFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// "now" is the PC's wall-clock time, taken as the unit counts time: without a zone. A typed
// time is read without a zone too, so a time the PC's own zone skips (a change to summer time)
// is still a time for the unit.
QDateTime ParseSet(const QString& text) {
    if (text.trimmed().compare(QLatin1String("now"), Qt::CaseInsensitive) == 0) {
        const QDateTime now = QDateTime::currentDateTime();
        return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
    }
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.size() != 2) return {};
    const QDate date = QDate::fromString(parts[0], QStringLiteral("dd.MM.yyyy"));
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

int Check(const QCommandLineParser& p, const QStringList& args) {
    if (!args.isEmpty()) {
        CliErr(QStringLiteral("usage: clock [--set \"dd.MM.yyyy hh:mm:ss\"|now]"));
        return kExitUsage;
    }
    if (!p.isSet(kSet)) return kExitDone;
    const QDateTime value = ParseSet(p.value(kSet));
    if (!value.isValid()) {
        CliErr(QStringLiteral("--set needs a date and time as \"dd.MM.yyyy hh:mm:ss\" (for example \"05.03.2024 09:07:05\") or 'now'"));
        return kExitUsage;
    }
    // What the tool would call implausible when the unit reports it is never set.
    if (!UnitTime::Plausible(value)) {
        CliErr(QStringLiteral("--set %1: %2, the years a unit's clock can hold; nothing was sent")
                   .arg(value.toString(kFormat), UnitTime::OutsideYears(value.date().year())));
        return kExitUsage;
    }
    return kExitDone;
}

// The unit's clock as it reports it: the text, or with --json one object.
void PrintClock(const CliContext& c, const QDateTime& value, bool set) {
    if (!c.parser.isSet(QStringLiteral("json"))) {
        CliOut(value.toString(kFormat));
        return;
    }
    CliOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("clock"), value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                                                       {QStringLiteral("set"), set}})
                                 .toJson(QJsonDocument::Compact)));
}

int Run(CliContext& c) {
    Session& session = c.tool.GetSession();
    DeviceClock& clock = c.tool.Clock();
    if (!session.Identity().CurrentGating().deviceClock) {
        CliErr(QStringLiteral("this unit has no clock the tool can read (firmware 4.14 and later)"));
        return kExitUnit;
    }
    if (c.parser.isSet(kSet)) {
        // A set counts only when the unit reads back the time set.
        const QDateTime value = ParseSet(c.parser.value(kSet));
        switch (clock.SetTo(value)) {
            case DeviceClock::SetResult::Done: break;
            case DeviceClock::SetResult::Implausible:  // refused by the check already
                return kExitUsage;
            case DeviceClock::SetResult::NotAcknowledged:
                CliErr(QStringLiteral("the unit did not acknowledge the new time; its clock is unchanged"));
                return kExitUnit;
            case DeviceClock::SetResult::NoReadBack:
                CliErr(QStringLiteral("the time was sent, but the unit did not report its clock afterwards"));
                return kExitUnit;
            case DeviceClock::SetResult::Differs:
                if (clock.Value().isValid()) PrintClock(c, clock.Value(), false);
                CliErr(QStringLiteral("the unit did not take the new time: it reports %1 after %2 was set")
                           .arg(clock.Unknown() ? QStringLiteral("an impossible clock (%1)").arg(clock.UnknownReason())
                                                : clock.Value().toString(kFormat),
                                value.toString(kFormat)));
                return kExitUnit;
        }
    } else if (!clock.Query(DeviceClock::kReport)) {
        CliErr(QStringLiteral("the unit did not report its clock"));
        return kExitUnit;
    }
    if (clock.Unknown() || !clock.Value().isValid()) {
        CliErr(QStringLiteral("the unit reported an impossible clock: %1 (see the line in the monitor)")
                   .arg(clock.UnknownReason().isEmpty() ? QStringLiteral("not a time of the calendar")
                                                        : clock.UnknownReason()));
        return kExitUnit;
    }
    PrintClock(c, clock.Value(), c.parser.isSet(kSet));
    return kExitDone;
}

}  // namespace

CORVEX_CLI_COMMAND({.name = QStringLiteral("clock"),
                    .summary = QStringLiteral("print the unit's clock; --set \"dd.MM.yyyy hh:mm:ss\"|now sets it"),
                    .options = {kSet},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = Check,
                    .run = Run});

}  // namespace corvex
