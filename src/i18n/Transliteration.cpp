#include "i18n/Transliteration.h"

#include <array>

#include "i18n/Texts.h"
#include "i18n/Codec1251.h"

namespace corvex {
namespace {

// Upper-case letters 0xC0..0xDF; Ы (0xDB) has no entry and passes unchanged. Э and Ё are not
// Bulgarian letters but turn up in names typed on a Russian layout; left as they are they would
// reach the unit as Cyrillic in a name the user confirmed as Latin.
// Lower-case letters 0xE0..0xFF map to the lower-case form of the same entry.
constexpr std::array<const char*, 32> kUpper = {
    "A", "B", "V", "G", "D", "E", "ZH", "Z", "I", "Y", "K",  "L",   "M", "N",  "O",  "P",
    "R", "S", "T", "U", "F", "H", "TS", "CH", "SH", "SHT", "A", nullptr, "Y", "E", "YU", "YA"};

// Ё and ё lie outside that block in code page 1251.
constexpr unsigned char kUpperYo = 0xA8;
constexpr unsigned char kLowerYo = 0xB8;

const char* LatinOf(unsigned char b) {
    if (b == kUpperYo || b == kLowerYo) return "YO";
    return b >= 0xC0 ? kUpper[(b - 0xC0) & 0x1F] : nullptr;
}

}  // namespace

QByteArray Transliterate(QByteArrayView text, int mode) {
    if (mode != 1) return text.toByteArray();
    QByteArray out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const char* to = LatinOf(b);
        if (!to) {
            out.append(c);
        } else if (b >= 0xE0 || b == kLowerYo) {
            out.append(QByteArray(to).toLower());
        } else {
            out.append(to);
        }
    }
    return out;
}

QByteArray LatinName(const QString& typed) {
    QString name = typed;
    name.replace(QLatin1Char(','), QLatin1Char(' '));
    return Transliterate(cp1251::Encode(name), 1);
}

std::optional<QByteArray> PrepareName(const QString& typed, const ConfirmFn& confirm, const Texts& texts) {
    const QByteArray latin = LatinName(typed);
    const QString shown = cp1251::Decode(latin);
    if (shown == typed) return latin;
    if (!confirm(texts.Text(333).replace(QStringLiteral("%s"), shown))) return std::nullopt;
    return latin;
}

}  // namespace corvex
