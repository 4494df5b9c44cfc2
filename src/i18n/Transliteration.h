#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace corvex {

class Texts;

// Bulgarian Cyrillic to Latin, letter by letter, over code-page-1251 text. Mode 1 applies the
// table; every other mode returns the text unchanged.
QByteArray Transliterate(QByteArrayView text, int mode);

// What a name typed as `typed` goes to the unit as: commas as blanks, in code page 1251 ("?" for
// what it lacks), Cyrillic transliterated. Its length is the length that counts.
QByteArray LatinName(const QString& typed);

// Device and input names travel in Latin letters: commas become blanks, characters outside
// code page 1251 become "?", Cyrillic is transliterated. When that changed what the user typed,
// the user is asked (text 333) whether to send the Latin form; nullopt when declined.
// `confirm` asks the user a yes/no question.
using ConfirmFn = std::function<bool(const QString& question)>;
std::optional<QByteArray> PrepareName(const QString& typed, const ConfirmFn& confirm, const Texts& texts);

}  // namespace corvex
