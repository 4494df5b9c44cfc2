/*
 * Checks times against the unit's clock range of 2000 to 2099. PlausibleSeconds tests a count of
 * seconds since 1970 against the half-open span from the start of 2000 to the start of 2100.
 * Problem gathers, comma-separated, what is wrong with a date and time given as numbers, and
 * OutsideYears supplies the words for the year. The year is judged only when every other field
 * passes, so an empty result means the time exists and lies in range.
 */
#include "protocol/UnitTime.h"

#include <QDate>
#include <QLocale>

namespace corvex {

namespace {
// 2000-01-01 00:00:00 and 2100-01-01 00:00:00 in seconds since 1970.
constexpr qint64 kFirstSecond = 946684800;
constexpr qint64 kEndSecond = 4102444800;
}  // namespace

// Half-open: kEndSecond itself, the first second of 2100, is already rejected.
bool UnitTime::PlausibleSeconds(qint64 seconds) { return seconds >= kFirstSecond && seconds < kEndSecond; }

QString UnitTime::OutsideYears(int year) {
    return QStringLiteral("the year %1 is outside %2-%3").arg(year).arg(kFirstYear).arg(kLastYear);
}

QString UnitTime::Problem(int day, int month, int year, int hour, int minute, int second) {
    QStringList wrong;
    if (month < 1 || month > 12) {
        wrong << QStringLiteral("month %1 is not 1-12").arg(month);
    } else if (day < 1 || !QDate(year, month, 1).isValid() || day > QDate(year, month, 1).daysInMonth()) {
        const QDate first(year, month, 1);
        wrong << (first.isValid() && day >= 1
                      ? QStringLiteral("day %1 does not exist (%2 %3 has %4 days)")
                            .arg(day)
                            .arg(QLocale::c().monthName(month))
                            .arg(year)
                            .arg(first.daysInMonth())
                      : QStringLiteral("day %1 does not exist").arg(day));
    }
    if (hour < 0 || hour > 23) wrong << QStringLiteral("hour %1 is not 0-23").arg(hour);
    if (minute < 0 || minute > 59) wrong << QStringLiteral("minute %1 is not 0-59").arg(minute);
    if (second < 0 || second > 59) wrong << QStringLiteral("second %1 is not 0-59").arg(second);
    if (wrong.isEmpty() && (year < kFirstYear || year > kLastYear)) wrong << OutsideYears(year);
    return wrong.join(QStringLiteral(", "));
}

}  // namespace corvex
