/*
 * Splits one number-list entry "index|number|settings" into its three parts and checks the index
 * and the settings word as strict decimals, throwing FrameError when either fails. Pack does the
 * reverse of the bit accessors and builds a settings word from its separate fields.
 */
#include "numbers/TPhoneSettings.h"

#include <climits>
#include <string>

#include "link/Frame.h"
#include "protocol/FrameFields.h"

namespace corvex {
namespace {

// Takes only text that ParseDecimal reads and that fits in an int; what names the failing part in
// the FrameError text.
int StrictInt(QByteArrayView text, const char* what) {
    const auto v = ParseDecimal(text);
    if (!v || *v < INT_MIN || *v > INT_MAX)
        throw FrameError(std::string("number list entry: the ") + what + " is not a number");
    return int(*v);
}

}  // namespace

TPhoneSettings::TPhoneSettings(QByteArrayView entry) {
    const qsizetype first = entry.indexOf('|');
    const QByteArrayView indexText = first < 0 ? entry : entry.first(first);
    // With no "|" the whole entry is the index text, and the number and the settings text stay
    // empty.
    QByteArrayView rest = first < 0 ? QByteArrayView() : entry.sliced(first + 1);
    const qsizetype second = rest.indexOf('|');
    QByteArrayView settingsText;
    if (second >= 0) {
        number_ = rest.first(second).toByteArray();
        settingsText = rest.sliced(second + 1);
    } else {
        number_ = rest.toByteArray();
    }
    // The index is parsed after the split, so "7|+3591|1234" gives index 7 (slot 8), number
    // "+3591" and settings 1234.
    index_ = StrictInt(indexText, "index");
    // The list holds slots 1-500; anything else is a malformed entry, not a slot to compute.
    if (index_ < 0 || index_ >= kSlots) throw FrameError("number list entry: the index is outside 0-499");
    settings_ = StrictInt(settingsText, "settings word");
}

quint16 TPhoneSettings::Pack(int incomingCall, int actionIn1, int actionIn2, int smsOut1, int smsOut2,
                             int smsOut3, int actionIn3, int actionIn4) {
    // Bit 3 of incomingCall (value 8) goes to bit 14 by the shift of 11, so incomingCall 9 packs
    // as 1 | 0x4000.
    return quint16((incomingCall & 7) | ((actionIn1 & 3) << 3) | ((actionIn2 & 3) << 5) |
                   ((smsOut1 & 1) << 7) | ((smsOut2 & 1) << 8) | ((smsOut3 & 1) << 9) |
                   ((actionIn3 & 3) << 10) | ((actionIn4 & 3) << 12) | ((incomingCall & 8) << 11));
}

}  // namespace corvex
