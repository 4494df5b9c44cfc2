/*
 * Turns the texts table's display patterns into pieces Qt can use. ParseNumber splits a number
 * pattern around its run of digits into a prefix, a suffix and a count of decimals. DateTimeFormat
 * rewrites a date pattern, run by run, into QDateTime's format syntax. Both are static and keep no
 * state.
 */
#include "app/DisplayPattern.h"

namespace corvex {

// The digit run starts at the first '0' and takes in '0', '#' and one '.': "0.00 V" gives prefix
// "", decimals 2 and suffix " V". A '#' before the first '0' stays in the prefix.
DisplayPattern::Number DisplayPattern::ParseNumber(const QString& pattern) {
    Number n;
    const qsizetype start = pattern.indexOf(QLatin1Char('0'));
    // With no '0' the whole pattern becomes the suffix, with no prefix and 0 decimals.
    if (start < 0) {
        n.suffix = pattern;
        return n;
    }
    qsizetype end = start;
    bool afterPoint = false;
    while (end < pattern.size()) {
        const QChar c = pattern[end];
        // A second '.' ends the run and begins the suffix.
        if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) ++n.decimals;
        } else {
            break;
        }
        ++end;
    }
    n.prefix = pattern.left(start);
    n.suffix = pattern.mid(end);
    return n;
}

// Maps each run of one letter, case ignored, to its QDateTime field, capped at the field's width,
// so "dd/mm/yyyy hh:nn" becomes "dd.MM.yyyy HH:mm". Hours become 24-hour H, and a year of three or
// more letters becomes yyyy.
QString DisplayPattern::DateTimeFormat(const QString& pattern) {
    QString out;
    bool lastWasHour = false;  // "mm" right after an hour means minutes
    qsizetype i = 0;
    const auto runOf = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern[i + n].toLower() == c) ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        // Quoted text runs to the next quote of the same kind, or to the end if it is never
        // closed. Single quotes inside it are doubled for QDateTime, and an empty quote adds
        // nothing.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const QString literal = pattern.mid(i + 1, close < 0 ? -1 : close - i - 1);
            if (!literal.isEmpty())
                out += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QStringLiteral("''")) +
                       QLatin1Char('\'');
            i = close < 0 ? pattern.size() : close + 1;
            continue;
        }
        const qsizetype n = runOf(lc);
        if (lc == QLatin1Char('d')) {
            out += QString(qMin<qsizetype>(n, 4), QLatin1Char('d'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // Separators leave lastWasHour as it is, so "h:mm" gives "H:mm" while "dd/mm" gives
            // "dd.MM".
            out += QString(qMin<qsizetype>(n, 4), lastWasHour ? QLatin1Char('m') : QLatin1Char('M'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('H'));
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('m'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('s'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += QString(qMin<qsizetype>(n, 3), QLatin1Char('z'));
            lastWasHour = false;
        } else {
            // Separators stay; the date separator of the program is ".". Other letters are
            // quoted so that QDateTime does not read them as fields.
            for (qsizetype k = 0; k < n; ++k) {
                if (c == QLatin1Char('/'))
                    out += QLatin1Char('.');
                else if (c.isLetter())
                    out += QLatin1Char('\'') + c + QLatin1Char('\'');
                else
                    out += c;
            }
        }
        // runOf counts the current character itself, so n is at least 1 and the loop always moves
        // on.
        i += n;
    }
    return out;
}

}  // namespace corvex
