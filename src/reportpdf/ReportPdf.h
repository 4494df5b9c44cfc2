#pragma once

#include <QString>

namespace corvex {

struct ServiceReport;

// The service report as an A4 PDF: fonts embedded, every text as text (Cyrillic and Lithuanian
// letters included), tables that span pages with their header repeated, "page N of M" on every
// page. Needs a QGuiApplication (fonts).
class ReportPdf {
public:
    // The report as HTML for QTextDocument, in the report's language.
    static QString Html(const ServiceReport& report);
    // Writes the PDF whole or not at all: an existing file is replaced only when the new one is
    // complete. False with the reason. *pages gets the page count.
    static bool Write(const ServiceReport& report, const QString& path, QString* error, int* pages = nullptr);
};

}  // namespace corvex
