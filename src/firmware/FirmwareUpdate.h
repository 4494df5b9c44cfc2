#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareSettings.h"

class QEventLoop;

namespace corvex {

class FrameFields;
class Session;

// Replaces a unit's firmware: identity, file, preparation, confirmation, on USB the restart
// into the loader, the announcement (63), then the unit asks for blocks (66) in any order and
// as often as it likes, and each request is acknowledged with the unit's own identifier and
// answered with the block (65) as hexadecimal text. The unit may cancel (67). The transfer
// ends with success only when the unit acknowledged the last block.
class FirmwareUpdate : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,
        Identifying,
        Preparing,
        Confirming,
        SwitchingToLoader,
        Announcing,
        Transferring
    };
    Q_ENUM(Phase)

    enum class Outcome {
        Done,             // the unit acknowledged the last block
        DeviceCancelled,  // command 67
        Stopped,          // the user's Stop
        Stalled,          // no block request within the stall limit
        Failed,           // a frame was not acknowledged, a bad block number, the link went away
        NotStarted,       // no keys, unknown device, no file, file refused, declined: nothing was sent
    };
    Q_ENUM(Outcome)

    struct Result {
        Outcome outcome = Outcome::NotStarted;
        QString message;    // what the user was told (empty when nothing was said)
        int lastBlock = 0;  // the last block the unit acknowledged
        int blockCount = 0;
        int blocksServed = 0;
        bool transferStarted = false;  // the announcement reached the unit
    };

    static constexpr int kLoaderSwitchTimeoutMs = 10000;
    // The update's own file refusal: anything larger cannot hold a 16 MiB image.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    explicit FirmwareUpdate(Session& session, QObject* parent = nullptr);
    ~FirmwareUpdate() override;

    void SetSettings(const FirmwareSettings& settings) { settings_ = settings; }
    const FirmwareSettings& Settings() const { return settings_; }
    // Whether the open link is USB, where the unit must first restart into its loader (by
    // default the session's own transport tells).
    void SetUsbLinkProbe(std::function<bool()> probe) { usbLink_ = std::move(probe); }
    void SetLoaderSwitchTimeoutMs(int ms) { loaderSwitchTimeoutMs_ = ms; }

    // The whole update; chooseFile is asked after the unit answered (empty: the user gave up).
    using FileChooser = std::function<QString()>;
    Result Run(const FileChooser& chooseFile);
    // Ends the transfer cleanly: after the frame on the wire is acknowledged, nothing more is sent.
    void Stop();

    bool Running() const { return running_; }
    Phase CurrentPhase() const { return phase_; }
    const PreparedImage& Prepared() const { return prepared_; }

    // Hexadecimal block frame and the line the monitor shows for it.
    static QByteArray BlockFrame(quint16 msgId, int block, QByteArrayView data,
                                 QByteArray* monitorLine = nullptr);

signals:
    void phaseChanged(corvex::FirmwareUpdate::Phase phase);
    // block: the block just acknowledged; done and bytesDone count each block once.
    void progress(int block, int blockCount, int done, qint64 bytesDone);
    void finished(const corvex::FirmwareUpdate::Result& result);

private:
    void SetPhase(Phase phase);
    Result Sequence(const FileChooser& chooseFile);
    bool SwitchToLoader();
    Result Transfer(const QByteArray& scrambled, int blockSize, int blockCount);
    // Runs the event loop until done() holds, the user stops or the time runs out (ms < 0: none).
    void WaitFor(const std::function<bool()>& done, int ms);
    void Wake();
    void OnBlockRequest(const FrameFields& f);
    void OnCancel();
    QString HowFar(int served, int count) const;

    Session& session_;
    FirmwareSettings settings_;
    std::function<bool()> usbLink_;
    int loaderSwitchTimeoutMs_ = kLoaderSwitchTimeoutMs;
    PreparedImage prepared_;
    Phase phase_ = Phase::Idle;
    bool running_ = false;
    bool stopRequested_ = false;
    bool cancelled_ = false;
    bool stalled_ = false;
    int pendingBlock_ = 0;  // 1-based; 0: none
    quint16 deviceRequestId_ = 0;
    QTimer stallTimer_;
    QEventLoop* waitLoop_ = nullptr;
};

}  // namespace corvex

Q_DECLARE_METATYPE(corvex::FirmwareUpdate::Result)
