#include "clock/DeviceClock.h"

#include <QElapsedTimer>

#include "protocol/FrameFields.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {

DeviceClock::DeviceClock(Session& session, QObject* parent) : QObject(parent), session_(session) {
    timer_.setObjectName(QStringLiteral("GetRTCTimer"));
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &DeviceClock::GetRTCTimerTimer);
    session_.GetDispatcher().Register(kReport, [this](const FrameFields& f) { HandleClock(f); });
    connect(&session_, &Session::linkStateChanged, this, [this](Session::LinkState s) {
        if (s == Session::LinkState::Connected) return;
        // Without a link nothing is asked; the next clock frame starts the refresh again.
        timer_.stop();
        seenThisLink_ = false;
    });
    // The settings dump of a unit brings its clock; one that sent none is asked once, so the
    // display does not stay empty until the user edits.
    session_.AddConnectStep(Session::kInOutStep + 100, [this] {
        if (!seenThisLink_ && session_.Identity().CurrentGating().deviceClock) Query();
    });
}

QByteArray DeviceClock::FormatUpload(const QDateTime& v) {
    const QDate d = v.date();
    const QTime t = v.time();
    return QStringLiteral("%1,%2,%3,%4,%5,%6,")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .toLatin1();
}

QDateTime DeviceClock::FromFrame(const FrameFields& f) {
    for (int i = 2; i <= 7; ++i)
        if (f.NumberOr(i, -1) < 0) return {};
    const QDate d(f.Number(4), f.Number(3), f.Number(2));
    const QTime t(f.Number(5), f.Number(6), f.Number(7));
    if (!d.isValid() || !t.isValid()) return {};
    // The unit's local time as it counts it, never shifted by a time zone.
    return QDateTime(d, t, Qt::UTC);
}

QDateTime DeviceClock::PcNow() const {
    if (pcNow_) return pcNow_();
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

const Texts& DeviceClock::GetTexts() const { return session_.GetTexts(); }

void DeviceClock::HandleClock(const FrameFields& f) {
    for (int i = 2; i <= 7; ++i)
        if (f.NumberOr(i, -1) < 0) throw FrameError("clock frame: not a date and time of the calendar");
    // Numbers that make no time of the calendar, or one outside the years a unit can hold, are
    // an unknown clock, and the frame says what is wrong with it.
    const QString problem =
        UnitTime::Problem(f.Number(2), f.Number(3), f.Number(4), f.Number(5), f.Number(6), f.Number(7));
    const QDateTime v = problem.isEmpty() ? FromFrame(f) : QDateTime();
    ++framesSeen_;
    seenThisLink_ = true;
    unknown_ = !UnitTime::Plausible(v);
    unknownReason_ = unknown_ ? QStringLiteral("%1.%2.%3 %4:%5:%6: %7")
                                    .arg(f.Number(2), 2, 10, QLatin1Char('0'))
                                    .arg(f.Number(3), 2, 10, QLatin1Char('0'))
                                    .arg(f.Number(4))
                                    .arg(f.Number(5), 2, 10, QLatin1Char('0'))
                                    .arg(f.Number(6), 2, 10, QLatin1Char('0'))
                                    .arg(f.Number(7), 2, 10, QLatin1Char('0'))
                                    .arg(problem.isEmpty() ? QStringLiteral("not a time of the calendar") : problem)
                              : QString();
    // A year no unit can show is unknown, not a time to display or to measure the drift by.
    value_ = unknown_ ? QDateTime() : v;
    deviceValue_ = value_;
    if (unknown_)
        drift_.reset();
    else
        drift_ = PcNow().secsTo(v);
    timer_.start();
    editing_ = false;
    uploadPending_ = false;
    editEnabled_ = true;
    Changed();
}

void DeviceClock::GetRTCTimerTimer() {
    timer_.stop();
    if (uploadPending_) return;  // the edited value waits: the timer stays off
    if (!session_.Identity().BootloaderMode() && session_.LinkActive()) {
        // A request of the user's is under way: this tick is skipped rather than refused.
        if (!session_.Channel().Waiting() && !session_.OperationInProgress()) Query();
    }
    timer_.start();
}

bool DeviceClock::Query(quint16 requiredReply) {
    CommandChannel& ch = session_.Channel();
    return ch.SendRequest(ch.BuildRequest(kQuery), requiredReply);
}

void DeviceClock::DeviceDateTimeEPropertiesChange(const QDateTime& value) {
    // Only the user's edit is a change to upload; a value equal to the unit's is none.
    if (!editing_) return;
    timer_.stop();
    value_ = value;
    uploadPending_ = !deviceValue_.isValid() || value != deviceValue_;
    Changed();
}

void DeviceClock::EditDeviceRtcBtnClick() {
    if (editing_) {
        editing_ = false;
        uploadPending_ = false;
        Changed();
        GetRTCTimerTimer();
        return;
    }
    timer_.stop();
    editing_ = true;
    Changed();
    emit editStarted();
}

DeviceClock::SetResult DeviceClock::SetTo(const QDateTime& asked) {
    // A copy: the read-back replaces Value(), which may be what was passed.
    const QDateTime value = asked;
    if (!UnitTime::Plausible(value)) return SetResult::Implausible;
    CommandChannel& ch = session_.Channel();
    QElapsedTimer since;
    since.start();
    if (!ch.SendRequest(ch.BuildRequest(kSet, FormatUpload(value)), 0)) return SetResult::NotAcknowledged;
    const int before = framesSeen_;
    if (!Query(kReport) || framesSeen_ == before) return SetResult::NoReadBack;
    if (unknown_ || !deviceValue_.isValid()) return SetResult::Differs;
    // The unit's clock ran on while the read-back was under way.
    const QDateTime expected = value.addMSecs(since.elapsed());
    if (qAbs(expected.secsTo(deviceValue_)) > kSetToleranceSeconds) return SetResult::Differs;
    lastSet_ = PcNow();
    return SetResult::Done;
}

bool DeviceClock::ReportSet(SetResult r) {
    if (r == SetResult::Done) {
        timer_.start();
        uploadPending_ = false;
        editing_ = false;
    } else if (r == SetResult::Implausible) {
        session_.GetPrompts().Error(
            QStringLiteral("%1 is not a time a unit's clock can hold (the years %2-%3); nothing was sent.")
                .arg(value_.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                .arg(kFirstYear)
                .arg(kLastYear));
    } else if (r == SetResult::Differs) {
        // The clock frame put the unit's own time on display; the user is told it differs, and
        // what is wrong with a time no clock can show.
        session_.GetPrompts().Error(
            session_.Tx(1216).arg(unknown_ ? unknownReason_
                                           : deviceValue_.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
    }
    Changed();
    return r == SetResult::Done;
}

bool DeviceClock::SetDeviceRtcBtnClick() {
    return ReportSet(SetTo(value_));
}

bool DeviceClock::SetPcTimeBtnClick() {
    if (!session_.GetPrompts().Confirm(session_.Tx(303))) return false;
    const QDateTime now = PcNow();
    // Whole seconds: the unit is set to the second.
    return ReportSet(SetTo(now.addMSecs(-now.time().msec())));
}

}  // namespace corvex
