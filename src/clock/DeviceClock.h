#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "protocol/UnitTime.h"

namespace corvex {

class FrameFields;
class Session;
class Texts;

// The unit's real-time clock: clock frames (command 70), the refresh every 15 seconds while
// the user is not editing (71), and the upload of an edited value (72). The state of the
// "System time" controls lives here; the window binds to it.
class DeviceClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 15000;
    static constexpr quint16 kReport = 70;
    static constexpr quint16 kQuery = 71;
    static constexpr quint16 kSet = 72;
    // Years a unit's clock can plausibly show; another year is shown as unknown, and never set.
    static constexpr int kFirstYear = UnitTime::kFirstYear;
    static constexpr int kLastYear = UnitTime::kLastYear;
    // A clock read back after a set may be this far from the value set (plus the time since).
    static constexpr int kSetToleranceSeconds = 2;

    explicit DeviceClock(Session& session, QObject* parent = nullptr);

    // DeviceDateE's value; editing: DeviceDateE enabled; uploadPending: SetDeviceRtcBtn
    // enabled; EditDeviceRtcBtn enabled once the unit's clock was seen.
    QDateTime Value() const { return value_; }
    bool Editing() const { return editing_; }
    bool UploadPending() const { return uploadPending_; }
    bool EditEnabled() const { return editEnabled_; }
    QTimer& GetRTCTimer() { return timer_; }
    // The last clock frame named a year no unit can show: the time is unknown ("?").
    bool Unknown() const { return unknown_; }
    // What was wrong with that frame, as sent: "31.02.2024 10:00:00: day 31 does not exist ...".
    QString UnknownReason() const { return unknownReason_; }
    // The unit's clock minus the PC's, in seconds, as of the last clock frame.
    std::optional<qint64> Drift() const { return drift_; }
    // The PC's time of the last set the unit confirmed by its read-back (invalid: none yet).
    QDateTime LastSetAt() const { return lastSet_; }
    // The PC's wall-clock time taken as the unit counts time (no zone); replaceable for tests.
    QDateTime PcNow() const;
    void SetPcClock(std::function<QDateTime()> now) { pcNow_ = std::move(now); }
    const Texts& GetTexts() const;

    // How setting the clock ended: the unit reads the clock back after every set.
    enum class SetResult { Done, NotAcknowledged, NoReadBack, Differs, Implausible };
    // Sends the value (72), reads the clock back (71, waiting for 70) and compares. A value the
    // tool would call implausible when read is not sent (Implausible).
    SetResult SetTo(const QDateTime& value);

    // The arguments of command 72: day, month, four-digit year, hour, minute, second, each
    // without leading zeros and followed by a comma.
    static QByteArray FormatUpload(const QDateTime& value);
    // Pieces 2-7 of a clock frame; invalid when one is not a number or the date does not exist.
    static QDateTime FromFrame(const FrameFields& f);
    static bool PlausibleYear(const QDateTime& v) { return UnitTime::Plausible(v); }

    void HandleClock(const FrameFields& f);
    // GetRTCTimer's tick: asks for the clock unless an edited value waits, the unit runs its
    // boot loader, or another request is under way (then this tick is skipped).
    void GetRTCTimerTimer();
    // A value typed or picked by the user.
    void DeviceDateTimeEPropertiesChange(const QDateTime& value);
    // Starts editing, or cancels the edit and reads the clock at once.
    void EditDeviceRtcBtnClick();
    // Sends the edited value, then reads the clock back. True when the unit reports the value
    // set; a unit that keeps another time is reported to the user.
    bool SetDeviceRtcBtnClick();
    // "Set to PC time": asks (text 303), then sets the PC's time the same way.
    bool SetPcTimeBtnClick();
    // Asks for the clock once (71) and, with requiredReply, waits for the frame.
    bool Query(quint16 requiredReply = 0);

signals:
    void changed();
    // Editing started: the editor takes the focus and opens its calendar.
    void editStarted();

private:
    void Changed() { emit changed(); }
    bool ReportSet(SetResult r);

    Session& session_;
    QTimer timer_;
    QDateTime value_;
    QDateTime deviceValue_;  // as the unit last reported it
    QDateTime lastSet_;
    std::optional<qint64> drift_;
    std::function<QDateTime()> pcNow_;
    int framesSeen_ = 0;
    bool unknown_ = false;
    QString unknownReason_;
    bool editing_ = false;
    bool uploadPending_ = false;
    bool editEnabled_ = false;
    bool seenThisLink_ = false;
};

}  // namespace corvex
