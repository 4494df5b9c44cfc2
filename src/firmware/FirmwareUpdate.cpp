#include "firmware/FirmwareUpdate.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "protocol/Dispatcher.h"
#include "protocol/FrameFields.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {

FirmwareUpdate::FirmwareUpdate(Session& session, QObject* parent) : QObject(parent), session_(session) {
    qRegisterMetaType<Result>();
    usbLink_ = [this] { return session_.UsbLink(); };
    stallTimer_.setSingleShot(true);
    connect(&stallTimer_, &QTimer::timeout, this, [this] {
        stalled_ = true;
        Wake();
    });
    Dispatcher& d = session_.GetDispatcher();
    d.Register(66, [this](const FrameFields& f) { OnBlockRequest(f); });
    d.Register(67, [this](const FrameFields&) { OnCancel(); });
    // A link that goes or comes back is news for whoever waits.
    connect(&session_, &Session::linkStateChanged, this, [this] { Wake(); });
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this, [this] { Wake(); });
}

FirmwareUpdate::~FirmwareUpdate() {
    stopRequested_ = true;
    Wake();
}

void FirmwareUpdate::SetPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged(phase);
}

void FirmwareUpdate::Wake() {
    if (waitLoop_) waitLoop_->quit();
}

void FirmwareUpdate::WaitFor(const std::function<bool()>& done, int ms) {
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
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
    const int block = f.Number(2);
    deviceRequestId_ = f.MsgId();
    pendingBlock_ = block;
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
    if (!running_) return;
    stopRequested_ = true;
    Wake();
}

QByteArray FirmwareUpdate::BlockFrame(quint16 msgId, int block, QByteArrayView data,
                                      QByteArray* monitorLine) {
    const QByteArray head = "$$65," + QByteArray::number(msgId) + ',' + QByteArray::number(block) + ',';
    const QByteArray frame = AppendCrc(head + data.toByteArray().toHex().toUpper() + ',');
    if (monitorLine) *monitorLine = head + "---," + frame.mid(frame.lastIndexOf('*'));
    return frame;
}

QString FirmwareUpdate::HowFar(int served, int count) const {
    return QStringLiteral("%1 of %2 blocks were sent and acknowledged.").arg(served).arg(count);
}

FirmwareUpdate::Result FirmwareUpdate::Run(const FileChooser& chooseFile) {
    if (running_ || session_.Channel().Waiting()) return {};
    running_ = true;
    stopRequested_ = cancelled_ = stalled_ = false;
    pendingBlock_ = 0;
    Result r;
    {
        Session::BusyGuard busy(session_);
        // On every way out, an escaping failure too.
        auto cleanup = qScopeGuard([this] {
            stallTimer_.stop();
            // A new update always starts with a fresh identity request.
            session_.Identity().SetTransferBlockSize(0);
            session_.SetFirmwareUpdateRunning(false);
            running_ = false;
            SetPhase(Phase::Idle);
        });
        r = Sequence(chooseFile);
    }

    // The end is told once the transfer is over, so the box holds up nothing.
    Prompts& p = session_.GetPrompts();
    switch (r.outcome) {
        case Outcome::Done:
            p.Information(r.message);
            break;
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

FirmwareUpdate::Result FirmwareUpdate::Sequence(const FileChooser& chooseFile) {
    Result r;
    Prompts& prompts = session_.GetPrompts();
    DeviceIdentity& identity = session_.Identity();
    const auto notStarted = [&](const QString& message, bool show = true) {
        r.message = message;
        if (show && !message.isEmpty()) prompts.Error(message);
        return r;
    };

    if (!settings_.HasKeys()) return notStarted(FirmwareSettings::MissingKeysMessage(QString()));

    SetPhase(Phase::Identifying);
    if (!session_.RequestIdentity() || identity.TransferBlockSize() == 0) return notStarted(session_.Tx(316));
    if (stopRequested_) return notStarted(QString(), false);

    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty() || stopRequested_) return notStarted(QString(), false);

    SetPhase(Phase::Preparing);
    QFile file(path);
    if (QFileInfo(path).size() > kMaxFileSize) return notStarted(session_.Tx(312));
    if (!file.open(QIODevice::ReadOnly))
        return notStarted(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    FirmwareFile::Result prepared = FirmwareFile::Prepare(bytes, *settings_.key, settings_.passwordConstant,
                                                          identity.GetVersions(), session_.GetTexts());
    if (!prepared.ok) {
        session_.Monitor().Log(QStringLiteral("Firmware file refused: ") + prepared.detail,
                               MonitorLog::kError, true);
        return notStarted(prepared.error);
    }
    for (const QString& w : prepared.warnings) prompts.Warning(w);
    prepared_ = prepared.prepared;

    SetPhase(Phase::Confirming);
    const QString question =
        QString(session_.Tx(320))
            .replace(QLatin1String("%0.2f"), QString::asprintf("%0.2f", prepared_.version));
    if (!prompts.Confirm(question) || stopRequested_) return notStarted(QString(), false);

    if (usbLink_ && usbLink_() && !identity.BootloaderMode()) {
        SetPhase(Phase::SwitchingToLoader);
        if (!SwitchToLoader()) {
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
    }

    const int blockSize = identity.TransferBlockSize();
    const int blockCount = prepared_.BlockCount(blockSize);
    r.blockCount = blockCount;
    if (blockSize <= 0 || blockCount <= 0) {
        r.outcome = Outcome::Failed;
        r.message = session_.Tx(321);
        return r;
    }

    SetPhase(Phase::Announcing);
    const QByteArray args = QByteArray::number(prepared_.AnnouncedVersion()) + ',' +
                            QByteArray::number(blockCount) + ',' + QByteArray::number(blockSize) + ',' +
                            QByteArray::number(prepared_.Size()) + ',' + QByteArray::number(prepared_.crc) +
                            ',';
    pendingBlock_ = 0;
    cancelled_ = false;
    if (!session_.Channel().SendRequest(session_.Channel().BuildRequest(63, args), 0)) {
        r.outcome = Outcome::Failed;
        r.message = session_.Tx(321);
        return r;
    }
    r = Transfer(prepared_.Scrambled(*settings_.key, blockSize), blockSize, blockCount);
    r.transferStarted = true;
    return r;
}

bool FirmwareUpdate::SwitchToLoader() {
    // Version, count, size and CRC 0 ask the unit to restart into its loader; the unit goes
    // away (USB re-enumerates), comes back and identifies as the boot loader.
    const int blockSize = session_.Identity().TransferBlockSize();
    session_.Channel().SendRequest(
        session_.Channel().BuildRequest(63, "0,0," + QByteArray::number(blockSize) + ",0,0,"), 0);
    const auto back = [this] {
        return session_.Identity().BootloaderMode() && session_.State() == Session::LinkState::Connected &&
               !session_.Channel().Waiting();
    };
    WaitFor(back, loaderSwitchTimeoutMs_);
    const bool ok = back() && !stopRequested_;
    emit session_.bootloaderViewChanged(session_.Identity().BootloaderMode());
    return ok;
}

FirmwareUpdate::Result FirmwareUpdate::Transfer(const QByteArray& scrambled, int blockSize, int blockCount) {
    Result r;
    r.blockCount = blockCount;
    CommandChannel& channel = session_.Channel();
    // Progress counts each block once, however often the unit asks for it.
    QList<bool> delivered(blockCount + 1, false);
    int blocksDone = 0;
    qint64 bytesDone = 0;
    const auto end = [&](Outcome outcome, const QString& message) {
        r.outcome = outcome;
        r.message = message;
        return r;
    };
    const auto failed = [&](const QString& why) {
        session_.Monitor().Log(why, MonitorLog::kError, true);
        return end(Outcome::Failed, session_.Tx(321) + QLatin1Char('\n') + why + QLatin1Char(' ') +
                                        HowFar(blocksDone, blockCount));
    };

    SetPhase(Phase::Transferring);
    session_.SetFirmwareUpdateRunning(true);
    stalled_ = false;
    stallTimer_.start(settings_.stallSeconds * 1000);
    for (;;) {
        if (pendingBlock_ == 0 && !cancelled_ && !stopRequested_)
            WaitFor([this] { return pendingBlock_ != 0 || cancelled_ || stalled_ || !session_.LinkActive(); },
                    -1);
        if (cancelled_) return end(Outcome::DeviceCancelled, session_.Tx(317));
        if (stopRequested_)
            return end(
                Outcome::Stopped,
                QStringLiteral("The update was stopped. %1 The unit is probably waiting in its boot loader; "
                               "the update can be repeated.")
                    .arg(HowFar(blocksDone, blockCount)));
        if (pendingBlock_ == 0 && stalled_) {
            session_.Monitor().Log(QStringLiteral("No block request for %1 s").arg(settings_.stallSeconds),
                                   MonitorLog::kError, true);
            return end(
                Outcome::Stalled,
                QStringLiteral("The unit has asked for no block for %1 s. %2 The unit is probably waiting in "
                               "its boot loader; the update can be repeated.")
                    .arg(settings_.stallSeconds)
                    .arg(HowFar(blocksDone, blockCount)));
        }
        if (!session_.LinkActive()) return failed(QStringLiteral("The link to the unit was closed."));
        if (pendingBlock_ == 0) continue;

        // Taken now: a request that arrives while this block is on its way is served next.
        const int n = pendingBlock_;
        const quint16 requestId = deviceRequestId_;
        pendingBlock_ = 0;
        if (!channel.SendRequest(AppendCrc("$$30," + QByteArray::number(requestId) + ','), 0, QString(),
                                 true))
            return failed(
                QStringLiteral("The acknowledgement of the request for block %1 could not be sent.").arg(n));
        if (n < 1 || n > blockCount)
            return failed(QStringLiteral("The unit asked for block %1 of %2.").arg(n).arg(blockCount));

        const qsizetype offset = qsizetype(n - 1) * blockSize;
        const QByteArrayView data =
            QByteArrayView(scrambled).sliced(offset, qMin<qsizetype>(blockSize, scrambled.size() - offset));
        QByteArray monitorLine;
        const QByteArray frame = BlockFrame(channel.MsgIds().Next(), n, data, &monitorLine);
        if (!channel.SendRequest(frame, 0, QString::fromLatin1(monitorLine)))
            return failed(QStringLiteral("Block %1 was not acknowledged.").arg(n));
        ++r.blocksServed;
        if (!delivered[n]) {
            delivered[n] = true;
            ++blocksDone;
            bytesDone += data.size();
        }
        r.lastBlock = n;
        stallTimer_.start();
        emit progress(n, blockCount, blocksDone, bytesDone);
        if (n == blockCount) return end(Outcome::Done, session_.Tx(311));
    }
}

}  // namespace corvex
