/*
 * Simulates the unit's real-time clock as an offset from the PC's wall clock. Set stores the
 * target minus wall time, and Now adds it back, so the clock keeps running after a set. Commands
 * 71 and 72 get a reply only when the reported firmware is at least 4.14; below that they are
 * still acknowledged.
 */
#include "sim/SimClock.h"

#include "link/Frame.h"
#include "protocol/Versions.h"
#include "sim/SimDevice.h"

namespace corvex::sim {
namespace {

// The PC's wall-clock time taken as a plain date and time, without its zone.
QDateTime Wall() {
    const QDateTime now = QDateTime::currentDateTime();
    // Relabelling local time as UTC keeps msecsTo and addMSecs free of zone and daylight-saving
    // shifts.
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

}  // namespace

SimClock::SimClock(SimDevice& device) : device_(device) {
    const auto present = [this] {
        return device_.UnitVersions().FwAtLeast(4.14);
    };
    device_.Register(71, [this, present](const ParsedFrame&) -> QList<QByteArray> {
        if (!present()) return {};
        const QDateTime t = Now();
        const auto n = [](int v) { return QByteArray::number(v); };
        return {device_.Frame(70, {n(t.date().day()), n(t.date().month()), n(t.date().year()), n(t.time().hour()),
                                   n(t.time().minute()), n(t.time().second())})};
    });
    device_.Register(72, [this, present](const ParsedFrame& f) -> QList<QByteArray> {
        if (!present()) return {};
        int v[6];
        for (int i = 0; i < 6; ++i) {
            // Pieces 2 to 7 hold day, month, year, hour, minute, second. Any "*" and what follows
            // it in a piece is cut off before parsing.
            QByteArray piece = f.pieces.value(2 + i);
            const qsizetype star = piece.indexOf('*');
            if (star >= 0) piece.truncate(star);
            const auto n = ParseDecimal(piece);
            if (!n) {
                ++rejected_;
                return {};
            }
            v[i] = int(*n);
        }
        const QDate d(v[2], v[1], v[0]);
        const QTime tm(v[3], v[4], v[5]);
        // A set to 31 April, for example, gives an invalid QDate; it is counted and the offset
        // stays.
        if (!d.isValid() || !tm.isValid()) {
            ++rejected_;
            return {};
        }
        // A unit with a faulty clock acknowledges and keeps its time.
        if (!device_.Options().clockKeepsTime)
            Set(QDateTime(d, tm, Qt::UTC).addSecs(device_.Options().clockSetOffsetSeconds));
        return {};
    });
}

QDateTime SimClock::Now() const { return Wall().addMSecs(offsetMs_); }

// Setting 12:00:00 while the wall reads 11:59:00 stores 60000, so Now runs one minute ahead.
void SimClock::Set(const QDateTime& value) { offsetMs_ = Wall().msecsTo(value); }

}  // namespace corvex::sim
