/*
 * Drives one firmware update through a session: identify the unit, choose and prepare the file,
 * confirm with the user, switch a USB-linked unit into its boot loader, announce the image, serve
 * the blocks the unit asks for, then wait for the unit to name its new version. The unit leads the
 * transfer. Frame handlers and signal connections only set flags and call Wake, which quits the
 * nested event loop WaitFor runs. Each wait therefore rechecks its condition whenever a request, a
 * cancel, a stop, a link change, an identity or a timer arrives. Run is the single entry point,
 * and its scope guard undoes the run's state on every exit. Sequence, Transfer and Verify return a
 * Result whose outcome Finish maps onto the operation and Run maps onto a prompt.
 */
#include "firmware/FirmwareUpdate.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QScopeGuard>

#include "protocol/Dispatcher.h"
#include "protocol/FrameFields.h"
#include "protocol/Versions.h"
#include "session/Operation.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {

namespace {
// Texts of the update (the window's table; the command line shows the English ones).
enum : int {
    kUpdatedTo = 1102,
    kUnconfirmed = 1103,
    kOtherVersion = 1104,
    kStaysInLoader = 1105,
    kLinkLostInTransfer = 1106,
    kLoaderWithoutHardware = 1107,
    kStoppedInLoader = 1108,
    kMissingKeys = 1109,
    kNoSuchBlock = 1112,
};

QString Format2(double v) { return QString::asprintf("%0.2f", v); }

// How long a failed frame waits for the news that the link went with it.
constexpr int kLossNoticeMs = 300;
}  // namespace

FirmwareUpdate::FirmwareUpdate(Session& session, QObject* parent) : QObject(parent), session_(session) {
    // Registered so Result can be carried by queued signal connections and QVariant.
    qRegisterMetaType<Result>();
    // Kept as a function, so Sequence asks whether the link is USB at the moment it decides on the
    // switch.
    usbLink_ = [this] { return session_.UsbLink(); };
    stallTimer_.setSingleShot(true);
    // The timeout only raises a flag. Transfer weighs it against a pending request, so a request
    // that arrived just in time is still served.
    connect(&stallTimer_, &QTimer::timeout, this, [this] {
        stalled_ = true;
        Wake();
    });
    Dispatcher& d = session_.GetDispatcher();
    // Registered once for the object's life. Both handlers ignore frames unless a run is in
    // progress.
    d.Register(66, [this](const FrameFields& f) { OnBlockRequest(f); });
    d.Register(67, [this](const FrameFields&) { OnCancel(); });
    // A link that goes or comes back is news for whoever waits.
    connect(&session_, &Session::linkStateChanged, this, [this] { Wake(); });
    // Each identity is copied when it is applied, so Verify reads the loader flag and firmware of
    // that very reply, and identitySeen_ tells it that a new one came.
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this, [this] {
        identitySeen_ = true;
        identityInLoader_ = session_.Identity().BootloaderMode();
        identityFirmware_ = session_.Identity().GetVersions().firmware;
        Wake();
    });
}

FirmwareUpdate::~FirmwareUpdate() {
    stopRequested_ = true;
    Wake();
}

void FirmwareUpdate::SetPhase(Phase phase) {
    // A repeated phase is ignored, so the operation step and phaseChanged change only on a real
    // change.
    if (phase_ == phase) return;
    phase_ = phase;
    // The step text is the enum key's own name, for example "Transferring".
    if (op_) op_->SetStep(QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(int(phase))));
    emit phaseChanged(phase);
}

void FirmwareUpdate::Wake() {
    // With no loop running, a wake is simply dropped. Nothing is lost, because WaitFor tests its
    // condition before it enters each loop.
    if (waitLoop_) waitLoop_->quit();
}

// Returns once done() holds, a stop is asked, or ms milliseconds pass; an ms below 0 means no
// limit. Each Wake ends one round of the inner loop and the condition is tested again, so a wake
// for unrelated news just starts a new round.
void FirmwareUpdate::WaitFor(const std::function<bool()>& done, int ms) {
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    // The lambda captures the local flag by reference. This holds because the timer that owns the
    // connection is destroyed when WaitFor returns.
    connect(&limit, &QTimer::timeout, this, [&] {
        timedOut = true;
        Wake();
    });
    if (ms >= 0) limit.start(ms);
    while (!done() && !stopRequested_ && !timedOut) {
        QEventLoop loop;
        waitLoop_ = &loop;
        loop.exec();
        waitLoop_ = nullptr;
    }
}

void FirmwareUpdate::OnBlockRequest(const FrameFields& f) {
    if (!running_) return;
    // A number that does not read is still a request: it is acknowledged and refused.
    pendingBlock_ = f.NumberOr(2, -1);
    pendingBlockText_ = f.Has(2) ? f.Raw(2).left(16) : QByteArray();
    // This id is echoed in the acknowledgement ServeRequest sends.
    deviceRequestId_ = f.MsgId();
    requestPending_ = true;
    // A unit that asks is alive: the silence limit starts again.
    if (stallTimer_.isActive()) stallTimer_.start();
    Wake();
}

void FirmwareUpdate::OnCancel() {
    if (!running_) return;
    cancelled_ = true;
    Wake();
}

void FirmwareUpdate::Stop() {
    // Also reached through the operation's cancelRequested, connected in Run.
    if (!running_) return;
    stopRequested_ = true;
    Wake();
}

QByteArray FirmwareUpdate::BlockFrame(quint16 msgId, int block, QByteArrayView data,
                                      QByteArray* monitorLine) {
    // The block's bytes go as upper-case hex, two characters per byte, between the header and a
    // trailing comma, and AppendCrc closes the frame. The monitor line keeps the header, puts
    // "---" where the hex was and keeps the frame from its last '*' on, so a long block does not
    // fill the log.
    const QByteArray head = "$$65," + QByteArray::number(msgId) + ',' + QByteArray::number(block) + ',';
    const QByteArray frame = AppendCrc(head + data.toByteArray().toHex().toUpper() + ',');
    if (monitorLine) *monitorLine = head + "---," + frame.mid(frame.lastIndexOf('*'));
    return frame;
}

QString FirmwareUpdate::HowFar(int served, int count) const {
    return QStringLiteral("%1 of %2 blocks were sent and acknowledged.").arg(served).arg(count);
}

QString FirmwareUpdate::Fill(int textId, const QStringList& values) const {
    // Fills "%s" placeholders in order. Extra values are ignored and unfilled placeholders stay as
    // they are.
    QString text = session_.Tx(textId);
    for (const QString& v : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0) break;
        text.replace(at, 2, v);
    }
    return text;
}

bool FirmwareUpdate::LinkGone() const {
    // Counts as gone whether the link was closed or the USB device vanished while it was still
    // marked active.
    return !session_.LinkActive() || session_.State() == Session::LinkState::UsbLost;
}

void FirmwareUpdate::Finish(Operation& op, const Result& r) {
    // Blocks are reported only once they were counted, so an update that ended before the
    // announcement carries no count.
    const QString howFar = r.blockCount > 0 ? HowFar(r.blocksDelivered, r.blockCount) : QString();
    switch (r.outcome) {
        case Outcome::Done:
        // Unconfirmed still ends the operation as Done: every block went out and was acknowledged,
        // and only the new version was not heard.
        case Outcome::Unconfirmed:
            op.Finish(Operation::Outcome::Done, r.message, howFar);
            break;
        case Outcome::Stopped:
            op.Finish(Operation::Outcome::Cancelled, r.message, howFar);
            break;
        case Outcome::NotStarted:
            // An empty message means the user backed out (no file, a declined question or a stop),
            // which counts as cancelled, not failed.
            op.Finish(r.message.isEmpty() ? Operation::Outcome::Cancelled : Operation::Outcome::Failed, r.message);
            break;
        case Outcome::DeviceCancelled:
        case Outcome::Stalled:
        case Outcome::Failed:
            op.Finish(Operation::Outcome::Failed, r.message, howFar);
            break;
    }
}

FirmwareUpdate::Result FirmwareUpdate::Run(const FileChooser& chooseFile) {
    // A second call while running, or while the channel awaits a reply, returns a default Result
    // at once and touches no state.
    if (running_ || session_.Channel().Waiting()) return {};
    running_ = true;
    // Flags left over from an earlier run are cleared, so a stale stop or cancel cannot end this
    // one.
    stopRequested_ = cancelled_ = stalled_ = false;
    requestPending_ = false;
    pendingBlock_ = 0;
    Operation op(QStringLiteral("Firmware update"));
    // Ctrl+C in the command line and the window's Stop cancel the operation; it ends as Stop.
    connect(&op, &Operation::cancelRequested, this, &FirmwareUpdate::Stop);
    Result r;
    {
        Session::OperationScope scope(session_, op);
        op_ = &op;
        // Locals are destroyed in reverse order, so the cleanup below runs before the busy guard
        // and the operation scope are released.
        Session::BusyGuard busy(session_);
        // On every way out, an escaping failure too.
        auto cleanup = qScopeGuard([this] {
            stallTimer_.stop();
            // A new update always starts with a fresh identity request.
            session_.Identity().SetTransferBlockSize(0);
            session_.SetFirmwareUpdateRunning(false);
            running_ = false;
            SetPhase(Phase::Idle);
            op_ = nullptr;
        });
        r = Sequence(chooseFile);
        Finish(op, r);
    }

    // The end is told once the transfer is over, so the box holds up nothing.
    Prompts& p = session_.GetPrompts();
    switch (r.outcome) {
        case Outcome::Done:
            p.Information(r.message);
            break;
        case Outcome::Unconfirmed:
        case Outcome::Stopped:
        case Outcome::Stalled:
            p.Warning(r.message);
            break;
        case Outcome::DeviceCancelled:
        case Outcome::Failed:
            p.Error(r.message);
            break;
        case Outcome::NotStarted:
            break;  // already told at the step that ended it
    }
    emit finished(r);
    return r;
}

// Settles the hardware when the loader reports none. With neither an assumed hardware nor
// permission to ask, the update is refused with a text naming the band. With an assumed hardware,
// the rules are checked against it before the user is asked. Otherwise the band's lowest hardware
// is used, for example 4.00 for version 4.20.
std::optional<double> FirmwareUpdate::HardwareForLoader(double version, Result* r) {
    double lowest = 0;
    const QString band = FirmwareFile::HardwareFor(version, &lowest);
    if (!assumedHardware_ && !askHardware_) {
        r->message = hardwareUnknownMessage_.isEmpty()
                         ? Fill(kLoaderWithoutHardware, {Format2(version), band})
                         : QString(hardwareUnknownMessage_).replace(QLatin1String("%1"), band);
        session_.GetPrompts().Error(r->message);
        return std::nullopt;
    }
    const double hardware = assumedHardware_.value_or(lowest);
    if (assumedHardware_) {
        FirmwareFile::Result check;
        if (!FirmwareFile::CheckRules(version, Versions{0, hardware}, session_.GetTexts(), &check)) {
            r->message = check.error;
            session_.GetPrompts().Error(check.error);
            return std::nullopt;
        }
    }
    // The question names the hardware the file is for; the user answers from the unit's label.
    if (!session_.GetPrompts().Confirm(Fill(kLoaderWithoutHardware, {Format2(version), band})) || stopRequested_)
        return std::nullopt;
    session_.Monitor().Log(QStringLiteral("The loader does not report its hardware; the file is checked against "
                                          "hardware %1 as confirmed by the user")
                               .arg(Format2(hardware)),
                           QString(), true);
    return hardware;
}

FirmwareUpdate::Result FirmwareUpdate::Sequence(const FileChooser& chooseFile) {
    Result r;
    Prompts& prompts = session_.GetPrompts();
    DeviceIdentity& identity = session_.Identity();
    // Sets only the message. show is false where the user backed out or the message was already
    // shown.
    const auto notStarted = [&](const QString& message, bool show = true) {
        r.message = message;
        if (show && !message.isEmpty()) prompts.Error(message);
        return r;
    };

    // Checked before any contact with the unit, so missing keys send nothing.
    if (!settings_.HasKeys())
        return notStarted(Fill(kMissingKeys, {settings_.iniPath.isEmpty() ? QStringLiteral("\"QVTool.ini\"")
                                                                          : settings_.iniPath}));

    SetPhase(Phase::Identifying);
    // A block size of 0 counts as a failed identity. The cleanup zeroes it after every run, so one
    // left from an earlier run cannot pass this test.
    if (!session_.RequestIdentity() || identity.TransferBlockSize() == 0) return notStarted(session_.Tx(316));
    if (stopRequested_) return notStarted(QString(), false);
    // What the unit said before any switch: the loader may not tell its hardware.
    const Versions before = identity.GetVersions();
    // A loader whose hardware is 0 at two decimals did not name it. Prepare then skips the rules,
    // and HardwareForLoader settles them.
    const bool loaderWithoutHardware = identity.BootloaderMode() && RoundedUnits(before.hardware, 2) <= 0;
    r.unitInLoader = identity.BootloaderMode();

    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty() || stopRequested_) return notStarted(QString(), false);

    SetPhase(Phase::Preparing);
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (QFileInfo(path).size() > kMaxFileSize) return notStarted(session_.Tx(312));
    if (!file.open(QIODevice::ReadOnly))
        return notStarted(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    // Dereferencing the key is sound here because HasKeys was checked at the start.
    FirmwareFile::Result prepared = FirmwareFile::Prepare(bytes, *settings_.key, settings_.passwordConstant, before,
                                                          session_.GetTexts(), !loaderWithoutHardware);
    if (!prepared.ok) {
        session_.Monitor().Log(QStringLiteral("Firmware file refused: ") + prepared.detail,
                               MonitorLog::kError, true);
        return notStarted(prepared.error);
    }
    // The hardware the file was checked against, for the check after a switch to the loader.
    double hardware = before.hardware;
    if (loaderWithoutHardware) {
        const std::optional<double> chosen = HardwareForLoader(prepared.prepared.version, &r);
        if (!chosen) return notStarted(r.message, false);
        hardware = *chosen;
    }
    for (const QString& w : prepared.warnings) prompts.Warning(w);
    // Kept as a member because Verify needs its announced version after the transfer.
    prepared_ = prepared.prepared;

    SetPhase(Phase::Confirming);
    const QString question =
        QString(session_.Tx(320))
            .replace(QLatin1String("%0.2f"), QString::asprintf("%0.2f", prepared_.version));
    if (!prompts.Confirm(question) || stopRequested_) return notStarted(QString(), false);

    // Only a USB-linked unit that is still in its firmware is switched. A serial link, or a unit
    // already in its loader, goes straight to the announcement.
    if (usbLink_ && usbLink_() && !identity.BootloaderMode()) {
        SetPhase(Phase::SwitchingToLoader);
        const bool switched = SwitchToLoader();
        r.unitInLoader = identity.BootloaderMode();
        if (!switched) {
            // A stop is told apart from a failed switch: the unit may already be in its loader
            // either way, but only a failure is shown as an error.
            if (stopRequested_) {
                r.outcome = Outcome::Stopped;
                r.message = QStringLiteral(
                    "The update was stopped before the transfer began. The unit may be "
                    "waiting in its boot loader; the update can be repeated.");
                return r;
            }
            session_.Monitor().Log(session_.Tx(341), MonitorLog::kError, true);
            prompts.Error(session_.Tx(341));
            r.outcome = Outcome::Failed;
            r.message = session_.Tx(321);
            return r;
        }
        // The loader may name its hardware; the file must suit it too. A loader that does not
        // is taken to be the unit that was just asked.
        const double loaderHardware = identity.GetVersions().hardware;
        if (RoundedUnits(loaderHardware, 2) > 0) hardware = loaderHardware;
        FirmwareFile::Result check;
        if (!FirmwareFile::CheckRules(prepared_.version, Versions{0, hardware}, session_.GetTexts(), &check)) {
            session_.Monitor().Log(QStringLiteral("Firmware file refused by the loader's hardware"),
                                   MonitorLog::kError, true);
            r.outcome = Outcome::Failed;
            r.message = check.error + QStringLiteral("\nNothing was sent; the unit waits in its loader.");
            return r;
        }
    }

    // Read again after the switch, because the loader's identity sets the block size. Example:
    // 1000 bytes in 256-byte blocks gives 4 blocks.
    const int blockSize = identity.TransferBlockSize();
    const int blockCount = prepared_.BlockCount(blockSize);
    r.blockCount = blockCount;
    if (blockSize <= 0 || blockCount <= 0) {
        r.outcome = Outcome::Failed;
        r.message = session_.Tx(321);
        return r;
    }

    SetPhase(Phase::Announcing);
    // Announces the version in hundredths, the block count, the block size, the image size and the
    // CRC, each followed by a comma, for example "418,4,256,1000,<crc>,".
    const QByteArray args = QByteArray::number(prepared_.AnnouncedVersion()) + ',' +
                            QByteArray::number(blockCount) + ',' + QByteArray::number(blockSize) + ',' +
                            QByteArray::number(prepared_.Size()) + ',' + QByteArray::number(prepared_.crc) +
                            ',';
    // Cleared before the announcement is sent, so a stale request or cancel is dropped while one
    // arriving after the send is kept.
    requestPending_ = false;
    pendingBlock_ = 0;
    cancelled_ = false;
    if (!session_.Channel().SendRequest(session_.Channel().BuildRequest(63, args), 0)) {
        r.outcome = Outcome::Failed;
        r.message = session_.Tx(321);
        return r;
    }
    // Scrambled once for the whole transfer; ServeRequest only slices it.
    r = Transfer(prepared_.Scrambled(*settings_.key, blockSize), blockSize, blockCount);
    r.transferStarted = true;
    // Only a complete transfer goes on to the version check. Every other outcome is returned as
    // Transfer left it.
    if (r.outcome == Outcome::Done) return Verify(r);
    return r;
}

bool FirmwareUpdate::SwitchToLoader() {
    // Version, count, size and CRC 0 ask the unit to restart into its loader; the unit goes
    // away (USB re-enumerates), comes back and identifies as the boot loader. The transport
    // opens the same unit again (serial number, else the USB port), never another one.
    const int blockSize = session_.Identity().TransferBlockSize();
    // The reply is not weighed here, since the unit may restart before answering. The switch is
    // judged only by the loader identity coming back.
    session_.Channel().SendRequest(
        session_.Channel().BuildRequest(63, "0,0," + QByteArray::number(blockSize) + ",0,0,"), 0);
    const auto back = [this] {
        // The wait also requires a connected link and an idle channel, so the announcement that
        // follows is not sent into a request still under way.
        return session_.Identity().BootloaderMode() && session_.State() == Session::LinkState::Connected &&
               !session_.Channel().Waiting();
    };
    WaitFor(back, loaderSwitchTimeoutMs_);
    const bool ok = back() && !stopRequested_;
    // Emitted whatever the result, so views follow the mode the unit is in now.
    emit session_.bootloaderViewChanged(session_.Identity().BootloaderMode());
    return ok;
}

// Serves one pending request: acknowledge it, enforce the request limits, send the block and count
// it. On any failure it returns false with why filled, and the caller decides whether a lost link
// caused it.
bool FirmwareUpdate::ServeRequest(const QByteArray& scrambled, int blockSize, int blockCount,
                                  QList<bool>& delivered, Result& r, qint64& bytesDone, QString* why) {
    CommandChannel& channel = session_.Channel();
    // Taken now: a request that arrives while this block is on its way is served next.
    const int n = pendingBlock_;
    const QByteArray asked = pendingBlockText_;
    const quint16 requestId = deviceRequestId_;
    requestPending_ = false;
    pendingBlock_ = 0;
    // The acknowledgement goes before every check, so even a request that is then refused gets its
    // answer.
    if (!channel.SendRequest(AppendCrc("$$30," + QByteArray::number(requestId) + ','), 0, QString(), true)) {
        *why = QStringLiteral("The acknowledgement of the request for block %1 could not be sent.")
                   .arg(QString::fromLatin1(asked));
        return false;
    }
    ++requests_;
    // Example: requests for 5, 5, 5 give a count of 3, while a request for 6 resets it to 1.
    sameBlockInARow_ = n == lastAsked_ ? sameBlockInARow_ + 1 : 1;
    lastAsked_ = n;
    if (sameBlockInARow_ > kMaxSameBlockInARow) {
        *why = QStringLiteral("The unit asked for block %1 %2 times in a row without moving on.")
                   .arg(n)
                   .arg(sameBlockInARow_);
        return false;
    }
    // Bounds the total, so a unit that wanders among blocks without ever repeating one in a row is
    // still stopped.
    if (requests_ > qint64(kMaxRequestsPerBlock) * blockCount + kExtraRequests) {
        *why = QStringLiteral("The unit asked for %1 blocks of a %2-block image.").arg(requests_).arg(blockCount);
        return false;
    }
    // Block numbers run from 1 to blockCount. The -1 from an unreadable number lands here.
    if (n < 1 || n > blockCount) {
        *why = Fill(kNoSuchBlock, {asked.isEmpty() ? QStringLiteral("?") : QString::fromLatin1(asked),
                                   QString::number(blockCount)});
        return false;
    }
    // Example: 1000 bytes in 256-byte blocks puts block 4 at offset 768, and it takes the
    // remaining 232 bytes.
    const qsizetype offset = qsizetype(n - 1) * blockSize;
    const QByteArrayView data =
        QByteArrayView(scrambled).sliced(offset, qMin<qsizetype>(blockSize, scrambled.size() - offset));
    QByteArray monitorLine;
    const QByteArray frame = BlockFrame(channel.MsgIds().Next(), n, data, &monitorLine);
    if (!channel.SendRequest(frame, 0, QString::fromLatin1(monitorLine))) {
        *why = QStringLiteral("Block %1 was not acknowledged.").arg(n);
        return false;
    }
    ++r.blocksServed;
    // delivered is indexed by block number, so entry 0 is never used. Repeats count as served but
    // not as delivered.
    if (!delivered[n]) {
        delivered[n] = true;
        ++r.blocksDelivered;
        bytesDone += data.size();
    }
    r.lastBlock = n;
    // Each served block restarts the silence limit with the interval set in Transfer.
    stallTimer_.start();
    if (op_) {
        op_->SetProgress(r.blocksDelivered, blockCount);
        op_->SetStatus(QStringLiteral("block %1, %2 / %3 blocks").arg(n).arg(r.blocksDelivered).arg(blockCount));
    }
    emit progress(n, blockCount, r.blocksDelivered, bytesDone);
    return true;
}

FirmwareUpdate::Result FirmwareUpdate::Transfer(const QByteArray& scrambled, int blockSize, int blockCount) {
    Result r;
    r.blockCount = blockCount;
    r.unitInLoader = true;
    // Progress and completion count each block once, however often the unit asks for it.
    QList<bool> delivered(blockCount + 1, false);
    qint64 bytesDone = 0;
    const auto end = [&](Outcome outcome, const QString& message) {
        r.outcome = outcome;
        r.message = message;
        return r;
    };
    const auto failed = [&](const QString& why) {
        session_.Monitor().Log(why, MonitorLog::kError, true);
        return end(Outcome::Failed, session_.Tx(321) + QLatin1Char('\n') + why + QLatin1Char(' ') +
                                        HowFar(r.blocksDelivered, blockCount));
    };
    const auto lost = [&] {
        const QString reason = session_.LinkLostReason().isEmpty() ? QStringLiteral("link closed")
                                                                   : session_.LinkLostReason();
        session_.Monitor().Log(QStringLiteral("Link lost during the transfer: ") + reason, MonitorLog::kError, true);
        return end(Outcome::Failed, Fill(kLinkLostInTransfer, {HowFar(r.blocksDelivered, blockCount).chopped(1)}));
    };

    SetPhase(Phase::Transferring);
    // The request counters start again with each transfer.
    requests_ = sameBlockInARow_ = lastAsked_ = 0;
    session_.SetFirmwareUpdateRunning(true);
    if (op_) op_->SetProgress(0, blockCount);
    stalled_ = false;
    // The stall timer only starts now, so the identity, file and confirmation steps have no
    // silence limit.
    stallTimer_.start(settings_.stallSeconds * 1000);
    for (;;) {
        // A request that arrived while the previous block was being sent is served without
        // waiting.
        if (!requestPending_ && !cancelled_ && !stopRequested_)
            WaitFor([this] { return requestPending_ || cancelled_ || stalled_ || LinkGone(); }, -1);
        // Checked in this order: a cancel from the unit, then the user's stop, then a lost link,
        // then silence. Link loss and silence end the run only when no request is pending.
        if (cancelled_) return end(Outcome::DeviceCancelled, session_.Tx(317));
        if (stopRequested_)
            return end(Outcome::Stopped, Fill(kStoppedInLoader, {HowFar(r.blocksDelivered, blockCount).chopped(1)}));
        if (!requestPending_ && LinkGone()) return lost();
        if (!requestPending_ && stalled_) {
            session_.Monitor().Log(QStringLiteral("No block request for %1 s").arg(settings_.stallSeconds),
                                   MonitorLog::kError, true);
            return end(
                Outcome::Stalled,
                QStringLiteral("The unit has asked for no block for %1 s. %2 The unit is probably waiting in "
                               "its boot loader; the update can be repeated.")
                    .arg(settings_.stallSeconds)
                    .arg(HowFar(r.blocksDelivered, blockCount)));
        }
        // Woken by news that decides nothing, so it waits again.
        if (!requestPending_) continue;

        QString why;
        if (!ServeRequest(scrambled, blockSize, blockCount, delivered, r, bytesDone, &why)) {
            // A write that failed because the unit is gone learns it a moment later.
            if (!LinkGone()) WaitFor([this] { return LinkGone(); }, kLossNoticeMs);
            return LinkGone() ? lost() : failed(why);
        }
        // Done only when every block went out; an early request for the last one is served and
        // the unit goes on asking for the rest.
        if (r.blocksDelivered == blockCount) return end(Outcome::Done, QString());
    }
}

// Takes the transfer's Result by value and returns it with the check's outcome. Stopping the stall
// timer keeps a late timeout from raising a flag during the wait.
FirmwareUpdate::Result FirmwareUpdate::Verify(Result r) {
    SetPhase(Phase::Verifying);
    stallTimer_.stop();
    // A unit that restarts on USB goes off the bus; the session may bring it back now.
    session_.SetFirmwareUpdateRunning(false);
    const int announced = prepared_.AnnouncedVersion();
    // Example: 418 gives "4.18", the same form the unit's version is compared in.
    const QString expected = Format2(announced / 100.0);
    identitySeen_ = false;
    // What the unit said last: it may answer once more as before (its old firmware, or the
    // loader) before it restarts into the new firmware, so only the announced version ends the
    // wait early and otherwise its last identity within the time decides.
    enum class Heard { Nothing, Loader, OtherVersion } heard = Heard::Nothing;
    QElapsedTimer clock;
    clock.start();
    if (op_) op_->SetStatus(QStringLiteral("waiting for the unit to name its new version"));
    // Each round takes any new identity, gives up if the link closed, asks again when the channel
    // is free, then sleeps until an identity, a link change or the poll interval, whichever comes
    // first.
    while (!stopRequested_ && clock.elapsed() < confirmTimeoutMs_) {
        if (identitySeen_) {
            identitySeen_ = false;
            if (identityInLoader_) {
                heard = Heard::Loader;
            } else if (RoundedUnits(identityFirmware_, 2) == announced) {
                r.unitInLoader = false;
                r.unitVersion = identityFirmware_;
                r.outcome = Outcome::Done;
                r.message = session_.Tx(311) + QLatin1Char('\n') + Fill(kUpdatedTo, {expected});
                session_.Monitor().Log(r.message, QString(), true);
                return r;
            } else {
                heard = Heard::OtherVersion;
                r.unitVersion = identityFirmware_;
            }
        }
        // A closed serial link will not bring the answer.
        if (!session_.LinkActive()) break;
        // Asked without waiting in the channel, so that Stop ends the wait at once; the reply
        // is taken whenever it comes.
        if (session_.State() == Session::LinkState::Connected && !session_.Channel().Waiting())
            session_.Channel().SendRequest(session_.Channel().BuildRequest(91), 0, QString(), true);
        // Caps the last sleep at the time remaining, so the wait never runs past
        // confirmTimeoutMs_.
        const int left = int(confirmTimeoutMs_ - clock.elapsed());
        if (left <= 0) break;
        WaitFor([this] { return identitySeen_ || !session_.LinkActive(); }, qMin(identityPollMs_, left));
    }
    if (stopRequested_) {
        r.outcome = Outcome::Stopped;
        r.unitInLoader = heard == Heard::Loader;
        r.message = QStringLiteral(
            "Every block was sent and acknowledged, but the check of the new version was stopped by the "
            "user before the unit named it: the update is not confirmed. Identify the unit to see which "
            "firmware it runs.");
    } else if (heard == Heard::OtherVersion) {
        r.outcome = Outcome::Failed;
        r.unitInLoader = false;
        r.message = Fill(kOtherVersion, {Format2(r.unitVersion), expected});
    } else if (heard == Heard::Loader) {
        r.outcome = Outcome::Failed;
        r.unitInLoader = true;
        r.message = session_.Tx(kStaysInLoader);
    } else {
        r.outcome = Outcome::Unconfirmed;
        // The limit is shown in seconds, rounded up: 15500 ms gives 16.
        r.message = Fill(kUnconfirmed, {QString::number((confirmTimeoutMs_ + 999) / 1000)});
    }
    // Every outcome that reaches this point is logged as an error, including a stop.
    session_.Monitor().Log(r.message, MonitorLog::kError, true);
    return r;
}

}  // namespace corvex
