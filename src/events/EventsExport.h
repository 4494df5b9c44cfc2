#pragma once

#include <QJsonArray>
#include <QString>

#include <functional>

namespace corvex {

class EventsMT;

// The event table written to a file with the columns and header texts of the window and the
// descriptions of the moment: an Excel 97-2003 workbook (.xls), an Excel workbook (.xlsx) or
// text with ";" between the columns (.csv, UTF-8 with a byte-order mark). Time stamps are real
// date-time cells in the workbooks.
class EventsExport {
public:
    enum class Format { Xls, Xlsx, Csv };

    // The format a file name asks for by its extension; false for any other extension.
    static bool FormatOfPath(const QString& path, Format* format);
    // "Events_" + yyMMddhhmmss of the current local time, without extension.
    static QString DefaultBaseName();
    // Filters of the save dialog, in the order Xls, Xlsx, Csv.
    static QStringList DialogFilters();
    static Format FormatOfFilter(const QString& filter);
    static QString Extension(Format format);

    // Rows written so far; done == total at the end.
    using Progress = std::function<void(int done, int total)>;
    // False with the reason in *error; a file that could not be written whole is not left
    // behind.
    static bool Write(const EventsMT& model, const QString& path, Format format, QString* error,
                      const Progress& progress = {});
    static bool Write(const EventsMT& model, const QString& path, QString* error, const Progress& progress = {});

    // Every row as {"timestamp": "yyyy-MM-ddTHH:mm:ss", "seconds", "code", "description",
    // "phone"} (phone where the table shows it).
    static QJsonArray ToJson(const EventsMT& model);
};

}  // namespace corvex
