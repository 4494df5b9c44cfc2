#pragma once

#include <QByteArray>
#include <QList>

namespace corvex {

// Cuts a received byte stream into lines ending CR LF (kept in the line). A run of more than
// maxBuffer bytes without a line end is dropped so a babbling port cannot eat the memory.
class LineSplitter {
public:
    explicit LineSplitter(qsizetype maxBuffer = 1000000) : maxBuffer_(maxBuffer) {}
    QList<QByteArray> Feed(QByteArrayView bytes);
    void Clear() { buffer_.clear(); }

private:
    QByteArray buffer_;
    qsizetype maxBuffer_;
};

}  // namespace corvex
