/*
 * Answers configuration commands for a SimDevice. Command 16 serves the settings dump in blocks,
 * 62 counts a factory reset and announces it on timers, and 52 only counts a restart. "F" takes a
 * snapshot of the dump text, each "N" hands out the next block, and "D" ends the dump.
 */
#include "sim/SimConfig.h"

#include <QTimer>

#include "sim/SimDevice.h"
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"

namespace corvex::sim {

SimConfig::SimConfig(SimDevice& device) : device_(device) {
    device_.Register(16, [this](const ParsedFrame& f) { return OnDumpRequest(f); });
    device_.Register(62, [this](const ParsedFrame&) {
        ++factoryResets_;
        AnnounceFactoryReset();
        return QList<QByteArray>{};
    });
    device_.Register(52, [this](const ParsedFrame&) {
        ++restarts_;
        return QList<QByteArray>{};
    });
}

QByteArray SimConfig::DumpText() {
    return device_.Settings().DumpFrames(dumpIds_).join();
}

QByteArray SimConfig::EncodeBlock(QByteArrayView text) {
    QByteArray block = text.toByteArray();
    block.replace('$', '\x1E').replace(',', '\x1F');
    return '\x02' + block + '\x03';
}

QList<QByteArray> SimConfig::OnDumpRequest(const ParsedFrame& f) {
    // Units before generation 4 have no dump.
    if (device_.Options().firmware < 4.0) return {};
    const QByteArray what = f.pieces.value(2);
    if (what == "D") {
        dumping_ = false;
        pending_.clear();
        return {};
    }
    if (what == "F") {
        pending_ = DumpText();
        dumping_ = true;
    } else if (what != "N" || !dumping_) {
        return {};
    }
    // A 250-byte text with blocks of 96 goes out as 96, 96 and 58 bytes. Later "N" requests get
    // empty blocks until "D". qMax keeps a configured size of 0 or less from producing blocks that
    // never shrink the text.
    const int size = qMax(1, device_.Options().dumpBlockSize);
    const QByteArray block = pending_.left(size);
    pending_.remove(0, block.size());
    return {device_.Frame(15, {EncodeBlock(block)})};
}

void SimConfig::AnnounceFactoryReset() {
    const int mode = device_.Options().factoryResetAnnouncements;
    if (mode <= 0) return;  // a unit that says nothing
    const int step = device_.Options().factoryResetStepMs;
    QList<QByteArray> lines{"Resetting device to the factory state."};
    lines.append(mode >= 2 ? QByteArray("Resetting device to the factory state.") : QByteArray("Reset complete."));
    for (int i = 0; i < lines.size(); ++i)
        QTimer::singleShot(step * (i + 1), &device_, [this, line = lines[i], last = i + 1 == lines.size()] {
            if (last) {
                device_.Settings().ResetToFactory();
                for (int slot = 1; slot <= SimNumbers::kSlots; ++slot) device_.Numbers().At(slot) = {};
            }
            device_.SendUnsolicited(line);
        });
}

}  // namespace corvex::sim
