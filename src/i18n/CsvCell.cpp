/*
 * Turns cell texts into the tool's CSV output. LooksLikeFormula picks out texts that get an
 * apostrophe prefix, Of quotes a cell when it needs it, Row joins cells with the separator and
 * ends the row with CR LF, and FileBytes encodes the finished text.
 */
#include "i18n/CsvCell.h"

namespace corvex {

bool CsvCell::LooksLikeFormula(const QString& text) {
    if (text.isEmpty()) return false;
    switch (text.front().unicode()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

QString CsvCell::Of(const QString& text, QChar separator) {
    const bool formula = LooksLikeFormula(text);
    const QString v = formula ? QLatin1Char('\'') + text : text;
    // A prefixed formula is always quoted as well, so "=A1" becomes "'=A1" inside quotes. Other
    // text is quoted only when it holds the separator, a quote, LF or CR, so a;b comes out as
    // "a;b".
    if (!formula && !v.contains(separator) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')) &&
        !v.contains(QLatin1Char('\r')))
        return v;
    return QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString CsvCell::Row(const QStringList& cells) {
    QString row;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) row += kSeparator;
        row += Of(cells[i]);
    }
    return row + QStringLiteral("\r\n");
}

QByteArray CsvCell::FileBytes(const QString& text) { return "\xEF\xBB\xBF" + text.toUtf8(); }

}  // namespace corvex
