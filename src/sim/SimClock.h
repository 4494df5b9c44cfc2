#pragma once

#include <QDateTime>
#include <QObject>

namespace corvex::sim {

class SimDevice;

// The unit's real-time clock (firmware 4.14 and later): it runs from the moment it is set,
// answers 71 with the clock frame 70 and is set by 72 (day, month, year, hour, minute,
// second). A date that does not exist is refused and the clock keeps running.
class SimClock : public QObject {
    Q_OBJECT
public:
    explicit SimClock(SimDevice& device);

    QDateTime Now() const;
    void Set(const QDateTime& value);
    int RejectedSets() const { return rejected_; }

private:
    SimDevice& device_;
    qint64 offsetMs_ = 0;  // device time minus the PC's wall-clock time
    int rejected_ = 0;
};

}  // namespace corvex::sim
