#pragma once

#include <QByteArray>
#include <QList>

#include "link/Frame.h"

namespace corvex::sim {

class SimDevice;

// The unit's event log and its paged read: request 471 "F,count," starts at the oldest event,
// "N,next,count," continues; each reply 470 carries the next place (-1 after the last page),
// the count, and "seconds|code[|phone]" records. The log is made up on first use from the
// device options (length, a fixed seed), unless a test sets one.
class SimEvents {
public:
    struct Event {
        qint64 seconds = 0;
        int code = 0;
        QByteArray phone;
    };

    explicit SimEvents(SimDevice& device);

    QList<Event>& Log();
    void SetLog(QList<Event> log);
    // A made-up log of a unit in service: alarms, calls, SMS, power, reports, in time order.
    static QList<Event> Generate(int count, quint32 seed = 20240301);
    // Records per reply when the request asks for more (frames stay of a sane length).
    static constexpr int kMaxPage = 200;

private:
    QList<QByteArray> ReadPage(const ParsedFrame& f);

    SimDevice& device_;
    QList<Event> log_;
    bool built_ = false;
};

}  // namespace corvex::sim
