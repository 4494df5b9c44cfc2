#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "checks/Checks.h"
#include "i18n/Texts.h"
#include "sim/SimEvents.h"
#include "sim/SimStatus.h"
#include "visit/VisitRecord.h"

namespace corvex::test {
namespace {

using Outcome = CheckResult::Outcome;

// The checks against the in-process unit as its state moves, the way the commissioning view
// sees them: status frames the unit sends, the event log read again.
class ChecksOnUnit : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(Connect());
        Pump(30);
    }
    Outcome Now(const char* id, Checks::Read read = {}) {
        const QList<CheckResult> results = Checks::Evaluate(Checks::InputsFrom(*tool, read), {}, Texts::English);
        for (const CheckResult& r : results)
            if (r.id == QLatin1String(id)) return r.outcome;
        ADD_FAILURE() << id;
        return Outcome::NotRead;
    }
    void Frame() {
        device.Status().SendStatus();
        Pump(30);
    }
};

TEST_F(ChecksOnUnit, SignalBelowTheMinimumFailsAndPassesAgainWhenItRises) {
    device.Status().GetState().signal = 29;
    Frame();
    EXPECT_EQ(Now("gsm-signal"), Outcome::Fail);
    device.Status().GetState().signal = 30;
    Frame();
    EXPECT_EQ(Now("gsm-signal"), Outcome::Pass);
}

TEST_F(ChecksOnUnit, ASupplyDipFailsWhileItLastsAndStaysInTheRecord) {
    // The dip from the unit's start on; then the same dip moved to an hour later.
    device.Options().supplyDipAtSecond = 0;
    device.Options().supplyDipSeconds = 3600;
    VisitRecord record;
    record.Start();
    QObject::connect(&tool->Status(), &LiveStatus::frameReceived, &record,
                     [&] { record.Take(tool->Status().State(), QDateTime::currentMSecsSinceEpoch()); });
    Frame();
    EXPECT_EQ(Now("supply"), Outcome::Fail);
    device.Options().supplyDipAtSecond = 3600;
    Frame();
    EXPECT_EQ(Now("supply"), Outcome::Pass);
    EXPECT_DOUBLE_EQ(record.StatsOf(Quantity::Supply).min, 6.5);
    EXPECT_DOUBLE_EQ(record.StatsOf(Quantity::Supply).max, 12.1);
}

TEST_F(ChecksOnUnit, ATestCallLoggedDuringTheVisitTurnsItsCheckToPass) {
    const Checks::Read events{.events = true};
    ASSERT_TRUE(tool->Events().Download().ok());
    // The made-up log is years old: nothing within the last 72 hours.
    EXPECT_EQ(Now("test-call-seen", events), Outcome::Fail);
    const qsizetype before = device.Events().Log().size();
    device.Status().LogCallAfter(5);
    // The unit logs it after five seconds; a loaded machine may take a little longer.
    QElapsedTimer waited;
    waited.start();
    while (device.Events().Log().size() == before && waited.elapsed() < 20000) Pump(50);
    ASSERT_EQ(device.Events().Log().size(), before + 1);
    ASSERT_TRUE(tool->Events().Download().ok());
    EXPECT_EQ(Now("test-call-seen", events), Outcome::Pass);
    EXPECT_EQ(Now("test-call-seen"), Outcome::NotRead);  // a log not read says nothing
}

TEST_F(ChecksOnUnit, ReadUnitReadsEveryPartTheChecksNeed) {
    const Checks::Read read = Checks::ReadUnit(*tool);
    EXPECT_TRUE(read.settings);
    EXPECT_TRUE(read.numbers);
    EXPECT_TRUE(read.events);
    const CheckInputs in = Checks::InputsFrom(*tool, read);
    EXPECT_TRUE(in.reportHours && in.hasEn8128 && in.primaryNumber && in.signal && in.supply && in.battery &&
                in.clockDrift && in.events);
    // The factory state: no automatic report, no first number.
    EXPECT_EQ(Now("periodic-test", read), Outcome::Fail);
    EXPECT_EQ(Now("primary-number", read), Outcome::Fail);
    EXPECT_EQ(Now("clock", read), Outcome::Pass);
}

}  // namespace
}  // namespace corvex::test
