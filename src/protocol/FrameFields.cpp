#include "protocol/FrameFields.h"

#include "i18n/Codec1251.h"
#include "link/Frame.h"

namespace corvex {

const QByteArray& FrameFields::Raw(int i) const {
    if (!Has(i)) throw FrameError("frame " + std::to_string(cmd_) + " has no piece " + std::to_string(i));
    return pieces_[i];
}

// A "*" starts the CRC trailer, whether or not the device put a "," before it; control
// characters (NUL, TAB, CR) would break the frame when the text is sent back.
QString FrameFields::Text(int i) const {
    QByteArray raw = Raw(i);
    const qsizetype star = raw.indexOf('*');
    if (star >= 0) raw.truncate(star);
    raw.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return cp1251::Decode(raw);
}

int FrameFields::Number(int i) const {
    const auto v = ParseDecimal(Raw(i));
    if (!v || *v < INT_MIN || *v > INT_MAX)
        throw FrameError("frame " + std::to_string(cmd_) + ": piece " + std::to_string(i) + " is not a number");
    return int(*v);
}

int FrameFields::NumberOr(int i, int fallback) const {
    if (!Has(i)) return fallback;
    const auto v = ParseDecimal(pieces_[i]);
    return (v && *v >= INT_MIN && *v <= INT_MAX) ? int(*v) : fallback;
}

}  // namespace corvex
