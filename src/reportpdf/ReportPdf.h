#pragma once

#include <QString>

namespace corvex {

struct ServiceReport;

// The service report as an A4 PDF: fonts embedded, every text as text (Cyrillic and Lithuanian
// letters included), tables that span pages with their header repeated, serial, site, date and
// "page N of M" on every page. Needs a QGuiApplication (fonts).
//
// The report proper is laid out as one rich-text document; the event list, which may hold a
// hundred thousand rows, is drawn after it page by page in two columns, so that neither the time
// nor the memory grows with more than one page at once.
class ReportPdf {
public:
    // The report proper (without the event list) as HTML for QTextDocument, in the report's
    // language. `missingNote` is the line that names characters the font cannot show.
    static QString Html(const ServiceReport& report, const QString& missingNote = {});
    // Writes the PDF whole or not at all: an existing file is replaced only when the new one is
    // complete; a device is written directly, every write checked. False with the reason.
    // *pages gets the page count.
    static bool Write(const ServiceReport& report, const QString& path, QString* error, int* pages = nullptr);
};

}  // namespace corvex
