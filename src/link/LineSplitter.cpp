#include "link/LineSplitter.h"

namespace corvex {

QList<QByteArray> LineSplitter::Feed(QByteArrayView bytes) {
    QList<QByteArray> lines;
    const qsizetype searchFrom = qMax<qsizetype>(0, buffer_.size() - 1);
    buffer_.append(bytes);
    qsizetype start = 0;
    qsizetype pos = buffer_.indexOf("\r\n", searchFrom);
    while (pos >= 0) {
        lines.append(buffer_.mid(start, pos + 2 - start));
        start = pos + 2;
        pos = buffer_.indexOf("\r\n", start);
    }
    buffer_.remove(0, start);
    if (buffer_.size() > maxBuffer_) buffer_.clear();
    return lines;
}

}  // namespace corvex
