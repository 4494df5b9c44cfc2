/*
 * Serves a made-up event log in pages: command 471 is answered with frame 470. The log is
 * generated from eventCount on first use, so option changes made before the first read take
 * effect; SetLog can also replace it wholesale. Generate depends only on count and seed, so tests
 * see the same log every run.
 */
#include "sim/SimEvents.h"

#include "sim/SimDevice.h"

namespace corvex::sim {

SimEvents::SimEvents(SimDevice& device) : device_(device) {
    device_.Register(471, [this](const ParsedFrame& f) { return ReadPage(f); });
}

QList<SimEvents::Event>& SimEvents::Log() {
    if (!built_) {
        log_ = Generate(device_.Options().eventCount);
        built_ = true;
    }
    return log_;
}

void SimEvents::SetLog(QList<Event> log) {
    log_ = std::move(log);
    built_ = true;
}

QList<SimEvents::Event> SimEvents::Generate(int count, quint32 seed) {
    QList<Event> out;
    out.reserve(count);
    quint32 state = seed;
    const auto next = [&state](quint32 range) {
        // This is a linear congruential step. The low bits of such a generator repeat quickly, so
        // values come from bit 8 up.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    static const QByteArray kPhones[] = {"+359888100200", "+359888300400", "00359887111222", "+359878555666"};
    qint64 t = 1709251200;  // 2024-03-01 00:00:00
    const auto add = [&](int code, const QByteArray& phone = {}) {
        // Events beyond count are dropped, so the last group can be cut short. A count of 0 gives
        // an empty log. Time advances 1 to 90 seconds after each event, plus 60 seconds to just
        // over six hours before each group.
        if (out.size() < count) out.append({t, code, phone});
        t += 1 + next(90);
    };
    add(1);
    while (out.size() < count) {
        t += 60 + next(6 * 3600);
        const QByteArray& phone = kPhones[next(4)];
        switch (next(12)) {
            case 0:  // the alarm button: input 1, a call out, the input restored
            case 1:
                add(11);
                add(85, phone);
                add(10);
                break;
            case 2:  // the door contact
                add(13);
                add(12);
                break;
            case 3:  // a call in that switches output 1
                add(78, phone);
                add(80, phone);
                add(21);
                add(20);
                break;
            case 4:
                add(70, phone);
                add(75, phone);
                break;
            case 5:
                add(6);
                break;
            case 6:
                add(8);
                break;
            case 7:  // mains lost and back
                add(2);
                add(60, phone);
                add(3);
                add(61, phone);
                break;
            case 8:
                add(7);
                break;
            case 9:
                add(82, "+447700900123");
                break;
            case 10:
                add(15);
                add(23);
                add(22);
                add(14);
                break;
            default:
                add(86, phone);
                break;
        }
    }
    return out;
}

QList<QByteArray> SimEvents::ReadPage(const ParsedFrame& f) {
    const QList<Event>& log = Log();
    const auto number = [&f](int i, qint64 fallback) {
        if (i >= f.pieces.size()) return fallback;
        const std::optional<qint64> v = ParseDecimal(TrimLine(f.pieces[i]));
        return v ? *v : fallback;
    };
    const bool first = f.pieces.value(2) == "F";
    // "F" asks for the first page with the count in piece 3; otherwise piece 3 is the start and
    // piece 4 the count. Missing or malformed numbers fall back to 0 and kMaxPage, and the start
    // is clamped into the log.
    const qint64 from = first ? 0 : qBound<qint64>(0, number(3, 0), log.size());
    const qint64 asked = first ? number(3, kMaxPage) : number(4, kMaxPage);
    const qint64 count = qBound<qint64>(1, asked, qint64(kMaxPage));
    const qint64 end = qMin<qint64>(log.size(), from + count);
    // The first argument is the index to ask for next, or -1 once the page reaches the end. The
    // second is the clamped count asked for, not the rows sent. With 300 events, a request from
    // 100 for 50 rows (if kMaxPage allows 50) returns rows 100 to 149 and next index 150.
    QList<QByteArray> args{end >= log.size() ? QByteArray("-1") : QByteArray::number(end), QByteArray::number(count)};
    for (qint64 i = from; i < end; ++i) {
        const Event& e = log[i];
        // A row is the seconds and code, plus the phone when there is one, joined by "|".
        QByteArray r = QByteArray::number(e.seconds) + '|' + QByteArray::number(e.code);
        if (!e.phone.isEmpty()) r += '|' + e.phone;
        args.append(r);
    }
    return {device_.Frame(470, args)};
}

}  // namespace corvex::sim
