#pragma once

#include <QString>

namespace corvex {

// One cell of a CSV file the tool writes. A text that begins as a spreadsheet formula would
// begin (=, +, -, @, a tab or a carriage return) gets a leading apostrophe, so that a
// spreadsheet opening the file shows the text instead of running it; phone numbers
// ("+37060012345") stay readable with every digit. A cell holding the separator, a quote or a
// line break is quoted, quotes doubled.
class CsvCell {
public:
    static QString Of(const QString& text, QChar separator);
    // Whether a spreadsheet would take the text for a formula.
    static bool LooksLikeFormula(const QString& text);
};

}  // namespace corvex
