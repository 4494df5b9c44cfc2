/*
 * Builds, checks and parses protocol lines. BuildRequest takes the next identifier from the
 * counter, and AppendCrc closes the body with the decimal CRC that LineCrc16 computes over
 * everything up to the last comma. On receipt, ParseFrame trims the line, verifies its trailer
 * with CheckLineCrc when asked, then splits it and range-checks the command and message identifier
 * through ParseDecimal. MaskSecrets hides the password field of 600/602 frames.
 */
#include "link/Frame.h"

#include <array>

namespace corvex {
namespace {

// Entry i is the register change caused by byte i shifted into the high byte, worked out bit by
// bit with polynomial 0x1021. The table is built once, on the first call.
const std::array<quint16, 256>& Crc16Table() {
    static const std::array<quint16, 256> table = [] {
        std::array<quint16, 256> t{};
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i << 8);
            quint16 r = 0;
            for (int bit = 0; bit < 8; ++bit) {
                r = ((c ^ r) & 0x8000) ? quint16((r << 1) ^ 0x1021) : quint16(r << 1);
                c = quint16(c << 1);
            }
            t[i] = r;
        }
        return t;
    }();
    return table;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

}  // namespace

quint16 LineCrc16(const char* data, qsizetype length) {
    const auto& table = Crc16Table();
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Each byte is XORed into the register's high byte to index the table, and the register
        // then shifts left one byte.
        crc = quint16((crc << 8) ^ table[((crc >> 8) ^ b) & 0xFF]);
    }
    return crc;
}

QByteArray AppendCrc(QByteArray body) {
    if (body.isEmpty()) return {};
    // The comma is added before the CRC is computed, so the CRC covers it: "$$5,2" gets the CRC of
    // "$$5,2," after its "*".
    if (!body.endsWith(',')) body.append(',');
    const quint16 crc = LineCrc16(body);
    body.append('*');
    body.append(QByteArray::number(crc));
    return body;
}

std::optional<qint64> ParseDecimal(QByteArrayView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Capping the text at 18 digits keeps value*10 within qint64. An empty text or a lone sign is
    // rejected.
    if (i >= text.size() || text.size() - i > 18) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

bool CheckLineCrc(QByteArrayView line) {
    if (line.isEmpty()) return true;
    const qsizetype star = line.indexOf('*');
    if (star < 0) return false;
    // Only the first "*" starts the trailer. A leading "+" is accepted, so "*+123" matches a CRC
    // of 123.
    const auto received = ParseDecimal(line.sliced(star + 1));
    return received && *received == LineCrc16(line.first(star));
}

QByteArrayView TrimLine(QByteArrayView line) {
    qsizetype begin = 0, end = line.size();
    while (begin < end && IsBlankOrControl(line[begin])) ++begin;
    while (end > begin && IsBlankOrControl(line[end - 1])) --end;
    return line.sliced(begin, end - begin);
}

ParsedFrame ParseFrame(QByteArrayView raw, bool checkCrc) {
    ParsedFrame f;
    const QByteArrayView line = TrimLine(raw);
    f.line = line.toByteArray();
    if (!line.startsWith("$$")) return f;
    if (checkCrc && !CheckLineCrc(line)) {
        f.status = ParsedFrame::Status::BadCrc;
        return f;
    }
    // For example, "$$30,7,*1234" splits into "30", "7" and "*1234".
    f.pieces = f.line.sliced(2).split(',');
    if (f.pieces.size() < 2) {
        f.status = ParsedFrame::Status::TooFewFields;
        return f;
    }
    const auto cmd = ParseDecimal(f.pieces[0]);
    const auto id = ParseDecimal(f.pieces[1]);
    // Both travel as 16-bit numbers: anything else would wrap onto a real command or message.
    const auto in16Bits = [](const std::optional<qint64>& v) { return v && *v >= 0 && *v <= 0xFFFF; };
    if (!in16Bits(cmd) || !in16Bits(id)) {
        f.status = ParsedFrame::Status::BadNumber;
        return f;
    }
    f.cmd = quint16(*cmd);
    f.msgId = quint16(*id);
    f.status = ParsedFrame::Status::Accepted;
    return f;
}

QByteArray BuildRequest(MsgIdCounter& counter, quint16 cmd, QByteArrayView args, quint16* msgIdOut) {
    const quint16 id = counter.Next();
    if (msgIdOut) *msgIdOut = id;
    QByteArray body = "$$" + QByteArray::number(cmd) + ',' + QByteArray::number(id) + ',';
    body.append(args);
    return AppendCrc(body);
}

QByteArray MaskSecrets(const QByteArray& line) {
    const QByteArrayView trimmed = TrimLine(line);
    // Only these two commands carry a password. An already masked field, one starting with "*", is
    // left alone. A masked result is rebuilt from the trimmed line, so its CR LF is dropped.
    if (!trimmed.startsWith("$$600,") && !trimmed.startsWith("$$602,")) return line;
    QList<QByteArray> pieces = trimmed.sliced(2).toByteArray().split(',');
    constexpr int kPasswordPiece = 5;
    if (pieces.size() <= kPasswordPiece || pieces[kPasswordPiece].startsWith('*')) return line;
    pieces[kPasswordPiece] = "***";
    return "$$" + pieces.join(',');
}

}  // namespace corvex
