#include "session/Session.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "link/SerialTransport.h"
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
    identity_.RegisterHandlers(dispatcher_, [] { return false; });

    connect(&channel_, &CommandChannel::serialNumberAnnounced, &identity_, &DeviceIdentity::SetSerialNumber);
    connect(&channel_, &CommandChannel::systemStarted, this, [this] { emit bootloaderViewChanged(false); });
}

Session::~Session() {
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
    if (LinkActive()) CloseLink();
    std::unique_ptr<Transport> transport =
        transportFactory_ ? transportFactory_(portName) : std::make_unique<SerialTransport>(portName);
    QString error;
    if (!transport || !transport->Open(&error)) {
        qCInfo(lcLink) << "cannot open" << portName << error;
        prompts_.Error(Tx(334));
        SetState(LinkState::Disconnected);
        return false;
    }
    channel_.SetTransport(nullptr);
    transport_ = std::move(transport);
    connect(transport_.get(), &Transport::linkLost, this, &Session::OnLinkLost);
    channel_.SetTransport(transport_.get());
    monitor_.Log(portName + Tx(327), QString(), true);
    return AfterConnect(portName, connectTimeoutMs);
}

bool Session::RequestIdentity() { return channel_.SendRequest(channel_.BuildRequest(91), 90); }

bool Session::AfterConnect(const QString& portName, int connectTimeoutMs) {
    portName_ = portName;
    channel_.SetTimeoutMs(connectTimeoutMs);
    channel_.SetLinkActive(true);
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
    SetOperationInProgress(false);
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
    CloseLink();
}

}  // namespace corvex
