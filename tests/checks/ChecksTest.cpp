/*
 * Tests Checks::Evaluate, the rules that turn a unit's readings into a pass, fail or not-read
 * result per check. Most tests build CheckInputs by hand around a fixed visit time. A table of
 * cases changes one input of an all-passing unit and expects an outcome and a phrase for that
 * check, with every other check still passing. Further tests pin the fixed order and wording per
 * language and how CheckThresholds::ReadIni falls back to defaults. The last test uses
 * Checks::InputsFrom on a tool connected to the in-process simulator through SessionFixture.
 */
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "SessionFixture.h"
#include "checks/Checks.h"
#include "i18n/Texts.h"
#include "settings/SetupGroups.h"
#include "sim/SimEvents.h"
#include "sim/SimStatus.h"

namespace corvex::test {
namespace {

using Outcome = CheckResult::Outcome;

// A fixed visit time keeps every event age exact.
const QDateTime kVisit(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);

// Seconds since the epoch, the given number of hours before the visit; for example, 5 gives the
// visit time minus 18000.
qint64 HoursBeforeVisit(double hours) { return kVisit.toSecsSinceEpoch() - qint64(hours * 3600); }

// A unit that passes every check with the default limits.
CheckInputs Passing() {
    CheckInputs in;
    in.reportHours = 24;
    // Report type 2 passes, where 0 reads as off and 1 as SMS only.
    in.reportType = 2;
    in.hasEn8128 = true;
    in.alarmInput = 1;
    in.primaryNumber = QStringLiteral("+359888123456");
    // 74 % is above the default signal minimum of 30 %.
    in.signal = 74;
    // 12.1 V lies inside the default supply range of 8 V to 90 V.
    in.supply = 12.1;
    in.battery = 4.05;
    // A drift of 3 s is within the 60 s the clock check allows either way.
    in.clockDrift = 3;
    // Code 85 is what the cases treat as a logged outgoing call. The 5-hour-old entry is inside
    // the 72-hour window, and the 100-hour-old one lies outside it.
    in.events = QList<EventsMT::Event>{{HoursBeforeVisit(100), 85, {}}, {HoursBeforeVisit(5), 85, {}}};
    // The visit time is the point from which the event window is counted back.
    in.visitTime = kVisit;
    return in;
}

// A linear search by id. A missing id records a failure and returns a default result, so the loop
// over cases goes on.
CheckResult ResultOf(const QList<CheckResult>& results, const QString& id) {
    for (const CheckResult& r : results)
        if (r.id == id) return r;
    ADD_FAILURE() << "no result for " << id.toStdString();
    return {};
}

struct Case {
    const char* name;
    const char* id;
    std::function<void(CheckInputs&)> change;
    Outcome outcome;
    // Matched as a substring of the result text, so a case pins a phrase and not the whole
    // sentence.
    const char* words;  // part of the English sentence
};

// Each check on its own: the passing unit with one thing changed. Every other check must still
// pass, so a case also shows that the checks do not look at each other's inputs.
const Case kCases[] = {
    {"call every 24 h", "periodic-test", [](CheckInputs&) {}, Outcome::Pass, "every 24 h"},
    {"call every 72 h", "periodic-test", [](CheckInputs& in) { in.reportHours = 72; }, Outcome::Pass, "every 72 h"},
    {"call every 73 h", "periodic-test", [](CheckInputs& in) { in.reportHours = 73; }, Outcome::Fail, "longer than 72 h"},
    {"report off", "periodic-test", [](CheckInputs& in) { in.reportType = 0; }, Outcome::Fail, "is off"},
    {"0 hours", "periodic-test", [](CheckInputs& in) { in.reportHours = 0; }, Outcome::Fail, "is off"},
    {"SMS only", "periodic-test", [](CheckInputs& in) { in.reportType = 1; }, Outcome::Fail, "SMS only"},
    {"no type on this unit", "periodic-test", [](CheckInputs& in) { in.reportType.reset(); }, Outcome::NotRead,
     "does not tell"},
    {"no type, too long", "periodic-test",
     [](CheckInputs& in) {
         // With no type, the interval is still judged: 96 hours is over the 72-hour limit and
         // fails rather than being reported as not read.
         in.reportType.reset();
         in.reportHours = 96;
     },
     Outcome::Fail, "longer than 72 h"},
    {"report not read", "periodic-test",
     [](CheckInputs& in) {
         in.reportHours.reset();
         in.reportType.reset();
     },
     Outcome::NotRead, "not read"},

    {"alarm from input 2", "en81-28", [](CheckInputs& in) { in.alarmInput = 2; }, Outcome::Pass, "source: Input 2"},
    {"no alarm input", "en81-28", [](CheckInputs& in) { in.alarmInput = 0; }, Outcome::Fail, "no alarm input"},
    {"unit without EN 81-28", "en81-28",
     [](CheckInputs& in) {
         // A unit without EN 81-28 gives NotRead, not Fail.
         in.hasEn8128 = false;
         in.alarmInput.reset();
     },
     Outcome::NotRead, "has no EN 81-28"},
    {"EN 81-28 not read", "en81-28",
     [](CheckInputs& in) {
         // When it is unknown whether the unit has EN 81-28, the result is the plain not-read one.
         in.hasEn8128.reset();
         in.alarmInput.reset();
     },
     Outcome::NotRead, "not read"},

    {"first number set", "primary-number", [](CheckInputs&) {}, Outcome::Pass, "+359888123456"},
    {"first number blank", "primary-number", [](CheckInputs& in) { in.primaryNumber = QStringLiteral("  "); },
     Outcome::Fail, "No first number"},
    {"numbers not read", "primary-number", [](CheckInputs& in) { in.primaryNumber.reset(); }, Outcome::NotRead,
     "not read"},

    {"signal at the minimum", "gsm-signal", [](CheckInputs& in) { in.signal = 30; }, Outcome::Pass, "30 %"},
    {"signal below", "gsm-signal", [](CheckInputs& in) { in.signal = 29; }, Outcome::Fail, "below 30 %"},
    {"signal not read", "gsm-signal", [](CheckInputs& in) { in.signal.reset(); }, Outcome::NotRead, "not read"},

    {"supply at the low end", "supply", [](CheckInputs& in) { in.supply = 8.0; }, Outcome::Pass, "8.00 V"},
    {"supply dip", "supply", [](CheckInputs& in) { in.supply = 7.99; }, Outcome::Fail, "outside 8.00 V to 90.00 V"},
    {"supply too high", "supply", [](CheckInputs& in) { in.supply = 90.01; }, Outcome::Fail, "outside"},
    {"supply not read", "supply", [](CheckInputs& in) { in.supply.reset(); }, Outcome::NotRead, "not read"},

    {"battery at the high end", "battery", [](CheckInputs& in) { in.battery = 4.4; }, Outcome::Pass, "4.40 V"},
    {"battery flat", "battery", [](CheckInputs& in) { in.battery = 2.3; }, Outcome::Fail, "Battery 2.30 V: outside"},
    {"battery not read", "battery", [](CheckInputs& in) { in.battery.reset(); }, Outcome::NotRead, "not read"},

    {"clock 60 s behind", "clock", [](CheckInputs& in) { in.clockDrift = -60; }, Outcome::Pass, "by -60 s"},
    {"clock 61 s ahead", "clock", [](CheckInputs& in) { in.clockDrift = 61; }, Outcome::Fail, "by +61 s: more than 60 s"},
    {"clock not read", "clock", [](CheckInputs& in) { in.clockDrift.reset(); }, Outcome::NotRead, "not read"},

    {"call 5 h before", "test-call-seen", [](CheckInputs&) {}, Outcome::Pass, "logged at"},
    {"voice report 71 h before", "test-call-seen",
     [](CheckInputs& in) { in.events = QList<EventsMT::Event>{{HoursBeforeVisit(71), 8, {}}}; }, Outcome::Pass,
     "logged at"},
    {"call logged during the visit", "test-call-seen",
     [](CheckInputs& in) { in.events = QList<EventsMT::Event>{{kVisit.toSecsSinceEpoch() + 30, 85 + 256, {}}}; },
     Outcome::Pass, "logged at"},
    {"only an older call", "test-call-seen",
     [](CheckInputs& in) { in.events = QList<EventsMT::Event>{{HoursBeforeVisit(73), 85, {}}}; }, Outcome::Fail,
     "in the 72 h before"},
    {"only failed calls and SMS reports", "test-call-seen",
     [](CheckInputs& in) {
         // Neither code counts as a successful call inside the window, so the check fails even
         // though the log has recent entries.
         in.events = QList<EventsMT::Event>{{HoursBeforeVisit(1), 86, {}}, {HoursBeforeVisit(2), 6, {}}};
     },
     Outcome::Fail, "No outgoing call"},
    {"a call dated far ahead", "test-call-seen",
     [](CheckInputs& in) { in.events = QList<EventsMT::Event>{{kVisit.toSecsSinceEpoch() + 86400 * 365, 85, {}}}; },
     Outcome::Fail, "No outgoing call"},
    {"empty log", "test-call-seen", [](CheckInputs& in) { in.events = QList<EventsMT::Event>{}; }, Outcome::Fail,
     "No outgoing call"},
    {"log not read", "test-call-seen", [](CheckInputs& in) { in.events.reset(); }, Outcome::NotRead, "not read"},
};

// Every case starts from a fresh passing unit. This keeps one case's change from leaking into the
// next.
TEST(Checks, EachCheckPassesFailsAndIsNotRead) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CheckInputs in = Passing();
        c.change(in);
        // An empty CheckThresholds gives the default limits.
        const QList<CheckResult> results = Checks::Evaluate(in, {}, Texts::English);
        const CheckResult r = ResultOf(results, QLatin1String(c.id));
        EXPECT_EQ(r.outcome, c.outcome) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(QLatin1String(c.words))) << r.text.toStdString();
        for (const CheckResult& other : results) {
            if (other.id != QLatin1String(c.id)) {
                // Any other check that does not pass would show that it reads the input this case
                // changed.
                EXPECT_EQ(other.outcome, Outcome::Pass) << other.id.toStdString();
            }
        }
    }
}

TEST(Checks, ResultsComeInTheirFixedOrderInEveryLanguage) {
    const QStringList order{"periodic-test", "en81-28", "primary-number", "gsm-signal",
                            "supply",        "battery", "clock",          "test-call-seen"};
    // Ids() is the single source of the order that the grid rows and the CLI lines follow.
    EXPECT_EQ(Checks::Ids(), order);
    for (int language : {Texts::Bulgarian, Texts::English, Texts::Lithuanian}) {
        const QList<CheckResult> results = Checks::Evaluate(Passing(), {}, language);
        QStringList ids;
        for (const CheckResult& r : results) {
            ids.append(r.id);
            EXPECT_FALSE(r.text.isEmpty());
            // A leftover "%s" would mean a text's placeholder was not filled in that language.
            EXPECT_FALSE(r.text.contains(QLatin1String("%s"))) << r.text.toStdString();
            EXPECT_FALSE(Checks::Title(r.id, language).isEmpty());
        }
        EXPECT_EQ(ids, order);
        // AllPass is true only when every result passes, as it does for the passing unit.
        EXPECT_TRUE(Checks::AllPass(results));
    }
    // The units of the language: hours are "ч" in Bulgarian and "val." in Lithuanian.
    EXPECT_EQ(ResultOf(Checks::Evaluate(Passing(), {}, Texts::Bulgarian), "periodic-test").text,
              QStringLiteral("Автоматично тестово повикване на всеки 24 ч."));
    EXPECT_EQ(ResultOf(Checks::Evaluate(Passing(), {}, Texts::Lithuanian), "periodic-test").text,
              QStringLiteral("Automatinis bandomasis skambutis kas 24 val."));
    // Empty inputs leave every check not read, and that is not a pass.
    EXPECT_FALSE(Checks::AllPass(Checks::Evaluate(CheckInputs{}, {}, Texts::English)));
}

// Each ini value is checked on its own. One that is not a number, out of range or inconsistent
// keeps its default, and a valid neighbour is still taken.
TEST(Checks, LimitsComeFromTheIniAndANonsenseValueKeepsItsDefault) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("QVTool.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Checks"));
        s.setValue(QStringLiteral("TestIntervalHours"), 48);
        // A non-numeric signal minimum is ignored.
        s.setValue(QStringLiteral("MinSignal"), QStringLiteral("strong"));
        s.setValue(QStringLiteral("SupplyMin"), 11.5);
        // A minimum above the maximum would make an empty range, so neither end is taken from the
        // file.
        s.setValue(QStringLiteral("BatteryMin"), 5.0);  // above BatteryMax: the range is kept whole
        // A negative drift limit keeps the default.
        s.setValue(QStringLiteral("MaxClockDrift"), -5);
        // A fractional number of hours is not taken either; the window stays at its default.
        s.setValue(QStringLiteral("TestCallWindowHours"), 24.5);
    }
    const CheckThresholds t = CheckThresholds::ReadIni(ini);
    const CheckThresholds d;
    EXPECT_EQ(t.testIntervalHours, 48);
    EXPECT_EQ(t.minSignal, d.minSignal);
    EXPECT_DOUBLE_EQ(t.supplyMin, 11.5);
    EXPECT_DOUBLE_EQ(t.supplyMax, d.supplyMax);
    EXPECT_DOUBLE_EQ(t.batteryMin, d.batteryMin);
    EXPECT_DOUBLE_EQ(t.batteryMax, d.batteryMax);
    EXPECT_EQ(t.maxClockDrift, d.maxClockDrift);
    EXPECT_EQ(t.testCallWindowHours, d.testCallWindowHours);
    // The defaults when there is no file.
    EXPECT_EQ(CheckThresholds::ReadIni(dir.filePath(QStringLiteral("none.ini"))).testIntervalHours, 72);

    // 60 hours passes the default 72-hour limit but exceeds the 48 hours read from the ini.
    // Likewise, 11.0 V passes the default range but falls below the 11.5 V minimum read from it.
    CheckInputs in = Passing();
    in.reportHours = 60;
    in.supply = 11.0;
    const QList<CheckResult> r = Checks::Evaluate(in, t, Texts::English);
    EXPECT_EQ(ResultOf(r, "periodic-test").outcome, Outcome::Fail);
    EXPECT_EQ(ResultOf(r, "supply").outcome, Outcome::Fail);
}

// The inputs taken from a tool that read the in-process unit: the unit's values where the caller
// read them, nothing where it did not.
class ChecksFromTool : public SessionFixture {};

TEST_F(ChecksFromTool, TakesWhatWasReadAndLeavesTheRestEmpty) {
    // Three filled number slots on the simulated unit give the read a first number.
    device.Options().filledSlots = 3;
    ASSERT_TRUE(Connect());
    Pump(30);
    // One status frame fills in the live values, which InputsFrom takes without a read flag.
    device.Status().SendStatus();
    Pump(30);

    // With no read flags, only the values carried by status frames (signal, supply, battery) are
    // present.
    const CheckInputs none = Checks::InputsFrom(*tool, {});
    EXPECT_FALSE(none.reportHours);
    EXPECT_FALSE(none.hasEn8128);
    EXPECT_FALSE(none.primaryNumber);
    EXPECT_FALSE(none.events);
    ASSERT_TRUE(none.signal);
    EXPECT_EQ(*none.signal, device.Status().GetState().signal);
    EXPECT_TRUE(none.supply && none.battery);

    // The event log must be downloaded before InputsFrom can hand it to the checks.
    ASSERT_TRUE(tool->Events().Download().ok());
    const CheckInputs all = Checks::InputsFrom(*tool, {.settings = true, .numbers = true, .events = true});
    ASSERT_TRUE(all.reportHours && all.hasEn8128 && all.primaryNumber && all.events);
    EXPECT_EQ(*all.reportHours, tool->Settings().Setup().AutomaticReportSE->Value());
    EXPECT_TRUE(*all.hasEn8128);
    EXPECT_FALSE(all.primaryNumber->isEmpty());
    // The events are taken as the tool's event model holds them, entry for entry.
    EXPECT_EQ(all.events->size(), tool->Events().Model().Count());
    // The visit time is filled in when the inputs are taken, so the event window has a point to
    // count from.
    EXPECT_TRUE(all.visitTime && all.visitTime->isValid());
}

}  // namespace
}  // namespace corvex::test
