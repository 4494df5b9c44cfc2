/*
 * Plays the unit's loader side of a firmware transfer through handlers it registers on the device
 * for announcements (63) and blocks (65), each returning the frames to send back. An announcement
 * resets the status and builds plan_, the block numbers to ask for in turn. Each block that
 * matches plan_[planAt_] is stored and the next one is requested. When the plan runs out, Verify
 * joins, descrambles and checks the image, and End records the outcome and signals it; timers move
 * the device options between loader and firmware and ask the device to restart.
 */
#include "sim/SimFirmware.h"

#include <QTimer>

#include "sim/SimDevice.h"

namespace corvex::sim {
namespace {

// Missing or non-decimal pieces read as -1, so callers can reject them with one sign test.
int Piece(const ParsedFrame& f, int i) {
    if (i >= f.pieces.size()) return -1;
    const auto v = ParseDecimal(f.pieces[i]);
    return v ? int(*v) : -1;
}

// Hex must come in digit pairs, so an odd length fails; empty text passes and stores an empty
// block.
bool IsHex(QByteArrayView text) {
    if (text.size() % 2) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

QString SimFirmware::Status::Summary() const {
    QString text;
    switch (state) {
        case State::Idle:
            text = QStringLiteral("idle");
            break;
        case State::Receiving:
            text = QStringLiteral("receiving");
            break;
        case State::Verified:
            text = QStringLiteral("verified");
            break;
        case State::Mismatch:
            text = QStringLiteral("mismatch");
            break;
        case State::Cancelled:
            text = QStringLiteral("cancelled");
            break;
        case State::Stalled:
            text = QStringLiteral("stalled");
            break;
    }
    return QStringLiteral(
               "firmware: %1 version=%2 blocks=%3 block-size=%4 size=%5/%6 crc=%7/%8 served=%9 "
               "unexpected=%10")
        .arg(text)
        .arg(announcedVersion)
        .arg(blockCount)
        .arg(blockSize)
        .arg(receivedSize)
        .arg(announcedSize)
        .arg(receivedCrc)
        .arg(announcedCrc)
        .arg(blocksReceived)
        .arg(unexpectedBlocks);
}

SimFirmware::SimFirmware(SimDevice& device) : QObject(&device), device_(device) {
    device_.Register(63, [this](const ParsedFrame& f) { return OnAnnouncement(f); });
    device_.Register(65, [this](const ParsedFrame& f) { return OnBlock(f); });
}

QList<QByteArray> SimFirmware::OnAnnouncement(const ParsedFrame& f) {
    const int version = Piece(f, 2), count = Piece(f, 3), blockSize = Piece(f, 4), size = Piece(f, 5),
              crc = Piece(f, 6);
    SimOptions& o = device_.Options();
    if (count == 0) {
        // The switch request: the unit restarts into its loader after acknowledging it.
        if (o.bootloader) return {};
        ++status_.loaderSwitches;
        QTimer::singleShot(o.firmwareUpdate.restartDelayMs, &device_, [this] {
            device_.Options().bootloader = true;
            emit device_.restartRequested(device_.Options().firmwareUpdate.restartDownMs);
        });
        return {};
    }
    // A value that was missing or unreadable reads as -1 here, so the announcement is dropped
    // without a reply.
    if (count < 0 || blockSize <= 0 || size < 0 || crc < 0) return {};
    o.bootloader = true;  // the loader takes over the transfer
    // Each transfer starts from a fresh status and keeps only the count of loader switches.
    const int switches = status_.loaderSwitches;
    status_ = Status{};
    status_.loaderSwitches = switches;
    status_.state = State::Receiving;
    status_.announcedVersion = version;
    status_.blockCount = count;
    status_.blockSize = blockSize;
    status_.announcedSize = quint32(size);
    status_.announcedCrc = quint16(crc);
    blocks_.clear();
    image_.clear();
    emit transferAnnounced(int(f.line.size()) + 2);

    plan_.clear();
    planAt_ = 0;
    using Order = SimFirmwareOptions::Order;
    const Order order = o.firmwareUpdate.order;
    // Blocks 1..count-1 follow the chosen order, and the last block is appended after the loop.
    // With count 5, in-order gives 1,2,3,4,5; out-of-order swaps pairs to 2,1,4,3,5; repeated
    // doubles odd blocks to 1,1,2,3,3,4,5. With count 1 the plan is just [1].
    for (int b = 1; b < count; ++b) {
        if (order == Order::OutOfOrder && b % 2 == 1 && b + 1 < count) {
            plan_ << b + 1 << b;
            ++b;
        } else {
            plan_ << b;
            if (order == Order::Repeated && b % 2 == 1) plan_ << b;
        }
    }
    plan_ << count;  // the last block comes last
    // A script replaces the whole plan, including the last block, and is used exactly as given.
    if (!o.firmwareUpdate.script.isEmpty()) plan_ = o.firmwareUpdate.script;
    return RequestNext();
}

QList<QByteArray> SimFirmware::RequestNext() {
    if (planAt_ >= plan_.size()) {
        Verify();
        return {};
    }
    const int next = plan_[planAt_];
    const SimFirmwareOptions& o = device_.Options().firmwareUpdate;
    // These checks come before the count, so requestsSent covers only requests actually sent.
    // Cancel answers with 67; stall sends nothing and leaves the tool waiting.
    if (o.cancelAtBlock > 0 && next == o.cancelAtBlock) {
        End(State::Cancelled);
        return {device_.Frame(67)};
    }
    if (o.stallAtBlock > 0 && next == o.stallAtBlock) {
        End(State::Stalled);
        return {};
    }
    ++status_.requestsSent;
    QByteArray request = device_.Frame(66, {next < 0 ? QByteArray("1x") : QByteArray::number(next)});
    // The built frame is parsed back to learn the message identifier it carries.
    status_.requestIds.append(ParseFrame(request, false).msgId);
    return {request};
}

QList<QByteArray> SimFirmware::OnBlock(const ParsedFrame& f) {
    if (status_.state != State::Receiving) return {};
    const int block = Piece(f, 2);
    const QByteArray hex = f.pieces.value(3);
    // This is counted before validation, so repeats and rejected frames are included.
    ++status_.blocksReceived;
    // A rejected block leaves planAt_ where it was and requests nothing, so the transfer waits for
    // the block that was asked for.
    if (planAt_ >= plan_.size() || block != plan_[planAt_] || !IsHex(hex)) {
        ++status_.unexpectedBlocks;
        return {};
    }
    blocks_[block] = QByteArray::fromHex(hex);
    ++planAt_;
    return RequestNext();
}

void SimFirmware::Verify() {
    image_.clear();
    // Blocks are joined by number, not in arrival order; a missing block adds nothing and shows up
    // as a size mismatch.
    for (int b = 1; b <= status_.blockCount; ++b) image_ += blocks_.value(b);
    const QByteArray key = device_.Options().firmwareUpdate.positionKey;
    if (key.size() == 12) {
        // The key position restarts at the start of each block. With block size 16, byte 20 is
        // offset 4 and uses key[4], and byte 12 uses key[0]. The subtraction wraps modulo 256.
        for (qsizetype at = 0; at < image_.size(); ++at) {
            const qsizetype p = (at % status_.blockSize) % 12;
            image_[at] = char(quint8(image_[at]) - quint8(key[p]));
        }
    }
    status_.receivedSize = image_.size();
    status_.receivedCrc = LineCrc16(image_);
    // Without a 12-value key the image never counts as verified. A good image also needs one
    // stored entry per block and both size and CRC equal to the announcement.
    const bool good = key.size() == 12 && blocks_.size() == status_.blockCount &&
                      status_.receivedSize == status_.announcedSize &&
                      status_.receivedCrc == status_.announcedCrc;
    End(good ? State::Verified : State::Mismatch);
    if (!good) return;
    // The unit starts the new firmware.
    SimOptions& o = device_.Options();
    // The announced version is in hundredths, so 421 becomes 4.21, unless versionAfterUpdate is
    // set.
    const double version = o.firmwareUpdate.versionAfterUpdate > 0 ? o.firmwareUpdate.versionAfterUpdate
                                                                   : status_.announcedVersion / 100.0;
    if (o.firmwareUpdate.restartAfterUpdateMs >= 0) {
        // The loader answers as the loader until the unit has restarted into the new firmware.
        const int down = o.firmwareUpdate.restartAfterUpdateMs;
        // Deferring the switch keeps the loader answering until the device is asked to restart
        // with the configured down time.
        QTimer::singleShot(20, &device_, [this, down, version] {
            device_.Options().bootloader = false;
            device_.Options().firmware = version;
            emit device_.restartRequested(down);
        });
        return;
    }
    o.bootloader = false;
    o.firmware = version;
    QTimer::singleShot(20, &device_, [this] { device_.SendUnsolicited("System is started!"); });
}

void SimFirmware::End(State state) {
    status_.state = state;
    emit transferEnded(status_.Summary());
}

}  // namespace corvex::sim
