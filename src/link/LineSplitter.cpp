#include "link/LineSplitter.h"

namespace corvex {

// Taken in parts of at most maxLine bytes, so that one large read never sits in the buffer
// whole.
QList<QByteArray> LineSplitter::Feed(QByteArrayView bytes) {
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < bytes.size(); at += maxLine_)
        FeedPart(bytes.sliced(at, qMin(maxLine_, bytes.size() - at)), lines);
    return lines;
}

void LineSplitter::FeedPart(QByteArrayView part, QList<QByteArray>& lines) {
    const qsizetype searchFrom = qMax<qsizetype>(0, buffer_.size() - 1);
    buffer_.append(part);
    qsizetype start = 0;
    qsizetype pos = buffer_.indexOf("\r\n", searchFrom);
    while (pos >= 0) {
        if (pos - start > maxLine_)
            lines.append(buffer_.mid(start, maxLine_) + "\r\n");
        else
            lines.append(buffer_.mid(start, pos + 2 - start));
        start = pos + 2;
        pos = buffer_.indexOf("\r\n", start);
    }
    buffer_.remove(0, start);
    if (buffer_.size() > maxLine_) buffer_.clear();
}

}  // namespace corvex
