#include "link/CommandChannel.h"

#include <QEventLoop>
#include <QScopeGuard>

#include "i18n/Texts.h"
#include "i18n/Codec1251.h"
#include "link/Transport.h"
#include "monitor/MonitorLog.h"

namespace corvex {

CommandChannel::CommandChannel(MonitorLog& monitor, const Texts& texts, QObject* parent)
    : QObject(parent), monitor_(monitor), texts_(texts) {
    timeout_.setSingleShot(true);
    // A coarse timer may fire 5% early: a unit answering just inside its time would get the
    // request a second time.
    timeout_.setTimerType(Qt::PreciseTimer);
    timeout_.setInterval(5000);
    connect(&timeout_, &QTimer::timeout, this, &CommandChannel::TimeoutTTimer);
}

CommandChannel::~CommandChannel() = default;

void CommandChannel::SetTransport(Transport* transport) {
    if (transport_) disconnect(transport_, &Transport::lineReceived, this, nullptr);
    transport_ = transport;
    if (transport_) connect(transport_, &Transport::lineReceived, this, &CommandChannel::OnLineFromTransport);
}

void CommandChannel::TimeoutTTimer() {
    timeout_.stop();
    if (waitLoop_) waitLoop_->quit();
}

void CommandChannel::StopTimeout() { TimeoutTTimer(); }

void CommandChannel::CheckWait() {
    if (waitLoop_ && waitDone_ && waitDone_()) waitLoop_->quit();
}

// Runs the event loop until done() holds or the time-out fires. Received lines, timers and
// user input are served meanwhile; the loop ends the moment the awaited frame is dispatched.
void CommandChannel::WaitUntil(const std::function<bool()>& done) {
    timeout_.start();
    // A link closed meanwhile (lost, or closed by the user) ends the wait at once.
    if (!done() && linkActive_) {
        QEventLoop loop;
        waitLoop_ = &loop;
        waitDone_ = done;
        loop.exec();
        waitLoop_ = nullptr;
        waitDone_ = nullptr;
    }
    timeout_.stop();
}

bool CommandChannel::SendRequest(const QByteArray& frame, quint16 requiredCmd, const QString& monitorText,
                                 bool noWait) {
    if (frame.isEmpty()) return false;
    if (inRequest_) {
        // Another request is waiting; sharing its acknowledgement and time-out would corrupt it.
        monitor_.Log(QStringLiteral("Request refused while another one is waiting: ") +
                         cp1251::Decode(MaskSecrets(frame)),
                     MonitorLog::kError, true);
        // The refused frame gives its identifier back, so the waiting request's
        // acknowledgement still matches the counter.
        const ParsedFrame refused = ParseFrame(frame, false);
        if (refused.accepted() && refused.msgId == msgIds_.Current()) msgIds_.Reset(quint16(refused.msgId - 1));
        return false;
    }
    inRequest_ = true;
    ackReceived_ = false;
    const QByteArray bytes = frame + "\r\n";
    emit busyChanged(true);
    requiredCmd_ = 0;
    timeout_.stop();
    auto cleanup = qScopeGuard([this] {
        timeout_.stop();
        requiredCmd_ = 0;
        inRequest_ = false;
        emit busyChanged(false);
    });

    int attempts = monitorText.isEmpty() ? 2 : 5;
    while (!ackReceived_ && attempts > 0) {
        if (!linkActive_ || !transport_ || !transport_->IsOpen()) return false;
        if (!transport_->Write(bytes)) return false;
        requiredCmd_ = qint16(requiredCmd);
        monitor_.Log(monitorText.isEmpty() ? cp1251::Decode(MaskSecrets(frame)) : monitorText, MonitorLog::kSent,
                     true);
        if (noWait) {
            ackReceived_ = true;
            break;
        }
        WaitUntil([this] { return ackReceived_; });
        if (ackReceived_ && requiredCmd != 0) {
            WaitUntil([this, requiredCmd] { return requiredCmd_ != qint16(requiredCmd); });
            if (requiredCmd_ == qint16(requiredCmd)) {
                if (attempts == 1)
                    monitor_.Log(texts_.Text(330) + QString::number(requiredCmd), MonitorLog::kError, true);
                ackReceived_ = false;
            }
        } else if (!ackReceived_ && attempts == 1) {
            monitor_.Log(texts_.Text(331), MonitorLog::kError, true);
            monitor_.Log(texts_.Text(329) + QString::number(msgIds_.Current()), MonitorLog::kError, true);
        }
        --attempts;
    }
    return ackReceived_;
}

void CommandChannel::OnAcknowledge(quint16 msgId) {
    ackReceived_ = msgId == msgIds_.Current() || msgId == scriptMsgId_;
    CheckWait();
}

void CommandChannel::OnFrameAccepted(quint16 cmd) {
    if (requiredCmd_ != 0 && qint16(cmd) == requiredCmd_) {
        requiredCmd_ = 0;
        CheckWait();
    }
}

void CommandChannel::OnLineFromTransport(const QByteArray& line) { ProcessReceivedLine(line); }

void CommandChannel::ProcessReceivedLine(const QByteArray& raw) {
    const QByteArray line = TrimLine(raw).toByteArray();
    if (line.isEmpty()) return;
    const DispatchOutcome outcome = dispatch_ ? dispatch_(line, true) : DispatchOutcome{};
    if (outcome.handled) {
        // Status frames arrive unasked all the time; they would drown everything else.
        if (!line.contains("$$40,"))
            monitor_.Log(cp1251::Decode(MaskSecrets(line)), MonitorLog::kReceived, true);
        return;
    }
    monitor_.Log(cp1251::Decode(MaskSecrets(line)), MonitorLog::kDeviceText, false);

    const qsizetype sn = line.indexOf("SN# ");
    if (sn >= 0) emit serialNumberAnnounced(cp1251::Decode(line.mid(sn + 4, 10)));
    if (line.contains("System is started!")) emit systemStarted();
    if (line.contains("Resetting device to the factory state.")) {
        if (factoryResetFlag_)
            FinishFactoryReset();
        else
            factoryResetFlag_ = true;
    }
    if (line.contains("Reset complete.")) FinishFactoryReset();
}

void CommandChannel::FinishFactoryReset() {
    factoryResetFlag_ = false;
    emit factoryResetFinished();
}

}  // namespace corvex
