#pragma once

#include <QByteArray>
#include <QList>

namespace corvex {

// Cuts a received byte stream into lines ending CR LF (kept in the line). No valid frame is
// longer than kMaxLine (a firmware block frame is the longest): a longer line is cut to that
// length, and a run of more than maxLine bytes without a line end is dropped, so a babbling
// port can neither eat the memory nor hand a huge line to the monitor and the dispatcher.
class LineSplitter {
public:
    static constexpr qsizetype kMaxLine = 8192;
    explicit LineSplitter(qsizetype maxLine = kMaxLine) : maxLine_(qMax<qsizetype>(1, maxLine)) {}
    QList<QByteArray> Feed(QByteArrayView bytes);
    void Clear() { buffer_.clear(); }

private:
    void FeedPart(QByteArrayView part, QList<QByteArray>& lines);

    QByteArray buffer_;
    qsizetype maxLine_;
};

}  // namespace corvex
