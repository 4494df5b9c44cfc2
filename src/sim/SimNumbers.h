#pragma once

#include <QByteArray>
#include <QList>

#include "link/Frame.h"

namespace corvex::sim {

class SimDevice;

// The unit's 500 number slots and their commands: slots 1-5 one by one (138..152), the
// additional slots 6-500 by index (153..155, firmware 2.12 on hardware 2.2 and later) and the
// whole list (164/165, firmware 4 and later; 4.0x answers in the older layout).
class SimNumbers {
public:
    struct Slot {
        QByteArray number;
        int incomingCall = 0;
        int actionIn1 = 0;
        int actionIn2 = 0;
        int smsOut1 = 0;
        int smsOut2 = 0;
        int actionIn3 = 0;
        int actionIn4 = 0;
        int smsOut3 = 0;
        bool operator==(const Slot&) const = default;
    };
    static constexpr int kSlots = 500;
    static constexpr int kBasicSlots = 5;

    explicit SimNumbers(SimDevice& device);

    // Slots 1..500 as the unit holds them.
    Slot& At(int slot) { return slots_[slot - 1]; }
    const Slot& At(int slot) const { return slots_[slot - 1]; }
    // Slots 1..count with a number each (+3598881 followed by 10000 + the slot), calling and
    // acting on input 1 and 2: a unit whose whole table is in use.
    void Fill(int count);
    // Entries per list reply.
    void SetListPageSize(int entries) { pageSize_ = entries > 0 ? entries : 1; }

    bool HasAdditionalSlots() const;
    bool HasInputs34() const;
    // Firmware 4.0x sends "index:number.settings" and continues where asked; 4.1 and later
    // send "index|number|settings" after the next index and a count.
    bool ListModeA() const;
    static quint16 SettingsWord(const Slot& s);

private:
    QList<QByteArray> ReadBasic(int slot);
    void WriteBasic(int slot, const ParsedFrame& f);
    QList<QByteArray> ReadAdditional(const ParsedFrame& f);
    void WriteAdditional(const ParsedFrame& f);
    QList<QByteArray> ReadList(const ParsedFrame& f);
    // Slots 1-5 are always listed, the others when they hold a number.
    bool Listed(int index) const;

    SimDevice& device_;
    QList<Slot> slots_;
    int pageSize_ = 8;
};

}  // namespace corvex::sim
