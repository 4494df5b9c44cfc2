#pragma once

#include <QString>

namespace corvex {

// Numbers given on the command line (corvex-cli and corvex-sim). Only a finite number inside
// [min, max] is taken: "nan", "inf", "1e99", a count beyond the range or trailing text are
// refused with a message naming the option, so no command ever converts such a value.
class CliNumbers {
public:
    // A decimal number such as "2.5" or "1e2"; "-0" reads as 0.
    static bool Real(const QString& option, const QString& text, double min, double max, double* value,
                     QString* error);
    // A whole number in decimal ("12", "-3"); fractions and exponents are refused.
    static bool Integer(const QString& option, const QString& text, qint64 min, qint64 max, qint64* value,
                        QString* error);
    // The same into an int (min and max inside the int range).
    static bool Int(const QString& option, const QString& text, int min, int max, int* value, QString* error);
};

}  // namespace corvex
