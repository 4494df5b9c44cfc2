#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "link/Frame.h"
#include "link/Transport.h"

class QEventLoop;

namespace corvex {

class MonitorLog;
class Texts;

// The one road to the device: writes a frame, waits for its acknowledgement (command 30) and,
// when asked, for a reply with a given command number, and retries on time-out. Also the
// receive path: every received line is dispatched, logged and checked for the device's
// plain-text announcements.
class CommandChannel : public QObject {
    Q_OBJECT
public:
    // What the dispatcher made of a received line.
    struct DispatchOutcome {
        bool handled = false;
        quint16 cmd = 0;
    };
    using DispatchFn = std::function<DispatchOutcome(const QByteArray& line, bool checkCrc)>;

    CommandChannel(MonitorLog& monitor, const Texts& texts, QObject* parent = nullptr);
    ~CommandChannel() override;

    void SetDispatcher(DispatchFn dispatch) { dispatch_ = std::move(dispatch); }
    void SetTransport(Transport* transport);
    Transport* CurrentTransport() const { return transport_; }

    MsgIdCounter& MsgIds() { return msgIds_; }
    QByteArray BuildRequest(quint16 cmd, QByteArrayView args = {}, quint16* msgIdOut = nullptr) {
        return corvex::BuildRequest(msgIds_, cmd, args, msgIdOut);
    }

    // True when the frame was acknowledged and, with requiredCmd, a frame with that command
    // arrived while waiting. A monitor text replaces the frame in the monitor and raises the
    // attempts from 2 to 5. noWait sends once and returns true.
    bool SendRequest(const QByteArray& frame, quint16 requiredCmd = 0, const QString& monitorText = {},
                     bool noWait = false);

    // One received line (trimmed or not): dispatch, log, look for announcements.
    void ProcessReceivedLine(const QByteArray& line);

    // Acknowledgement rule, called by the dispatcher for command 30.
    void OnAcknowledge(quint16 msgId);
    // Required-command release, called by the dispatcher for every accepted frame.
    void OnFrameAccepted(quint16 cmd);

    bool AckReceived() const { return ackReceived_; }
    qint16 RequiredCmd() const { return requiredCmd_; }
    quint16 ScriptMsgId() const { return scriptMsgId_; }
    void SetScriptMsgId(quint16 id) { scriptMsgId_ = id; }

    bool LinkActive() const { return linkActive_; }
    void SetLinkActive(bool active) { linkActive_ = active; }

    int TimeoutMs() const { return timeout_.interval(); }
    void SetTimeoutMs(int ms) { timeout_.setInterval(ms); }
    bool Waiting() const { return waitLoop_ != nullptr || inRequest_; }
    bool TimeoutRunning() const { return timeout_.isActive(); }
    // Ends a running wait as a time-out would (the link is being closed).
    void StopTimeout();

    bool FactoryResetFlag() const { return factoryResetFlag_; }
    void SetFactoryResetFlag(bool set) { factoryResetFlag_ = set; }

signals:
    void busyChanged(bool busy);
    void serialNumberAnnounced(const QString& serial);
    void systemStarted();
    // The device finished a factory reset; the flag is already cleared.
    void factoryResetFinished();

private:
    void OnLineFromTransport(const QByteArray& line);
    void TimeoutTTimer();
    void WaitUntil(const std::function<bool()>& done);
    void CheckWait();
    void FinishFactoryReset();

    MonitorLog& monitor_;
    const Texts& texts_;
    DispatchFn dispatch_;
    QPointer<Transport> transport_;
    MsgIdCounter msgIds_;
    QTimer timeout_;
    bool ackReceived_ = false;
    qint16 requiredCmd_ = 0;
    quint16 scriptMsgId_ = 0;
    bool linkActive_ = false;
    bool factoryResetFlag_ = false;
    bool inRequest_ = false;
    QEventLoop* waitLoop_ = nullptr;
    std::function<bool()> waitDone_;
};

}  // namespace corvex
