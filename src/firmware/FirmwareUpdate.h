#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareSettings.h"

class QEventLoop;

namespace corvex {

class FrameFields;
class Operation;
class Session;

// Replaces a unit's firmware: identity, file, preparation, confirmation, on USB the restart
// into the loader, the announcement (63), then the unit asks for blocks (66) in any order and
// as often as it likes, and each request is acknowledged with the unit's own identifier and
// answered with the block (65) as hexadecimal text. The unit may cancel (67).
//
// The transfer is complete when every block from 1 to the count was sent and acknowledged (a
// request for the last block may come early; serving goes on). Then the unit is identified
// again after its restart, and the update is done only when it reports the announced version.
//
// The update is the session's current Operation while it runs: its Cancel (the window's Stop,
// Ctrl+C in the command line) stops it as Stop does.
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
        Transferring,
        Verifying  // every block went out; waiting for the unit to name its new version
    };
    Q_ENUM(Phase)

    enum class Outcome {
        Done,             // every block acknowledged and the unit reports the announced version
        Unconfirmed,      // every block acknowledged, but the unit did not name its version in time
        DeviceCancelled,  // command 67
        Stopped,          // the user's Stop
        Stalled,          // no block request within the stall limit
        Failed,           // a frame was not acknowledged, a bad block number, the link went away,
                          // another version after the restart, the file does not suit the loader
        NotStarted,       // no keys, unknown device, no file, file refused, declined: nothing was sent
    };
    Q_ENUM(Outcome)

    struct Result {
        Outcome outcome = Outcome::NotStarted;
        QString message;    // what the user was told (empty when nothing was said)
        int lastBlock = 0;  // the last block the unit acknowledged
        int blockCount = 0;
        int blocksServed = 0;    // block frames acknowledged, repeats included
        int blocksDelivered = 0;  // distinct blocks acknowledged
        bool transferStarted = false;  // the announcement reached the unit
        bool unitInLoader = false;     // where the unit was left: waiting in its loader
        double unitVersion = 0;        // the firmware the unit reported after the transfer
    };

    static constexpr int kLoaderSwitchTimeoutMs = 10000;
    // How long a unit may take after the transfer to restart and name its new version.
    static constexpr int kConfirmTimeoutMs = 60000;
    static constexpr int kIdentityPollMs = 1000;
    // A unit that asks for blocks without end is not served without end: a block it did not take
    // is asked again, but not this many times in a row, and all its requests stay within a few
    // rounds of the image.
    static constexpr int kMaxSameBlockInARow = 16;
    static constexpr int kMaxRequestsPerBlock = 4;
    static constexpr int kExtraRequests = 64;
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
    void SetConfirmTimeoutMs(int ms) { confirmTimeoutMs_ = ms; }
    void SetIdentityPollMs(int ms) { identityPollMs_ = ms; }
    // A unit found in its loader that does not report its hardware: the hardware the user says
    // it has (checked against the file and named in a question). Without it the user is asked
    // whether the unit has the hardware the file is for, unless asking is off (then such a unit
    // is refused with hardwareUnknownMessage).
    void SetAssumedHardware(std::optional<double> hardware) { assumedHardware_ = hardware; }
    void SetAskHardware(bool ask, const QString& refusal = {}) {
        askHardware_ = ask;
        hardwareUnknownMessage_ = refusal;
    }

    // The whole update; chooseFile is asked after the unit answered (empty: the user gave up).
    using FileChooser = std::function<QString()>;
    Result Run(const FileChooser& chooseFile);
    // Ends the transfer cleanly: after the frame on the wire is acknowledged, nothing more is sent.
    void Stop();

    // A text of the current language with its "%s" places filled in order.
    QString Fill(int textId, const QStringList& values) const;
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
    // The hardware to check the file against when the loader does not report it; nullopt when
    // the update must not go on (r holds why).
    std::optional<double> HardwareForLoader(double version, Result* r);
    bool SwitchToLoader();
    Result Transfer(const QByteArray& scrambled, int blockSize, int blockCount);
    // After the last block: the unit restarts and names its version.
    Result Verify(Result r);
    // The link is down, or a USB unit is gone and not back.
    bool LinkGone() const;
    // Serves the pending block request: false with the reason when the transfer must end.
    bool ServeRequest(const QByteArray& scrambled, int blockSize, int blockCount, QList<bool>& delivered,
                      Result& r, qint64& bytesDone, QString* why);
    void Finish(Operation& op, const Result& r);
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
    int confirmTimeoutMs_ = kConfirmTimeoutMs;
    int identityPollMs_ = kIdentityPollMs;
    std::optional<double> assumedHardware_;
    bool askHardware_ = true;
    QString hardwareUnknownMessage_;
    Operation* op_ = nullptr;
    PreparedImage prepared_;
    Phase phase_ = Phase::Idle;
    bool running_ = false;
    bool stopRequested_ = false;
    bool cancelled_ = false;
    bool stalled_ = false;
    bool requestPending_ = false;
    int pendingBlock_ = 0;        // 1-based as asked; 0 or -1 (unreadable) are answered with an error
    QByteArray pendingBlockText_;  // the number as the unit sent it
    quint16 deviceRequestId_ = 0;
    // The unit's requests in this transfer: all of them, and the run of the same block.
    int requests_ = 0;
    int sameBlockInARow_ = 0;
    int lastAsked_ = 0;
    // Identity replies seen while verifying.
    bool identitySeen_ = false;
    bool identityInLoader_ = false;
    double identityFirmware_ = 0;
    QTimer stallTimer_;
    QEventLoop* waitLoop_ = nullptr;
};

}  // namespace corvex

Q_DECLARE_METATYPE(corvex::FirmwareUpdate::Result)
