/*
 * Checks command-line numbers against a closed range, and all three readers build the same refusal
 * message. For example, "abc" for baud gives "--baud needs a whole number from 1 to 10000000, not
 * 'abc'". Int goes through Integer with its own int bounds, so the narrowing cast after it cannot
 * overflow.
 */
#include "tool/CliNumbers.h"

#include <cmath>

namespace corvex {
namespace {

QString Range(const QString& option, const QString& text, const QString& min, const QString& max, bool whole) {
    return QStringLiteral("--%1 needs %2 from %3 to %4, not '%5'")
        .arg(option, whole ? QStringLiteral("a whole number") : QStringLiteral("a number"), min, max, text);
}

}  // namespace

bool CliNumbers::Real(const QString& option, const QString& text, double min, double max, double* value,
                      QString* error) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // toDouble takes "nan" and "inf" as numbers
    if (!ok || !std::isfinite(v) || v < min || v > max) {
        if (error) *error = Range(option, text, QString::number(min), QString::number(max), false);
        return false;
    }
    *value = v == 0 ? 0.0 : v;  // no negative zero
    return true;
}

bool CliNumbers::Integer(const QString& option, const QString& text, qint64 min, qint64 max, qint64* value,
                         QString* error) {
    bool ok = false;
    // toLongLong in base 10 sets ok to false for fractions, exponents, trailing text and values
    // beyond the qint64 range.
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < min || v > max) {
        if (error) *error = Range(option, text, QString::number(min), QString::number(max), true);
        return false;
    }
    *value = v;
    return true;
}

bool CliNumbers::Int(const QString& option, const QString& text, int min, int max, int* value, QString* error) {
    qint64 v = 0;
    if (!Integer(option, text, min, max, &v, error)) return false;
    *value = int(v);
    return true;
}

}  // namespace corvex
