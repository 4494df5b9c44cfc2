#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "i18n/Texts.h"
#include "link/CommandChannel.h"
#include "monitor/MonitorLog.h"
#include "protocol/DeviceIdentity.h"
#include "protocol/Dispatcher.h"

namespace corvex {

class Operation;
class Prompts;
class Transport;

// What every feature works on: the link and the command channel, the message-identifier
// counter, the dispatcher, the identity, the prompts, the busy guard, the monitor and the
// ordered steps of the connect sequence. It knows no feature: features take a Session&,
// register their handlers and their connect steps. Nothing in it is re-created on connect or
// disconnect.
class Session : public QObject {
    Q_OBJECT
public:
    enum class LinkState { Disconnected, Connecting, Connected, UsbLost };
    Q_ENUM(LinkState)

    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kTimeoutMs = 5000;

    explicit Session(Prompts& prompts, QObject* parent = nullptr);
    ~Session() override;

    // Every question and message box of the tool; the unit's own messages wait while one is open.
    Prompts& GetPrompts();
    Texts& GetTexts() { return texts_; }
    QString Tx(int id) const { return texts_.Text(id); }
    MonitorLog& Monitor() { return monitor_; }
    CommandChannel& Channel() { return channel_; }
    Dispatcher& GetDispatcher() { return dispatcher_; }
    DeviceIdentity& Identity() { return identity_; }

    // Creates the transport for a port name; by default the USB unit for "USB" and a serial
    // port for any other name. Tests and the demo put an in-process device here.
    using TransportFactory = std::function<std::unique_ptr<Transport>(const QString& portName)>;
    void SetTransportFactory(TransportFactory factory) { transportFactory_ = std::move(factory); }

    // Loading the configuration after the identity, serial number and identifiers were read:
    // features add their steps, which run by ascending order while the link stays up.
    enum ConnectOrder { kSetupStep = 100, kNumbersStep = 200, kInOutStep = 300 };
    void AddConnectStep(int order, std::function<void()> step) { connectSteps_.emplace(order, std::move(step)); }
    // Replaces every step by this one (none when empty): tools and tests that load nothing.
    void SetConfigurationLoader(std::function<void()> loader);

    // True when a link is established: port opened and the device answered the identity.
    // The port name "USB" takes the USB road below. Otherwise the user was told why (text 334
    // with the cause, or that no unit answered).
    bool OpenComLink(const QString& portName, int connectTimeoutMs = kConnectTimeoutMs);
    // The first unit on USB. logSuccess writes the open line to the monitor; reportMissing
    // writes "No USB device" when none is there and shows a missing permission in a box
    // (both stay quiet while a lost unit is looked for).
    bool OpenUsbLink(const QString& portName = QStringLiteral("USB"), int connectTimeoutMs = kConnectTimeoutMs,
                     bool logSuccess = true, bool reportMissing = true);
    // Why the last OpenComLink failed.
    enum class OpenFailure { None, Port, NoAnswer, LinkLost };
    OpenFailure LastOpenFailure() const { return openFailure_; }
    QString LastOpenError() const { return openError_; }
    // The link (established or lost) runs over USB.
    bool UsbLink() const;
    // A unit is on USB now (found, even if this user may not open it). It is opened and closed
    // again without a word to it; false while a link is up.
    bool UsbUnitPresent();
    // How often a lost USB unit is looked for. Received data never waits for this timer.
    static constexpr int kUsbPollMs = 250;
    void SetUsbPollIntervalMs(int ms) { usbPoll_.setInterval(ms); }
    bool AfterConnect(const QString& portName, int connectTimeoutMs);
    void CloseLink();

    QString PortName() const { return portName_; }
    bool LinkActive() const { return channel_.LinkActive(); }
    LinkState State() const { return state_; }
    bool OperationInProgress() const { return operationInProgress_; }
    bool FirmwareUpdateRunning() const { return firmwareUpdateRunning_; }
    void SetFirmwareUpdateRunning(bool running) { firmwareUpdateRunning_ = running; }

    // Busy guard of a user-started operation: device buttons disabled until it ends, on every
    // way out.
    class BusyGuard {
    public:
        explicit BusyGuard(Session& s) : s_(s) { s_.SetOperationInProgress(true); }
        ~BusyGuard() { s_.SetOperationInProgress(false); }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        Session& s_;
    };
    void SetOperationInProgress(bool busy);

    // The long operation running now (nullptr when none). A feature reports its progress to it
    // and looks at CancelRequested() between requests; the window and the command line observe
    // it through operationStarted.
    Operation* CurrentOperation() const { return currentOperation_; }
    bool CancelRequested() const;
    // Makes op the current operation for its lifetime (an outer one stays current: a composite
    // operation's steps report to it). Ends the operation as Done when nothing else ended it.
    class OperationScope {
    public:
        OperationScope(Session& s, Operation& op);
        ~OperationScope();
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        Session& s_;
        Operation* previous_;
    };

    // Identity request 91 with reply 90; true when the device answered.
    bool RequestIdentity();

    // The transport reported the link gone (cable pulled, port hung up) since the last
    // OpenComLink; the reason as the transport gave it.
    bool LinkLost() const { return linkLost_; }
    QString LinkLostReason() const { return linkLostReason_; }
    // What the unit sent last failed its CRC check, and nothing good came after: it answers,
    // but garbled (a damaged cable, interference), rather than not at all.
    bool AnswersFailedCheck() const { return dispatcher_.BadFramesSinceAccepted() > 0; }
    // Why an operation stopped short, as the first words of its message.
    QString FailureCause() const {
        if (linkLost_) return QStringLiteral("Link lost");
        return AnswersFailedCheck() ? QStringLiteral("The unit's answers failed their check (bad CRC)")
                                    : QStringLiteral("The unit stopped answering");
    }

    // A message the unit sends on its own (command 5, "Reset complete."). Shown one at a time:
    // while one is open, distinct texts wait in a short queue and repeats or overflow go to the
    // monitor only, so a flood of them cannot stack up boxes; after kMaxQueuedDeviceMessages
    // boxes within kBurstMs the rest of a burst goes to the monitor only.
    enum class MessageKind { Error, Information };
    void ShowDeviceMessage(MessageKind kind, const QString& text);
    static constexpr int kMaxQueuedDeviceMessages = 8;
    static constexpr int kBurstMs = 10000;

signals:
    void linkStateChanged(corvex::Session::LinkState state);
    void operationInProgressChanged(bool busy);
    // A long operation began; it stays alive until its finished signal.
    void operationStarted(corvex::Operation* op);
    // Boot-loader view: only the firmware and script pages in boot-loader mode.
    void bootloaderViewChanged(bool bootloader);
    void monitorCaptionChanged(const QString& caption);
    // The USB unit went away while linked (state UsbLost; it is looked for until it returns).
    void usbLinkLost();
    // A lost USB unit came back and answered its identity again (state Connected).
    void usbLinkRestored();

private:
    void SetState(LinkState state);
    void OnLinkLost(const QString& reason);
    void InstallTransport(std::unique_ptr<Transport> transport);
    void UsbPollTick();
    // The transport a port name stands for: the factory's when one is set.
    std::unique_ptr<Transport> MakeTransport(const QString& portName) const;
    void ShowQueuedDeviceMessages();
    class PromptsGate;

    Prompts& prompts_;
    std::unique_ptr<PromptsGate> gate_;
    Texts texts_;
    MonitorLog monitor_;
    Dispatcher dispatcher_;
    CommandChannel channel_;
    DeviceIdentity identity_;
    std::unique_ptr<Transport> transport_;
    TransportFactory transportFactory_;
    std::multimap<int, std::function<void()>> connectSteps_;
    QString portName_;
    int usbConnectTimeoutMs_ = kConnectTimeoutMs;  // the returning unit gets what the first open had
    QTimer usbPoll_;
    LinkState state_ = LinkState::Disconnected;
    bool operationInProgress_ = false;
    Operation* currentOperation_ = nullptr;
    bool firmwareUpdateRunning_ = false;
    OpenFailure openFailure_ = OpenFailure::None;
    QString openError_;
    bool linkLost_ = false;
    QString linkLostReason_;
    bool showingDeviceMessage_ = false;
    int openPrompts_ = 0;
    QList<QPair<MessageKind, QString>> queuedDeviceMessages_;
    QString lastDeviceMessage_;
    QList<QElapsedTimer> recentDeviceMessages_;
};

}  // namespace corvex
