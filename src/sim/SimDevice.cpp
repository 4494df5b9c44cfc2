/*
 * Runs the simulated unit's protocol core. Receive splits incoming bytes into lines; Answer parses
 * each line, records it, and builds the acknowledgement and any handler reply; Emit then sends the
 * lines out asynchronously through send(). Feature objects made in the constructor register
 * command handlers on the device, and a later registration for a command replaces an earlier one.
 * SimOptions faults step in at each stage: dropped or reordered acknowledgements, bad CRCs,
 * delays, link loss and floods.
 */
#include "sim/SimDevice.h"

#include <QTimer>

#include "i18n/Codec1251.h"
#include "sim/SimConfig.h"
#include "sim/SimEvents.h"
#include "sim/SimClock.h"
#include "sim/SimNumbers.h"
#include "sim/SimRecorder.h"
#include "sim/SimSettings.h"
#include "sim/SimStatus.h"
#include "i18n/Codec1251.h"

namespace corvex::sim {

SimDevice::SimDevice(SimOptions options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    RegisterIdentity();
    numbers_ = std::make_unique<SimNumbers>(*this);
    numbers_->Fill(options_.filledSlots);
    settings_ = std::make_unique<SimSettings>(*this);
    if (!options_.deviceName.isEmpty()) settings_->GetState().deviceName = cp1251::Encode(options_.deviceName);
    config_ = std::make_unique<SimConfig>(*this);
    events_ = std::make_unique<SimEvents>(*this);
    status_ = std::make_unique<SimStatus>(*this);
    recorder_ = std::make_unique<SimRecorder>(*this);
    clock_ = std::make_unique<SimClock>(*this);
    firmware_ = new SimFirmware(*this);
}

SimDevice::~SimDevice() = default;

QString SimDevice::IdentityText() const {
    if (!options_.identityText.isEmpty()) return options_.identityText;
    if (options_.bootloader)
        return QStringLiteral("CORVEX BOOTLOADER FW VER. 1.02");
    // Firmware 4.21 and hardware 4.3 give "CORVEX GSM FW: 4.21 HW: 4.30".
    return QStringLiteral("CORVEX GSM FW: %1 HW: %2")
        .arg(options_.firmware, 0, 'f', 2)
        .arg(options_.hardware, 0, 'f', 2);
}

void SimDevice::RegisterIdentity() {
    Register(91, [this](const ParsedFrame&) {
        QList<QByteArray> args{cp1251::Encode(IdentityText())};
        // The boot loader names its hardware in a field of its own.
        if (options_.bootloader && options_.identityText.isEmpty())
            args.append("HW VER. " + QByteArray::number(options_.hardware, 'f', 2));
        return QList<QByteArray>{Frame(90, args)};
    });
    Register(95, [this](const ParsedFrame&) {
        return QList<QByteArray>{Frame(94, {cp1251::Encode(options_.serialNumber)})};
    });
    Register(97, [this](const ParsedFrame&) { return QList<QByteArray>{Frame(96, {cp1251::Encode(options_.simId)})}; });
    Register(105, [this](const ParsedFrame&) {
        return QList<QByteArray>{Frame(104, {cp1251::Encode(options_.operatorId)})};
    });
}

QByteArray SimDevice::Frame(quint16 cmd, const QList<QByteArray>& args) {
    // Each frame takes the next id from the device's own counter. Every argument is followed by a
    // comma, so the body always ends in "," before AppendCrc.
    QByteArray body = "$$" + QByteArray::number(cmd) + ',' + QByteArray::number(deviceIds_.Next()) + ',';
    for (const QByteArray& a : args) body += a + ',';
    return AppendCrc(body);
}

QList<quint16> SimDevice::ReceivedCommands() const {
    QList<quint16> cmds;
    for (const ParsedFrame& f : received_) cmds.append(f.cmd);
    return cmds;
}

QList<QByteArray> SimDevice::Answer(const QByteArray& line) {
    const ParsedFrame f = ParseFrame(line, true);
    // A line that fails to parse gets nothing, not even an acknowledgement, and is not recorded.
    if (!f.accepted()) return {};
    received_.append(f);
    // The tool's acknowledgements are recorded in received_ too, since recording happens before
    // this check.
    if (f.cmd == 30) return {};  // the tool's own acknowledgements
    if (options_.silentCommands.contains(f.cmd)) return {};
    QList<QByteArray> out;
    QList<QByteArray> replies;
    if (!options_.noReplyCommands.contains(f.cmd)) {
        const auto it = handlers_.constFind(f.cmd);
        if (it != handlers_.constEnd()) replies = it.value()(f);
    }
    // The acknowledgement echoes the tool's message id. ackCount_ counts every acknowledgement
    // built, dropped ones included, so dropAckEvery 3 drops the 3rd, 6th and 9th.
    const QByteArray ack = AppendCrc("$$30," + QByteArray::number(f.msgId) + ',');
    ++ackCount_;
    const bool dropAck = options_.dropAckEvery > 0 && ackCount_ % options_.dropAckEvery == 0;
    if (options_.replyBeforeAck) out += replies;
    if (!dropAck) out.append(ack);
    if (!options_.replyBeforeAck) out += replies;
    return out;
}

void SimDevice::Receive(QByteArrayView bytes) {
    // A partial line stays in the splitter until its end arrives. frameCount_ counts every
    // complete line, parsed or not.
    for (const QByteArray& line : splitter_.Feed(bytes)) {
        ++frameCount_;
        if (options_.loseLinkAtFrame > 0 && frameCount_ == options_.loseLinkAtFrame) {
            emit linkLossRequested();
            // The return skips the rest of this chunk, and the triggering frame goes unanswered.
            return;
        }
        Emit(Answer(line));
        // The flood follows that frame's own answer; the texts cycle through 50 numbers.
        if (options_.floodAtFrame > 0 && frameCount_ == options_.floodAtFrame)
            for (int i = 0; i < options_.floodCount; ++i)
                SendUnsolicited(Frame(5, {"Unit message " + QByteArray::number(i % 50)}));
    }
}

void SimDevice::SendUnsolicited(const QByteArray& line) { Emit({line}); }

QByteArray SimDevice::MaybeCorrupt(QByteArray line) {
    ++sentCount_;
    if (options_.corruptCrcEvery > 0 && sentCount_ % options_.corruptCrcEvery == 0) {
        const qsizetype star = line.lastIndexOf('*');
        if (star >= 0) {
            // Only the digits after the last "*" are replaced, by the old value XORed with a fixed
            // mask. A line without "*" passes unchanged but still advances the count.
            const quint16 crc = quint16(line.mid(star + 1).toUInt() ^ 0x5A5A);
            line = line.left(star + 1) + QByteArray::number(crc);
        }
    }
    return line;
}

void SimDevice::Emit(const QList<QByteArray>& lines) {
    if (lines.isEmpty()) return;
    QByteArray bytes;
    // All lines of one call leave in a single send(), each ended by CR LF.
    for (const QByteArray& l : lines) bytes += MaybeCorrupt(l) + "\r\n";
    if (options_.replyDelayMs <= 0) {
        // Still asynchronous: the tool sees the answer after its write returned, as on a wire.
        QMetaObject::invokeMethod(this, [this, bytes] { emit send(bytes); }, Qt::QueuedConnection);
    } else {
        QTimer::singleShot(options_.replyDelayMs, this, [this, bytes] { emit send(bytes); });
    }
}

}  // namespace corvex::sim
