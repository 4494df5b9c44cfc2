#pragma once

#include <QByteArray>
#include <QString>

namespace corvex::cp1251 {

// Everything that leaves or enters the tool as 8-bit text (frames, configuration and script
// files, the capture file) is code page 1251. This is the one place that converts.

// A character the code page lacks becomes '?'.
QByteArray Encode(QStringView text);
// For text read by people only (the capture file): a letter the code page lacks is written as
// its base letter where it has one (Lithuanian "š" as "s"), otherwise as '?'.
QByteArray EncodeFolded(QStringView text);
QString Decode(QByteArrayView bytes);
bool CanEncode(QStringView text);

}  // namespace corvex::cp1251
