#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace corvex {

// One entry of a number list (commands 164/166): index "|" number "|" settings, the settings
// being a packed word. The index is 0-based: the entry belongs to slot index + 1.
class TPhoneSettings {
public:
    static constexpr int kSlots = 500;
    // Throws FrameError when the index or the settings are not decimal numbers, or the index
    // is outside 0-499.
    explicit TPhoneSettings(QByteArrayView entry);

    qint32 Index() const { return index_; }
    int Slot() const { return index_ + 1; }
    const QByteArray& Number() const { return number_; }
    int Settings() const { return settings_; }

    // Bits 0-2 and, for output 3, bit 14 (value 8).
    int IncomingCall() const { return (Word() & 7) | ((Word() >> 11) & 8); }
    int ActionIn1() const { return (Word() >> 3) & 3; }
    int ActionIn2() const { return (Word() >> 5) & 3; }
    int SmsOut1() const { return (Word() >> 7) & 1; }
    int SmsOut2() const { return (Word() >> 8) & 1; }
    int SmsOut3() const { return (Word() >> 9) & 1; }
    int ActionIn3() const { return (Word() >> 10) & 3; }
    int ActionIn4() const { return (Word() >> 12) & 3; }

    // The reverse packing, as the device builds its list.
    static quint16 Pack(int incomingCall, int actionIn1, int actionIn2, int smsOut1, int smsOut2, int smsOut3,
                        int actionIn3, int actionIn4);

private:
    quint16 Word() const { return quint16(settings_ & 0xFFFF); }

    qint32 index_ = 0;
    QByteArray number_;
    int settings_ = 0;
};

}  // namespace corvex
