/*
 * Simulates the unit's 500-entry number table and answers its read, write and list commands
 * through handlers registered on the device. Reads reply at once with a frame; writes update the
 * slot and return no frames. Which commands answer, and in what layout, depends on the firmware
 * and hardware versions the device reports when each request arrives.
 */
#include "sim/SimNumbers.h"

#include "protocol/Versions.h"
#include "sim/SimDevice.h"

namespace corvex::sim {
namespace {

// A piece the tool sent, or empty when the frame is shorter (the CRC trailer is no value).
QByteArray Piece(const ParsedFrame& f, int i) {
    if (i >= f.pieces.size() || f.pieces[i].startsWith('*')) return {};
    return f.pieces[i];
}

// Missing or unreadable values read as 0.
int Value(const ParsedFrame& f, int i) {
    return int(ParseDecimal(Piece(f, i)).value_or(0));
}

QByteArray N(int v) {
    return QByteArray::number(v);
}

}  // namespace

// slots_ starts with 500 default slots, which At indexes from 1.
SimNumbers::SimNumbers(SimDevice& device) : device_(device), slots_(kSlots) {
    for (int slot = 1; slot <= kSlots; ++slot) {
        Slot& s = At(slot);
        // Factory state: the basic numbers call and act on everything, the others toggle output 1.
        s.incomingCall = slot <= kBasicSlots ? 1 : 2;
        if (slot <= kBasicSlots) s.actionIn1 = s.actionIn2 = 1;
    }
    for (int slot = 1; slot <= kBasicSlots; ++slot) {
        // Each basic slot owns three commands. Slot 1 replies as 138, is read by 139 and written
        // by 140; slot 5 uses 150 to 152.
        const quint16 report = quint16(138 + 3 * (slot - 1));
        device_.Register(report + 1, [this, slot](const ParsedFrame&) { return ReadBasic(slot); });
        device_.Register(report + 2, [this, slot](const ParsedFrame& f) {
            WriteBasic(slot, f);
            return QList<QByteArray>{};
        });
    }
    device_.Register(154, [this](const ParsedFrame& f) { return ReadAdditional(f); });
    device_.Register(155, [this](const ParsedFrame& f) {
        WriteAdditional(f);
        return QList<QByteArray>{};
    });
    device_.Register(165, [this](const ParsedFrame& f) { return ReadList(f); });
}

void SimNumbers::Fill(int count) {
    for (int slot = 1; slot <= qMin(count, kSlots); ++slot)
        At(slot) = {"+3598881" + QByteArray::number(10000 + slot), 1, 1, 1, 0, 0, 0, 0, 0};
}

bool SimNumbers::HasAdditionalSlots() const {
    const Versions v = device_.UnitVersions();
    return v.FwAtLeast(2.12) && v.HwAtLeast(2.2);
}

bool SimNumbers::HasInputs34() const {
    return device_.UnitVersions().HasInputs34();
}

bool SimNumbers::ListModeA() const {
    const Versions v = device_.UnitVersions();
    return v.FwAtLeast(4) && !v.FwAtLeast(4.1);
}

// Packs a slot into bits: the call mode goes in bits 0-2, the input 1 and 2 actions in 3-4 and
// 5-6, and the output flags in 7-9. The input 3 and 4 actions go in 10-11 and 12-13, and bit 3 of
// the call mode moves to bit 14. A factory basic slot (call 1, actions 1 and 1) gives 1+8+32 = 41.
quint16 SimNumbers::SettingsWord(const Slot& s) {
    return quint16((s.incomingCall & 7) | ((s.actionIn1 & 3) << 3) | ((s.actionIn2 & 3) << 5) |
                   ((s.smsOut1 & 1) << 7) | ((s.smsOut2 & 1) << 8) | ((s.smsOut3 & 1) << 9) |
                   ((s.actionIn3 & 3) << 10) | ((s.actionIn4 & 3) << 12) | ((s.incomingCall & 8) << 11));
}

QList<QByteArray> SimNumbers::ReadBasic(int slot) {
    const Slot& s = At(slot);
    QList<QByteArray> args{s.number,       N(s.incomingCall), N(s.actionIn1),
                           N(s.actionIn2), N(s.smsOut1),      N(s.smsOut2)};
    // Hardware with inputs 3 and 4 reports their actions and output 3 as well.
    if (HasInputs34()) args += {N(s.actionIn3), N(s.actionIn4), N(s.smsOut3)};
    return {device_.Frame(quint16(138 + 3 * (slot - 1)), args)};
}

void SimNumbers::WriteBasic(int slot, const ParsedFrame& f) {
    Slot& s = At(slot);
    s.number = Piece(f, 2);
    s.incomingCall = Value(f, 3);
    s.actionIn1 = Value(f, 4);
    s.actionIn2 = Value(f, 5);
    // Any nonzero flag is stored as 1.
    s.smsOut1 = Value(f, 6) != 0;
    s.smsOut2 = Value(f, 7) != 0;
    // A write that lacks the input 3/4 and output 3 pieces zeroes those fields.
    s.actionIn3 = Value(f, 8);
    s.actionIn4 = Value(f, 9);
    s.smsOut3 = Value(f, 10) != 0;
}

QList<QByteArray> SimNumbers::ReadAdditional(const ParsedFrame& f) {
    const int index = Value(f, 2);
    // Index 1 is slot 6 and index 495 is slot 500; unsupported units and other indexes get no
    // reply.
    if (!HasAdditionalSlots() || index < 1 || index > kSlots - kBasicSlots) return {};
    const Slot& s = At(index + kBasicSlots);
    return {device_.Frame(153, {s.number, N(s.incomingCall), N(index)})};
}

void SimNumbers::WriteAdditional(const ParsedFrame& f) {
    // This write carries the index after the number and call mode, and the slot's other settings
    // are reset.
    const int index = Value(f, 4);
    if (!HasAdditionalSlots() || index < 1 || index > kSlots - kBasicSlots) return;
    Slot& s = At(index + kBasicSlots);
    s = Slot{};
    s.number = Piece(f, 2);
    s.incomingCall = Value(f, 3);
}

bool SimNumbers::Listed(int index) const {
    // This takes a zero-based slots_ index, unlike At, so indexes 0-4 are slots 1-5.
    return index < kBasicSlots || !slots_[index].number.isEmpty();
}

QList<QByteArray> SimNumbers::ReadList(const ParsedFrame& f) {
    // The gate looks at the firmware alone, with the hardware given as 0.
    if (!Versions{device_.Options().firmware, 0}.FwAtLeast(4)) return {};
    const bool modeA = ListModeA();
    int from = 0;
    // Firmware 4.0x continues from the index in piece 2. Later firmware starts at 0 unless piece 2
    // is "N" and piece 3 gives the index.
    if (modeA)
        from = Value(f, 2);
    else if (Piece(f, 2) == "N")
        from = Value(f, 3);
    QList<QByteArray> entries;
    int index = std::max(from, 0);
    // Unlisted slots are skipped and do not count toward the page size.
    for (; index < kSlots && entries.size() < pageSize_; ++index) {
        if (!Listed(index)) continue;
        const Slot& s = slots_[index];
        const QByteArray settings = N(SettingsWord(s));
        entries.append(modeA ? N(index) + ':' + s.number + '.' + settings
                             : N(index) + '|' + s.number + '|' + settings);
    }
    if (modeA) return {device_.Frame(164, entries)};
    while (index < kSlots && !Listed(index)) ++index;
    // The index has been moved past empty slots to the next listed one, and 500 means the list is
    // done. With only slots 1-5 and 8 in use and a page of 8, the reply starts 500,6 followed by
    // six entries.
    return {device_.Frame(164, QList<QByteArray>{N(index), N(int(entries.size()))} + entries)};
}

}  // namespace corvex::sim
