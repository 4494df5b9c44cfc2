#pragma once

#include <QString>

namespace corvex {

// The display patterns of the texts table. Number patterns put the value where the digits
// stand ("0 sec", "0.00 V"); date patterns use d, m, yyyy, h, n (minutes), s, quoted text and
// "/" for the date separator.
class DisplayPattern {
public:
    struct Number {
        QString prefix;
        QString suffix;
        int decimals = 0;
    };

    static Number ParseNumber(const QString& pattern);
    // The same pattern in QDateTime's format language.
    static QString DateTimeFormat(const QString& pattern);
};

}  // namespace corvex
