#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace corvex {

// A handler met a missing piece or a non-number where it reads a number. The dispatcher
// catches it and counts the line as not handled.
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pieces of an accepted frame as handlers read them: piece 0 the command, piece 1 the
// message identifier, then the arguments (the CRC trailer of a device line stays on the last
// piece).
class FrameFields {
public:
    FrameFields(QList<QByteArray> pieces, QByteArray line, quint16 cmd, quint16 msgId)
        : pieces_(std::move(pieces)), line_(std::move(line)), cmd_(cmd), msgId_(msgId) {}

    int Count() const { return int(pieces_.size()); }
    bool Has(int i) const { return i >= 0 && i < pieces_.size(); }
    const QByteArray& Raw(int i) const;
    QString Text(int i) const;                  // code page 1251 decoded, up to a "*", no control characters
    int Number(int i) const;                    // strict decimal
    int NumberOr(int i, int fallback) const;    // a piece that is not a number gives the fallback
    bool Flag(int i) const { return Number(i) != 0; }
    const QList<QByteArray>& Pieces() const { return pieces_; }
    const QByteArray& Line() const { return line_; }
    quint16 Cmd() const { return cmd_; }
    quint16 MsgId() const { return msgId_; }

private:
    QList<QByteArray> pieces_;
    QByteArray line_;
    quint16 cmd_;
    quint16 msgId_;
};

}  // namespace corvex
