#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

namespace corvex {

class FrameFields;
class Session;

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

    explicit DeviceClock(Session& session, QObject* parent = nullptr);

    // DeviceDateE's value; editing: DeviceDateE enabled; uploadPending: SetDeviceRtcBtn
    // enabled; EditDeviceRtcBtn enabled once the unit's clock was seen.
    QDateTime Value() const { return value_; }
    bool Editing() const { return editing_; }
    bool UploadPending() const { return uploadPending_; }
    bool EditEnabled() const { return editEnabled_; }
    QTimer& GetRTCTimer() { return timer_; }

    // The arguments of command 72: day, month, four-digit year, hour, minute, second, each
    // without leading zeros and followed by a comma.
    static QByteArray FormatUpload(const QDateTime& value);
    // Pieces 2-7 of a clock frame; invalid when one is not a number or the date does not exist.
    static QDateTime FromFrame(const FrameFields& f);

    void HandleClock(const FrameFields& f);
    // GetRTCTimer's tick: asks for the clock unless an edited value waits, the unit runs its
    // boot loader, or another request is under way (then this tick is skipped).
    void GetRTCTimerTimer();
    // A value typed or picked by the user.
    void DeviceDateTimeEPropertiesChange(const QDateTime& value);
    // Starts editing, or cancels the edit and reads the clock at once.
    void EditDeviceRtcBtnClick();
    // Sends the edited value, then reads the clock back. True when both were acknowledged.
    bool SetDeviceRtcBtnClick();
    // Asks for the clock once (71) and, with requiredReply, waits for the frame.
    bool Query(quint16 requiredReply = 0);

signals:
    void changed();
    // Editing started: the editor takes the focus and opens its calendar.
    void editStarted();

private:
    void Changed() { emit changed(); }

    Session& session_;
    QTimer timer_;
    QDateTime value_;
    bool editing_ = false;
    bool uploadPending_ = false;
    bool editEnabled_ = false;
    bool seenThisLink_ = false;
};

}  // namespace corvex
