/*
 * Walks the items of a HID report descriptor, keeping the global Report Size, Report Count and
 * Report ID (Push saves them, Pop restores them), and adds size times count bits to a per-ID total
 * for each Input, Output or Feature main item. From these totals it gives, for each kind, the
 * longest report in whole bytes plus the ID byte, and the ID with the most input and output bits.
 */
#include "link/HidReportDescriptor.h"

#include <QList>

#include <map>

namespace corvex {

namespace {

// Item types and tags of the short items that decide report sizes.
enum : int { kMain = 0, kGlobal = 1 };
// Main and global tags are the prefix byte's high four bits.
enum : int { kInput = 0x8, kOutput = 0x9, kFeature = 0xB };
enum : int { kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB };
constexpr quint8 kLongItem = 0xFE;

struct Globals {
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

bool Fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool ParseReportDescriptor(QByteArrayView descriptor, HidReportLengths* lengths, QString* error) {
    // Bits per report ID, one map per main item kind.
    std::map<quint32, quint64> bits[3];
    QList<Globals> stack;
    Globals g;
    bool numbered = false;
    const auto* d = reinterpret_cast<const quint8*>(descriptor.data());
    const qsizetype n = descriptor.size();
    qsizetype i = 0;
    while (i < n) {
        const quint8 prefix = d[i];
        // A long item is this prefix, a data-size byte, a long-tag byte, then that many data
        // bytes.
        if (prefix == kLongItem) {
            // Long items carry their own data size; none of them bears on report sizes.
            if (i + 2 >= n) return Fail(error, QStringLiteral("long item cut off at byte %1").arg(i));
            const qsizetype size = d[i + 1];
            if (i + 3 + size > n) return Fail(error, QStringLiteral("long item data cut off at byte %1").arg(i));
            i += 3 + size;
            continue;
        }
        // Example: prefix 0x75 gives size code 1 (one data byte), type 1 (global) and tag 7
        // (Report Size); size code 3 means four bytes.
        const int sizeCode = prefix & 0x3;
        const qsizetype size = sizeCode == 3 ? 4 : sizeCode;
        const int type = (prefix >> 2) & 0x3;
        const int tag = prefix >> 4;
        if (i + 1 + size > n) return Fail(error, QStringLiteral("item data cut off at byte %1").arg(i));
        quint32 value = 0;
        // Item data is little-endian: bytes 0x00 0x01 give 256.
        for (qsizetype b = 0; b < size; ++b) value |= quint32(d[i + 1 + b]) << (8 * b);
        i += 1 + size;

        if (type == kGlobal) {
            switch (tag) {
                case kReportSize: g.reportSize = value; break;
                case kReportCount: g.reportCount = value; break;
                case kReportId:
                    // Only two- or four-byte data can exceed 255; ID 0 is reserved.
                    if (value == 0 || value > 255)
                        return Fail(error, QStringLiteral("report ID %1 out of range").arg(value));
                    g.reportId = value;
                    numbered = true;
                    break;
                // Push copies the whole current globals set, so a Pop can bring back an earlier
                // size, count and ID together.
                case kPush: stack.append(g); break;
                case kPop:
                    if (stack.isEmpty()) return Fail(error, QStringLiteral("pop without push at byte %1").arg(i - 1));
                    g = stack.takeLast();
                    break;
                default: break;
            }
        } else if (type == kMain) {
            const int kind = tag == kInput ? 0 : tag == kOutput ? 1 : tag == kFeature ? 2 : -1;
            // Example: Report Size 8 and Report Count 63 under no Report ID add 504 bits to
            // bits[1][0].
            if (kind >= 0) bits[kind][g.reportId] += quint64(g.reportSize) * g.reportCount;
        }
    }

    auto longest = [](const std::map<quint32, quint64>& perId) {
        quint64 best = 0;
        // Example: 504 bits round up to 63 bytes, plus one ID byte gives 64; a kind with no bits
        // gives 0, and the result is capped at 1 MiB.
        for (const auto& [id, count] : perId) best = std::max(best, (count + 7) / 8);
        // The report-ID byte is counted whether or not the device numbers its reports.
        return best == 0 ? 0 : int(std::min<quint64>(best + 1, 1u << 20));
    };
    if (lengths) {
        const auto longestId = [](const std::map<quint32, quint64>& perId) {
            quint64 best = 0;
            int bestId = 0;
            for (const auto& [id, count] : perId)
                if (count > best) {
                    best = count;
                    bestId = int(id);
                }
            return bestId;
        };
        lengths->outputReportId = longestId(bits[1]);
        lengths->inputReportId = longestId(bits[0]);
        lengths->input = longest(bits[0]);
        lengths->output = longest(bits[1]);
        lengths->feature = longest(bits[2]);
        lengths->numberedReports = numbered;
    }
    return true;
}

}  // namespace corvex
