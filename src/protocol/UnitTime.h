#pragma once

#include <QDateTime>
#include <QString>

namespace corvex {

// The times a unit's clock can hold, one rule for what the tool reads and what it sends: the
// unit counts local time without a zone, from 2000 to 2099. Its clock frames and the event
// log's time stamps outside these years are unknown, and the tool never sets such a time.
class UnitTime {
public:
    static constexpr int kFirstYear = 2000;
    static constexpr int kLastYear = 2099;

    static bool Plausible(const QDateTime& t) {
        return t.isValid() && t.date().year() >= kFirstYear && t.date().year() <= kLastYear;
    }
    // Seconds since 1970-01-01 00:00:00 as the unit counts them (an event time stamp).
    static bool PlausibleSeconds(qint64 seconds);
    // What is wrong with a date and time given as numbers (a clock frame), or empty when it is a
    // plausible time: "31.02.2024 is not a date (February 2024 has 29 days)", "hour 24 is not
    // 0-23", "the year 2100 is outside 2000-2099".
    static QString Problem(int day, int month, int year, int hour, int minute, int second);
    // The same rule's words for a time that exists but lies outside the years.
    static QString OutsideYears(int year);
};

}  // namespace corvex
