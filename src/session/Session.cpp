#include "session/Session.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "link/TransportFactory.h"
#include "session/Prompts.h"

Q_LOGGING_CATEGORY(lcLink, "corvex.link")

namespace corvex {

Session::Session(Prompts& prompts, QObject* parent)
    : QObject(parent), prompts_(prompts), dispatcher_(monitor_), channel_(monitor_, texts_) {
    channel_.SetDispatcher([this](const QByteArray& line, bool checkCrc) {
        const Dispatcher::Result r = dispatcher_.DispatchFrame(line, checkCrc);
        return CommandChannel::DispatchOutcome{r.handled, r.cmd};
    });
    dispatcher_.SetAcceptedHook([this](quint16 cmd) { channel_.OnFrameAccepted(cmd); });
    dispatcher_.Register(30, [this](const FrameFields& f) { channel_.OnAcknowledge(f.MsgId()); });
    dispatcher_.Register(5, [this](const FrameFields& f) { prompts_.Error(f.Text(2)); });
    identity_.RegisterHandlers(dispatcher_, [this] { return UsbLink(); });
    usbPoll_.setInterval(kUsbPollMs);
    connect(&usbPoll_, &QTimer::timeout, this, &Session::UsbPollTick);

    connect(&channel_, &CommandChannel::serialNumberAnnounced, &identity_, &DeviceIdentity::SetSerialNumber);
    connect(&channel_, &CommandChannel::systemStarted, this, [this] { emit bootloaderViewChanged(false); });
}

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

void Session::SetOperationInProgress(bool busy) {
    operationInProgress_ = busy;
    emit operationInProgressChanged(busy);
}

bool Session::OpenComLink(const QString& portName, int connectTimeoutMs) {
    if (IsUsbPortName(portName)) return OpenUsbLink(portName, connectTimeoutMs);
    lastOpenError_.clear();
    if (LinkActive()) CloseLink();
    std::unique_ptr<Transport> transport = transportFactory_ ? transportFactory_(portName) : CreateTransport(portName);
    QString error;
    if (!transport || !transport->Open(&error)) {
        qCInfo(lcLink) << "cannot open" << portName << error;
        lastOpenError_ = QStringLiteral("cannot open %1: %2").arg(portName, error);
        prompts_.Error(Tx(334));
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

bool Session::OpenUsbLink(const QString& portName, int connectTimeoutMs, bool logSuccess, bool reportMissing) {
    // During a firmware transfer the link comes back only when the transfer has ended.
    if (firmwareUpdateRunning_) {
        if (state_ == LinkState::UsbLost) usbPoll_.start();
        return false;
    }
    lastOpenError_.clear();
    const bool lost = state_ == LinkState::UsbLost && transport_ && transport_->IsUsb();
    if (!lost && UsbLink() && transport_->IsOpen()) return true;
    std::unique_ptr<Transport> fresh;
    Transport* transport = transport_.get();
    if (!lost) {
        fresh = transportFactory_ ? transportFactory_(portName) : CreateTransport(portName);
        transport = fresh.get();
    }
    QString error;
    if (!transport || !transport->Open(&error)) {
        const bool denied = transport && transport->LastOpenFailure() == Transport::OpenFailure::AccessDenied;
        lastOpenError_ = denied ? UsbPermissionHint() : Tx(338);
        if (!reportMissing) return false;
        qCInfo(lcLink) << "cannot open" << portName << error;
        monitor_.Log(lastOpenError_, QString(), true);
        if (denied) prompts_.Error(lastOpenError_);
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
    if (!(transport_ && transport_->IsUsb() && LinkActive())) {
        CloseLink();
        return;
    }
    // A USB unit that went away (unplugged, restarting into its loader) is looked for until it
    // comes back; the link stays active meanwhile and the connect sequence runs again then.
    monitor_.Log(Tx(340), QString(), true);
    transport_->Close();
    channel_.SetFactoryResetFlag(false);
    if (channel_.TimeoutRunning()) channel_.StopTimeout();
    SetState(LinkState::UsbLost);
    emit usbLinkLost();
    usbPoll_.start();
}

}  // namespace corvex
