#include "session/Session.h"

#include "session/Operation.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "link/TransportFactory.h"
#include <algorithm>

#include "link/SerialTransport.h"
#include "session/Prompts.h"

Q_LOGGING_CATEGORY(lcLink, "corvex.link")

namespace corvex {

// Every box goes through here, so that the unit's own messages know when one is open.
class Session::PromptsGate : public Prompts {
public:
    explicit PromptsGate(Session& s) : s_(s) {}
    bool Confirm(const QString& text) override {
        Open open(s_);
        return s_.prompts_.Confirm(text);
    }
    void Error(const QString& text) override {
        Open open(s_);
        s_.prompts_.Error(text);
    }
    int Choose(const QString& text, const QStringList& answers) override {
        Open open(s_);
        return s_.prompts_.Choose(text, answers);
    }
    void Information(const QString& text) override {
        Open open(s_);
        s_.prompts_.Information(text);
    }
    void Warning(const QString& text) override {
        Open open(s_);
        s_.prompts_.Warning(text);
    }

private:
    struct Open {
        explicit Open(Session& s) : s_(s) { ++s_.openPrompts_; }
        ~Open() {
            if (--s_.openPrompts_ == 0) s_.ShowQueuedDeviceMessages();
        }
        Session& s_;
    };
    Session& s_;
};


Session::Session(Prompts& prompts, QObject* parent)
    : QObject(parent),
      prompts_(prompts),
      gate_(std::make_unique<PromptsGate>(*this)),
      dispatcher_(monitor_),
      channel_(monitor_, texts_) {
    channel_.SetDispatcher([this](const QByteArray& line, bool checkCrc) {
        const Dispatcher::Result r = dispatcher_.DispatchFrame(line, checkCrc);
        return CommandChannel::DispatchOutcome{r.handled, r.cmd};
    });
    dispatcher_.SetAcceptedHook([this](quint16 cmd) { channel_.OnFrameAccepted(cmd); });
    dispatcher_.Register(30, [this](const FrameFields& f) { channel_.OnAcknowledge(f.MsgId()); });
    dispatcher_.Register(5, [this](const FrameFields& f) { ShowDeviceMessage(MessageKind::Error, f.Text(2)); });
    identity_.RegisterHandlers(dispatcher_, [this] { return UsbLink(); });
    usbPoll_.setInterval(kUsbPollMs);
    connect(&usbPoll_, &QTimer::timeout, this, &Session::UsbPollTick);

    connect(&channel_, &CommandChannel::serialNumberAnnounced, &identity_, &DeviceIdentity::SetSerialNumber);
    connect(&channel_, &CommandChannel::systemStarted, this, [this] { emit bootloaderViewChanged(false); });
}

Prompts& Session::GetPrompts() { return *gate_; }

Session::~Session() {
    usbPoll_.stop();
    channel_.SetTransport(nullptr);
    if (transport_) transport_->Close();
}

void Session::SetConfigurationLoader(std::function<void()> loader) {
    connectSteps_.clear();
    if (loader) connectSteps_.emplace(kSetupStep, std::move(loader));
}

void Session::SetState(LinkState state) {
    state_ = state;
    emit linkStateChanged(state);
}

bool Session::CancelRequested() const { return currentOperation_ && currentOperation_->CancelRequested(); }

Session::OperationScope::OperationScope(Session& s, Operation& op) : s_(s), previous_(s.currentOperation_) {
    if (previous_) return;
    s_.currentOperation_ = &op;
    emit s_.operationStarted(&op);
}

Session::OperationScope::~OperationScope() {
    if (previous_) return;
    Operation* op = s_.currentOperation_;
    s_.currentOperation_ = nullptr;
    if (op && !op->Finished()) {
        op->Finish(op->CancelRequested() ? Operation::Outcome::Cancelled : Operation::Outcome::Done);
    }
}

void Session::SetOperationInProgress(bool busy) {
    operationInProgress_ = busy;
    emit operationInProgressChanged(busy);
}

bool Session::OpenComLink(const QString& portName, int connectTimeoutMs) {
    if (IsUsbPortName(portName)) return OpenUsbLink(portName, connectTimeoutMs);
    if (LinkActive()) CloseLink();
    std::unique_ptr<Transport> transport = MakeTransport(portName);
    QString error;
    openFailure_ = OpenFailure::None;
    openError_.clear();
    linkLost_ = false;
    linkLostReason_.clear();
    if (!transport || !transport->Open(&error)) {
        qCInfo(lcLink) << "cannot open" << portName << error;
        openFailure_ = OpenFailure::Port;
        // The transport's cause says what is wrong and what to do; the general words of 334
        // ("inaccessible or opened by another program") only when it knows none.
        openError_ = error.isEmpty() ? Tx(334) : error;
        monitor_.Log(portName + QStringLiteral(": ") + openError_, MonitorLog::kError, true);
        gate_->Error(openError_);
        SetState(LinkState::Disconnected);
        return false;
    }
    InstallTransport(std::move(transport));
    monitor_.Log(portName + Tx(327), QString(), true);
    return AfterConnect(portName, connectTimeoutMs);
}

void Session::InstallTransport(std::unique_ptr<Transport> transport) {
    channel_.SetTransport(nullptr);
    transport_ = std::move(transport);
    connect(transport_.get(), &Transport::linkLost, this, &Session::OnLinkLost);
    connect(transport_.get(), &Transport::messageTooLong, this,
            [this] { monitor_.Log(Tx(339), QString(), true); });
    channel_.SetTransport(transport_.get());
}

bool Session::UsbLink() const { return transport_ && transport_->IsUsb() && LinkActive(); }

std::unique_ptr<Transport> Session::MakeTransport(const QString& portName) const {
    return transportFactory_ ? transportFactory_(portName) : CreateTransport(portName);
}

bool Session::UsbUnitPresent() {
    if (LinkActive()) return false;
    std::unique_ptr<Transport> probe = MakeTransport(kUsbPortName);
    if (!probe) return false;
    QString error;
    if (probe->Open(&error)) {
        probe->Close();
        return true;
    }
    return probe->LastOpenFailure() == Transport::OpenFailure::AccessDenied;
}

bool Session::OpenUsbLink(const QString& portName, int connectTimeoutMs, bool logSuccess, bool reportMissing) {
    // During a firmware transfer the link comes back only when the transfer has ended.
    if (firmwareUpdateRunning_) {
        if (state_ == LinkState::UsbLost) usbPoll_.start();
        return false;
    }
    openError_.clear();
    openFailure_ = OpenFailure::None;
    const bool lost = state_ == LinkState::UsbLost && transport_ && transport_->IsUsb();
    if (!lost && UsbLink() && transport_->IsOpen()) return true;
    std::unique_ptr<Transport> fresh;
    Transport* transport = transport_.get();
    if (!lost) {
        fresh = MakeTransport(portName);
        transport = fresh.get();
    }
    QString error;
    if (!transport || !transport->Open(&error)) {
        const bool denied = transport && transport->LastOpenFailure() == Transport::OpenFailure::AccessDenied;
        openFailure_ = OpenFailure::Port;
        openError_ = denied ? UsbPermissionHint() : Tx(338);
        if (!reportMissing) return false;
        qCInfo(lcLink) << "cannot open" << portName << error;
        monitor_.Log(openError_, QString(), true);
        if (denied) gate_->Error(openError_);
        // A unit that is there but cannot be opened says why.
        if (transport && transport->LastOpenFailure() == Transport::OpenFailure::Other && !error.isEmpty())
            monitor_.Log(error, MonitorLog::kError, true);
        return false;
    }
    usbPoll_.stop();
    if (!lost) {
        // Whatever link was there before gives way.
        if (LinkActive()) CloseLink();
        InstallTransport(std::move(fresh));
        usbConnectTimeoutMs_ = connectTimeoutMs;
    }
    // The loss that sent the session looking is over; only a loss from here on ends this connect.
    linkLost_ = false;
    linkLostReason_.clear();
    if (logSuccess) monitor_.Log(portName + Tx(327), QString(), true);
    const bool linked = AfterConnect(portName, connectTimeoutMs);
    if (lost && linked) emit usbLinkRestored();
    return linked;
}

void Session::UsbPollTick() {
    if (state_ != LinkState::UsbLost || !transport_) {
        usbPoll_.stop();
        return;
    }
    // A request still winding down, or a transfer that wants the link back only at its end:
    // look again on the next tick.
    if (firmwareUpdateRunning_ || channel_.Waiting()) return;
    usbPoll_.stop();
    if (!OpenUsbLink(portName_, usbConnectTimeoutMs_, true, false) && state_ == LinkState::UsbLost) usbPoll_.start();
}

bool Session::RequestIdentity() { return channel_.SendRequest(channel_.BuildRequest(91), 90); }

bool Session::AfterConnect(const QString& portName, int connectTimeoutMs) {
    portName_ = portName;
    dispatcher_.ForgetBadFrames();  // what an earlier link garbled says nothing about this one
    channel_.SetTimeoutMs(connectTimeoutMs);
    channel_.SetLinkActive(true);
    // A unit that comes back in the middle of an operation (a restart into the loader) is
    // linked again without ending that operation's busy state.
    const bool busyBefore = operationInProgress_;
    SetOperationInProgress(true);
    SetState(LinkState::Connecting);

    const bool linked = RequestIdentity();
    if (linked) {
        SetState(LinkState::Connected);
        if (!identity_.BootloaderMode() && channel_.SendRequest(channel_.BuildRequest(95), 94)) {
            channel_.SendRequest(channel_.BuildRequest(97), 96);
            channel_.SendRequest(channel_.BuildRequest(105), 104);
        }
    }
    emit bootloaderViewChanged(identity_.BootloaderMode());
    SetOperationInProgress(busyBefore);
    if (linked) {
        channel_.SetTimeoutMs(kTimeoutMs);
        emit monitorCaptionChanged(portName_);
    } else {
        CloseLink();
        if (!linkLost_) {
            openFailure_ = OpenFailure::NoAnswer;
            openError_ =
                AnswersFailedCheck()
                    ? QStringLiteral("A unit on %1 answered, but its answers failed their check (bad CRC).\nLikely "
                                     "causes: a damaged or too long cable, interference on the line, or another "
                                     "device on the same port.")
                          .arg(portName)
                    : QStringLiteral("No unit answered on %1.\nLikely causes: this is not the unit's port, the "
                                     "unit is not powered, or the cable is not a data cable or not plugged in "
                                     "firmly.")
                          .arg(portName);
            gate_->Error(openError_);
        }
    }
    if (linkLost_) {
        // Before the identity came, or after it while the identifiers were read.
        openFailure_ = OpenFailure::LinkLost;
        openError_ = QStringLiteral("The link to %1 was lost while connecting: %2").arg(portName, linkLostReason_);
        gate_->Error(openError_);
        return false;
    }
    if (identity_.BootloaderMode() || !linked) return linked;
    for (const auto& [order, step] : connectSteps_) {
        if (!LinkActive()) break;
        step();
    }
    return linked;
}

void Session::CloseLink() {
    if (!channel_.LinkActive()) return;
    channel_.SetLinkActive(false);
    usbPoll_.stop();
    if (transport_) transport_->Close();
    monitor_.Log(portName_ + Tx(328), QString(), true);
    channel_.SetFactoryResetFlag(false);
    // A request waiting for this link ends at once instead of running into its time-out.
    if (channel_.TimeoutRunning()) channel_.StopTimeout();
    portName_.clear();
    identity_.ClearFields();
    emit monitorCaptionChanged(QString());
    SetOperationInProgress(false);
    SetState(LinkState::Disconnected);
}

void Session::OnLinkLost(const QString& reason) {
    qCInfo(lcLink) << "link lost:" << reason;
    if (transport_ && transport_->IsUsb() && LinkActive()) {
        // A USB unit that went away (unplugged, restarting into its loader) is looked for until
        // it comes back; the link stays active meanwhile and the connect sequence runs again then.
        linkLost_ = true;
        linkLostReason_ = reason;
        monitor_.Log(Tx(340), QString(), true);
        transport_->Close();
        channel_.SetFactoryResetFlag(false);
        if (channel_.TimeoutRunning()) channel_.StopTimeout();
        SetState(LinkState::UsbLost);
        emit usbLinkLost();
        usbPoll_.start();
        return;
    }
    if (!channel_.LinkActive()) return;
    linkLost_ = true;
    linkLostReason_ = reason;
    monitor_.Log(QStringLiteral("Link lost: ") + reason, MonitorLog::kError, true);
    // A running operation or the connect sequence tells it with how far it got; otherwise
    // (idle, or loading after connecting) it is told here, after the transport's signal.
    const bool told = operationInProgress_ || state_ == LinkState::Connecting;
    const QString port = portName_;
    CloseLink();
    if (!told)
        QMetaObject::invokeMethod(
            this, [this, port, reason] { gate_->Error(QStringLiteral("The link to %1 was lost: %2").arg(port, reason)); },
            Qt::QueuedConnection);
}

void Session::ShowDeviceMessage(MessageKind kind, const QString& text) {
    // A burst: after kMaxQueuedDeviceMessages boxes (shown or waiting) within kBurstMs the rest
    // go to the monitor only; so does a text already waiting or on screen.
    while (!recentDeviceMessages_.isEmpty() && recentDeviceMessages_.first().elapsed() > kBurstMs)
        recentDeviceMessages_.removeFirst();
    const bool waiting = (openPrompts_ > 0 && text == lastDeviceMessage_) ||
                         std::any_of(queuedDeviceMessages_.cbegin(), queuedDeviceMessages_.cend(),
                                     [&text](const auto& m) { return m.second == text; });
    if (waiting || recentDeviceMessages_.size() + queuedDeviceMessages_.size() >= kMaxQueuedDeviceMessages) {
        monitor_.Log(QStringLiteral("Message of the unit not shown in a box: ") + text, MonitorLog::kError, true);
        return;
    }
    queuedDeviceMessages_.append({kind, text});
    // While any box is open (a message of the unit or of an operation) the text waits and is
    // shown when the last box closes, never from inside it.
    if (openPrompts_ == 0) ShowQueuedDeviceMessages();
}

void Session::ShowQueuedDeviceMessages() {
    if (showingDeviceMessage_) return;
    showingDeviceMessage_ = true;
    while (openPrompts_ == 0 && !queuedDeviceMessages_.isEmpty()) {
        const auto [kind, text] = queuedDeviceMessages_.takeFirst();
        lastDeviceMessage_ = text;
        QElapsedTimer shownAt;
        shownAt.start();
        recentDeviceMessages_.append(shownAt);
        if (kind == MessageKind::Error)
            gate_->Error(text);
        else
            gate_->Information(text);
    }
    showingDeviceMessage_ = false;
}

}  // namespace corvex
