#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace corvex {

// One protocol line: "$$" Cmd "," MsgID "," [args] "*" CRC, CR LF on the wire (added by the
// command channel). Frames are 8-bit text (code page 1251).

// CRC-16/IBM-3740 (poly 0x1021, init 0xFFFF, MSB first, no final XOR). Empty input gives 0xFFFF.
quint16 LineCrc16(const char* data, qsizetype length);
inline quint16 LineCrc16(QByteArrayView bytes) { return LineCrc16(bytes.data(), bytes.size()); }

// Closes a frame body: adds a trailing "," if missing, then "*" and the decimal CRC.
// An empty body stays empty.
QByteArray AppendCrc(QByteArray body);

// True when the text after the first "*" is the decimal CRC of everything before it.
// An empty line passes.
bool CheckLineCrc(QByteArrayView line);

// Removes leading and trailing blanks and control characters (CR LF among them).
QByteArrayView TrimLine(QByteArrayView line);

// A decimal integer with an optional sign and nothing else; nullopt otherwise.
std::optional<qint64> ParseDecimal(QByteArrayView text);

struct ParsedFrame {
    enum class Status { Accepted, NotFrame, BadCrc, TooFewFields, BadNumber };
    Status status = Status::NotFrame;
    QByteArray line;            // trimmed
    QList<QByteArray> pieces;   // split after "$$"; the CRC trailer stays on the last piece
    quint16 cmd = 0;
    quint16 msgId = 0;
    bool accepted() const { return status == Status::Accepted; }
};

ParsedFrame ParseFrame(QByteArrayView line, bool checkCrc);

// The one message-identifier counter of a session: pre-incremented for every frame the tool
// builds, so the first frame carries 2; 65535 is followed by 0.
class MsgIdCounter {
public:
    quint16 Next() { return ++value_; }
    quint16 Current() const { return value_; }
    void Reset(quint16 value) { value_ = value; }

private:
    quint16 value_ = 1;
};

// "$$" cmd "," next-id "," args, closed with AppendCrc. args is empty or ends with ",".
QByteArray BuildRequest(MsgIdCounter& counter, quint16 cmd, QByteArrayView args = {},
                        quint16* msgIdOut = nullptr);

// The frame with its secret fields replaced by "***": the password of the mobile-network
// frames (600/602, field 5). Used for everything shown or captured.
QByteArray MaskSecrets(const QByteArray& line);

}  // namespace corvex
