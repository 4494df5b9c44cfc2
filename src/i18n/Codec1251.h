#pragma once

#include <QByteArray>
#include <QString>

namespace corvex::cp1251 {

// Everything that leaves or enters the tool as 8-bit text (frames, configuration and script
// files, the capture file) is code page 1251. This is the one place that converts.

// A character the code page lacks becomes '?'.
QByteArray Encode(QStringView text);
QString Decode(QByteArrayView bytes);
bool CanEncode(QStringView text);

}  // namespace corvex::cp1251
