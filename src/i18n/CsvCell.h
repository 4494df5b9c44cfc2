#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvex {

// One cell of a CSV file the tool writes. A text that begins as a spreadsheet formula would
// begin (=, +, -, @, a tab or a carriage return) gets a leading apostrophe, so that a
// spreadsheet opening the file shows the text instead of running it; phone numbers
// ("+37060012345") stay readable with every digit. A cell holding the separator, a quote or a
// line break is quoted, quotes doubled.
//
// Every CSV file the tool writes has one dialect: cells separated by ';' (the list separator of
// Excel in the Bulgarian, Lithuanian and most European locales, so a double click opens it in
// columns), rows ending in CR LF, the text as UTF-8 after a byte order mark (without it Excel
// reads the letters in the system's code page).
class CsvCell {
public:
    static constexpr QChar kSeparator = u';';
    static QString Of(const QString& text, QChar separator = kSeparator);
    // A whole row: every cell neutralised, separated and ended with CR LF.
    static QString Row(const QStringList& cells);
    // The file's bytes for its text.
    static QByteArray FileBytes(const QString& text);
    // Whether a spreadsheet would take the text for a formula.
    static bool LooksLikeFormula(const QString& text);
};

}  // namespace corvex
