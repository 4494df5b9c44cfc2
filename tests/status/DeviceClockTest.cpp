// The device clock: the clock frame, the upload format, the refresh that waits for an edit,
// skips its tick while another request runs and stays quiet in the boot loader.
#include <QTimer>

#include "FeatureFixture.h"
#include "clock/DeviceClock.h"
#include "sim/SimClock.h"

namespace corvex::test {
namespace {

class DeviceClockTest : public FeatureFixture {
protected:
    void SetUp() override {
        FeatureFixture::SetUp();
        device.Clock().Set(At(2024, 3, 5, 9, 7, 5));
    }
    DeviceClock& K() { return tool->Clock(); }
    static QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }
};

TEST_F(DeviceClockTest, ConnectingReadsTheClockAndStartsTheRefresh) {
    device.Options().firmware = 4.21;
    ASSERT_TRUE(Connect());
    Pump(30);
    EXPECT_TRUE(device.ReceivedCommands().contains(71));
    EXPECT_LE(qAbs(K().Value().secsTo(At(2024, 3, 5, 9, 7, 5))), 2);
    EXPECT_TRUE(K().GetRTCTimer().isActive());
    EXPECT_EQ(K().GetRTCTimer().interval(), 15000);
    EXPECT_FALSE(K().Editing());
    EXPECT_FALSE(K().UploadPending());
    EXPECT_TRUE(K().EditEnabled());
    session->CloseLink();
    EXPECT_FALSE(K().GetRTCTimer().isActive());
}

TEST_F(DeviceClockTest, UnitsBefore414AreNotAsked) {
    ConnectTo(4.11);
    device.Options().firmware = 4.11;
    session->CloseLink();
    device.ClearReceived();
    ASSERT_TRUE(Connect());
    Pump(30);
    EXPECT_FALSE(device.ReceivedCommands().contains(71));
}

TEST_F(DeviceClockTest, ClockFrameAndInvalidDates) {
    ConnectTo(4.21);
    FromUnit("$$70,9,5,3,2024,9,7,5,*1");
    EXPECT_EQ(K().Value(), At(2024, 3, 5, 9, 7, 5));
    // Pieces that are not numbers are no clock frame: the time shown stays.
    for (const char* bad : {"$$70,9,5,3,2024,9,x,5,*1", "$$70,9,5,3,2024,9,7,*1"}) {
        SCOPED_TRACE(bad);
        FromUnit(bad);
        EXPECT_EQ(K().Value(), At(2024, 3, 5, 9, 7, 5));
        EXPECT_FALSE(K().Unknown());
    }
    // Numbers that make no time: the unit's clock is unknown, and what is wrong is named.
    struct Impossible {
        const char* frame;
        const char* reason;
    };
    for (const Impossible& c : {Impossible{"$$70,9,5,13,2024,9,7,5,*1", "05.13.2024 09:07:05: month 13 is not 1-12"},
                                Impossible{"$$70,9,31,2,2024,9,7,5,*1",
                                           "31.02.2024 09:07:05: day 31 does not exist (February 2024 has 29 days)"},
                                Impossible{"$$70,9,5,3,2024,24,0,0,*1", "05.03.2024 24:00:00: hour 24 is not 0-23"},
                                Impossible{"$$70,9,1,1,1970,0,0,0,*1", "01.01.1970 00:00:00: the year 1970 is outside 2000-2099"}}) {
        SCOPED_TRACE(c.frame);
        FromUnit("$$70,9,5,3,2024,9,7,5,*1");
        FromUnit(c.frame);
        EXPECT_TRUE(K().Unknown());
        EXPECT_FALSE(K().Value().isValid());
        EXPECT_EQ(K().UnknownReason().toStdString(), c.reason);
    }
}

// One rule both ways: a time the tool would call implausible when read is never sent.
TEST_F(DeviceClockTest, ATimeOutsideThePlausibleYearsIsNotSent) {
    ConnectTo(4.21);
    for (const QDateTime& t : {At(1970, 1, 1, 0, 0, 0), At(1999, 12, 31, 23, 59, 59), At(2100, 1, 1, 0, 0, 0)}) {
        device.ClearReceived();
        EXPECT_EQ(K().SetTo(t), DeviceClock::SetResult::Implausible);
        EXPECT_FALSE(device.ReceivedCommands().contains(72));
    }
    EXPECT_EQ(K().SetTo(At(2000, 1, 1, 0, 0, 0)), DeviceClock::SetResult::Done);
}

// The read-back catches a unit that takes the time an hour off (a time-zone slip), and lets
// the second of a unit that takes it right pass.
TEST_F(DeviceClockTest, AClockTakenAnHourOffIsReported) {
    ConnectTo(4.21);
    for (const int offset : {3600, -3600, 3 * DeviceClock::kSetToleranceSeconds}) {
        SCOPED_TRACE(offset);
        device.Options().clockSetOffsetSeconds = offset;
        EXPECT_EQ(K().SetTo(At(2025, 6, 1, 12, 0, 0)), DeviceClock::SetResult::Differs);
    }
    device.Options().clockSetOffsetSeconds = 1;
    EXPECT_EQ(K().SetTo(At(2025, 6, 1, 12, 0, 0)), DeviceClock::SetResult::Done);
}

TEST_F(DeviceClockTest, UploadFormat) {
    EXPECT_EQ(DeviceClock::FormatUpload(At(2024, 3, 5, 9, 7, 5)), QByteArray("5,3,2024,9,7,5,"));
    EXPECT_EQ(DeviceClock::FormatUpload(At(2031, 12, 31, 23, 59, 0)), QByteArray("31,12,2031,23,59,0,"));
}

TEST_F(DeviceClockTest, EditUploadReadsBackAndReturnsToDisplay) {
    ConnectTo(4.21);
    K().EditDeviceRtcBtnClick();
    EXPECT_TRUE(K().Editing());
    EXPECT_FALSE(K().GetRTCTimer().isActive());
    K().DeviceDateTimeEPropertiesChange(At(2025, 1, 2, 3, 4, 5));
    EXPECT_TRUE(K().UploadPending());
    // While an edited value waits, the tick asks nothing and leaves the timer off.
    K().GetRTCTimerTimer();
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_FALSE(K().GetRTCTimer().isActive());

    ASSERT_TRUE(K().SetDeviceRtcBtnClick());
    EXPECT_EQ(Sent(), (QList<quint16>{72, 71}));
    EXPECT_EQ(SentArgs(72), QList<QByteArray>{"2,1,2025,3,4,5,"});
    EXPECT_LE(qAbs(device.Clock().Now().secsTo(At(2025, 1, 2, 3, 4, 5))), 2);
    EXPECT_FALSE(K().Editing());
    EXPECT_FALSE(K().UploadPending());
    EXPECT_TRUE(K().GetRTCTimer().isActive());
}

TEST_F(DeviceClockTest, FailedUploadStaysInEditing) {
    ConnectTo(4.21);
    device.Options().silentCommands.insert(72);
    session->Channel().SetTimeoutMs(100);
    K().EditDeviceRtcBtnClick();
    K().DeviceDateTimeEPropertiesChange(At(2025, 1, 2, 3, 4, 5));
    EXPECT_FALSE(K().SetDeviceRtcBtnClick());
    EXPECT_TRUE(K().Editing());
    EXPECT_TRUE(K().UploadPending());
    EXPECT_FALSE(K().GetRTCTimer().isActive());
    EXPECT_FALSE(Sent().contains(71));
}

TEST_F(DeviceClockTest, CancelReadsAtOnce) {
    ConnectTo(4.21);
    K().EditDeviceRtcBtnClick();
    K().DeviceDateTimeEPropertiesChange(At(2000, 1, 1, 0, 0, 0));
    K().EditDeviceRtcBtnClick();
    EXPECT_EQ(Sent(), QList<quint16>{71});
    Pump(30);
    EXPECT_FALSE(K().Editing());
    EXPECT_FALSE(K().UploadPending());
    EXPECT_LE(qAbs(K().Value().secsTo(At(2024, 3, 5, 9, 7, 5))), 2);
    EXPECT_TRUE(K().GetRTCTimer().isActive());
}

TEST_F(DeviceClockTest, BootLoaderTickSendsNothingButKeepsTheTimer) {
    ConnectTo(4.21);
    session->Identity().SetVersions(4.21, 4.3, true);
    K().GetRTCTimerTimer();
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(K().GetRTCTimer().isActive());
}

TEST_F(DeviceClockTest, TickWhileAnotherRequestWaitsIsSkipped) {
    ConnectTo(4.21);
    device.Options().replyDelayMs = 150;
    QTimer::singleShot(40, [this] { K().GetRTCTimerTimer(); });
    ASSERT_TRUE(session->Channel().SendRequest(session->Channel().BuildRequest(380), 379));
    EXPECT_EQ(Sent(), QList<quint16>{380});
    EXPECT_TRUE(K().GetRTCTimer().isActive());
}

// A year no unit's clock can show is unknown, not a date: nothing to display or to measure the
// drift by; a good frame afterwards is shown again.
TEST_F(DeviceClockTest, ImplausibleYearsAreUnknown) {
    ConnectTo(4.21);
    K().SetPcClock([] { return At(2024, 3, 5, 9, 4, 5); });
    FromUnit("$$70,9,5,3,2024,9,7,5,*1");
    ASSERT_FALSE(K().Unknown());
    EXPECT_EQ(K().Drift(), 180);  // the unit is three minutes ahead
    for (const char* bad : {"$$70,9,1,1,99999,0,0,0,*1", "$$70,9,31,12,1999,23,59,59,*1", "$$70,9,1,1,2100,0,0,0,*1"}) {
        SCOPED_TRACE(bad);
        FromUnit(bad);
        EXPECT_TRUE(K().Unknown());
        EXPECT_FALSE(K().Value().isValid());
        EXPECT_FALSE(K().Drift().has_value());
        FromUnit("$$70,9,1,1,2000,0,0,0,*1");
        EXPECT_FALSE(K().Unknown());
        EXPECT_EQ(K().Value(), At(2000, 1, 1, 0, 0, 0));
    }
}

// A set counts when the unit reads back the time set; one that keeps its old time is told.
TEST_F(DeviceClockTest, SetIsCheckedByReadingTheClockBack) {
    ConnectTo(4.21);
    EXPECT_EQ(K().SetTo(At(2025, 1, 2, 3, 4, 5)), DeviceClock::SetResult::Done);
    EXPECT_LE(qAbs(K().Value().secsTo(At(2025, 1, 2, 3, 4, 5))), 2);
    device.Options().clockKeepsTime = true;
    EXPECT_EQ(K().SetTo(At(2030, 1, 2, 3, 4, 5)), DeviceClock::SetResult::Differs);
    EXPECT_LE(qAbs(K().Value().secsTo(At(2025, 1, 2, 3, 4, 5))), 5);
    // The window's Upload says so.
    K().EditDeviceRtcBtnClick();
    K().DeviceDateTimeEPropertiesChange(At(2030, 1, 2, 3, 4, 5));
    EXPECT_FALSE(K().SetDeviceRtcBtnClick());
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("did not take the new time"))) << prompts.errors[0].toStdString();
    device.Options().silentCommands = {71};
    session->Channel().SetTimeoutMs(200);
    EXPECT_EQ(K().SetTo(At(2025, 1, 2, 3, 4, 5)), DeviceClock::SetResult::NoReadBack);
}

// A read-back that names no time a clock can hold proves nothing: the set is not done, and the
// window says what the unit reported instead of that the clock was set.
TEST_F(DeviceClockTest, AnImpossibleReadBackAfterASetIsNotDone) {
    ConnectTo(4.21);
    const struct {
        QList<QByteArray> readBack;  // day, month, year, hour, minute, second
        const char* reason;
    } cases[] = {
        {{"31", "2", "2025", "3", "4", "5"}, "day 31 does not exist"},
        {{"2", "13", "2025", "3", "4", "5"}, "month 13 is not 1-12"},
        {{"2", "1", "1970", "3", "4", "5"}, "the year 1970 is outside 2000-2099"},
        {{"2", "1", "2025", "24", "4", "5"}, "hour 24 is not 0-23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        device.Register(71, [this, readBack = c.readBack](const ParsedFrame&) {
            return QList<QByteArray>{device.Frame(70, readBack)};
        });
        EXPECT_EQ(K().SetTo(At(2025, 1, 2, 3, 4, 5)), DeviceClock::SetResult::Differs);
        EXPECT_FALSE(K().LastSetAt().isValid());

        prompts.errors.clear();
        K().EditDeviceRtcBtnClick();
        K().DeviceDateTimeEPropertiesChange(At(2025, 1, 2, 3, 4, 5));
        EXPECT_FALSE(K().SetDeviceRtcBtnClick());
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("did not take the new time"))) << prompts.errors[0].toStdString();
        EXPECT_TRUE(prompts.errors[0].contains(QLatin1String(c.reason))) << prompts.errors[0].toStdString();
        EXPECT_FALSE(K().LastSetAt().isValid());
    }
}

// "Set to PC time" asks with text 303; a decline sends nothing, a yes sets the PC's time.
TEST_F(DeviceClockTest, SetToPcTimeAsksFirst) {
    ConnectTo(4.21);
    K().SetPcClock([] { return At(2026, 7, 8, 9, 10, 11); });
    prompts.answers = {false, true};
    EXPECT_FALSE(K().SetPcTimeBtnClick());
    EXPECT_TRUE(SentArgs(72).isEmpty());
    EXPECT_EQ(prompts.questions.value(0), session->Tx(303));
    EXPECT_TRUE(K().SetPcTimeBtnClick());
    EXPECT_EQ(SentArgs(72), (QList<QByteArray>{"8,7,2026,9,10,11,"}));
}

// Only a real change of the user's is something to upload.
TEST_F(DeviceClockTest, UploadOnlyForARealChange) {
    ConnectTo(4.21);
    FromUnit("$$70,9,5,3,2024,9,7,5,*1");
    K().DeviceDateTimeEPropertiesChange(At(2024, 3, 6, 9, 7, 5));  // not editing: no edit of the user's
    EXPECT_FALSE(K().UploadPending());
    K().EditDeviceRtcBtnClick();
    K().DeviceDateTimeEPropertiesChange(At(2024, 3, 5, 9, 7, 5));
    EXPECT_FALSE(K().UploadPending());
    K().DeviceDateTimeEPropertiesChange(At(2024, 2, 5, 9, 7, 5));
    EXPECT_TRUE(K().UploadPending());
    K().DeviceDateTimeEPropertiesChange(At(2024, 3, 5, 9, 7, 5));
    EXPECT_FALSE(K().UploadPending());
}

}  // namespace
}  // namespace corvex::test
