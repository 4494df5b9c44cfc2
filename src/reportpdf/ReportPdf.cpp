#include "reportpdf/ReportPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include "report/ServiceReport.h"

namespace corvex {
namespace {

// Families with the Cyrillic and Lithuanian letters: DejaVu Sans on Linux, Segoe UI or Arial on
// Windows; the first one the system has is drawn and embedded.
const QStringList kFamilies{QStringLiteral("DejaVu Sans"), QStringLiteral("Segoe UI"), QStringLiteral("Arial")};
constexpr int kBodyPoints = 9;
constexpr int kFooterPoints = 8;

// Without ligatures: "fi" stays two letters, so that a search or pdftotext finds "file".
QFont Font(int points) {
    QFont f;
    f.setFamilies(kFamilies);
    f.setPointSize(points);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QString E(const QString& s) { return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")); }

QString SectionHead(const QString& title, const ReportSection& s, const ServiceReport& r) {
    QString html = QStringLiteral("<h2>%1</h2>").arg(E(title));
    switch (s.state) {
        case ReportSection::State::Read:
            html += QStringLiteral("<p class='when'>%1</p>").arg(E(r.Tx(1748, {r.TimeText(s.readAt)})));
            break;
        case ReportSection::State::Failed:
        case ReportSection::State::Stopped:
            html += QStringLiteral("<p class='bad'>%1</p>").arg(E(r.Tx(1749, {s.note})));
            break;
        case ReportSection::State::NotOnUnit:
            html += QStringLiteral("<p>%1</p>").arg(E(s.note));
            break;
    }
    return html;
}

QString Rows(const QList<ReportRow>& rows) {
    QString html = QStringLiteral("<table class='rows' cellspacing='0' cellpadding='2' width='100%'>");
    for (const ReportRow& row : rows)
        html += QStringLiteral("<tr><td width='45%'>%1</td><td><b>%2</b></td></tr>").arg(E(row.label), E(row.value));
    return html + QStringLiteral("</table>");
}

// `columns` picks and orders the columns (all when empty); the first `unbroken` of them never wrap
// (a phone number is not split over two lines).
QString Table(const ReportTable& t, QList<int> columns = {}, int unbroken = 0) {
    if (columns.isEmpty())
        for (int c = 0; c < t.header.size(); ++c) columns.append(c);
    // The header row repeats on every page the table spans.
    QString html = QStringLiteral("<table class='grid' border='1' cellspacing='0' cellpadding='2' width='100%'><thead><tr>");
    for (int c : columns) html += QStringLiteral("<th>%1</th>").arg(E(t.header.value(c)));
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList& row : t.rows) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < columns.size(); ++i)
            html += (i < unbroken ? QStringLiteral("<td style='white-space: nowrap'>%1</td>") : QStringLiteral("<td>%1</td>"))
                        .arg(E(row.value(columns[i])));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</tbody></table>");
}

// Slots 1-5 with every action; the other slots hold only a number and the incoming-call action,
// so they go in a narrow table of their own that fits many more to a page.
QString PhoneTables(const ReportTable& t) {
    ReportTable basic{t.header, {}}, others{t.header, {}};
    for (const QStringList& row : t.rows) (row.value(0).toInt() <= 5 ? basic : others).rows.append(row);
    QString html;
    if (!basic.rows.isEmpty()) html += Table(basic, {}, 2) + QStringLiteral("<p></p>");
    if (!others.rows.isEmpty()) html += Table(others, {0, 1, 2}, 2);
    return html;
}

}  // namespace

QString ReportPdf::Html(const ServiceReport& r) {
    QString html = QStringLiteral(
        "<html><head><style>"
        "h1 { font-size: 16pt; margin-bottom: 2px; } h2 { font-size: 12pt; margin-top: 12px; margin-bottom: 2px; }"
        "h3 { font-size: 10pt; margin-top: 6px; margin-bottom: 2px; }"
        "p.when { color: #555555; font-size: 8pt; margin-top: 0px; } p.bad { color: #b00000; font-weight: bold; }"
        "th { background-color: #e0e0e0; text-align: left; } td.sign { border-top: 1px solid black; }"
        "table.grid { font-size: 8pt; }"
        "</style></head><body>");
    if (!r.company.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(E(r.company));
    html += QStringLiteral("<h1>%1</h1>").arg(E(r.Tx(1700)));
    html += Rows({{r.Tx(1704), r.site},
                  {r.Tx(1703), r.technician},
                  {r.Tx(1702), r.TimeText(r.madeAt)},
                  {r.Tx(1701), r.toolVersion}});

    html += SectionHead(r.Tx(1706), r.unit, r) + Rows(r.unitRows);

    // The periodic test call and EN 81-28 first: an inspector looks for them before anything.
    html += SectionHead(r.Tx(1732), r.settings, r);
    for (const ReportBlock& b : r.settingsBlocks) {
        if (!b.prominent) continue;
        html += QStringLiteral("<table border='1' cellspacing='0' cellpadding='4' width='100%' bgcolor='#fff6d5'><tr><td>"
                               "<h3>%1</h3>%2</td></tr></table><p></p>")
                    .arg(E(b.title), Rows(b.rows));
    }

    html += SectionHead(r.Tx(1713), r.status, r) + Rows(r.statusRows);
    html += SectionHead(r.Tx(1724), r.clock, r) + Rows(r.clockRows);

    if (r.settings.Read()) {
        html += QStringLiteral("<h2>%1</h2>").arg(E(r.Tx(1732)));
        for (const ReportBlock& b : r.settingsBlocks)
            if (!b.prominent) html += QStringLiteral("<h3>%1</h3>").arg(E(b.title)) + Rows(b.rows);
    }

    html += SectionHead(r.Tx(1733), r.numbers, r);
    if (r.numbers.Read())
        html += r.numberTable.rows.isEmpty() ? QStringLiteral("<p>%1</p>").arg(E(r.Tx(1755))) : PhoneTables(r.numberTable);

    html += SectionHead(r.Tx(1734), r.events, r);
    if (r.events.Read()) {
        html += QStringLiteral("<p>%1</p>").arg(E(r.eventSelection));
        html += r.eventTable.rows.isEmpty() ? QStringLiteral("<p>%1</p>").arg(E(r.Tx(1755))) : Table(r.eventTable, {}, 1);
        if (!r.eventCounts.rows.isEmpty()) html += QStringLiteral("<h3>%1</h3>").arg(E(r.Tx(1737))) + Table(r.eventCounts);
    }

    html += QStringLiteral("<h2>%1</h2>").arg(E(r.Tx(1738)));
    if (!r.compareError.isEmpty()) {
        html += QStringLiteral("<p class='bad'>%1</p>").arg(E(r.compareError));
    } else if (!r.compared) {
        html += QStringLiteral("<p>%1</p>").arg(E(r.Tx(1739)));
    } else if (r.changes.isEmpty()) {
        html += QStringLiteral("<p>%1</p>").arg(E(r.Tx(1740, {QFileInfo(r.compareFile).fileName()})));
    } else {
        html += QStringLiteral("<p>%1</p>").arg(E(r.Tx(1774, {QFileInfo(r.compareFile).fileName()})));
        ReportTable t{{r.Tx(1741), r.Tx(1742), r.Tx(1743)}, {}};
        for (const ReportChange& c : r.changes) t.rows.append({c.what, c.before, c.now});
        html += Table(t);
    }

    html += QStringLiteral("<h2>%1</h2><p>%2</p>").arg(E(r.Tx(1744)), r.notes.isEmpty() ? QStringLiteral("&nbsp;") : E(r.notes));
    html += QStringLiteral(
                "<p>&nbsp;</p><p>&nbsp;</p><table width='100%' cellspacing='0' cellpadding='4'><tr>"
                "<td width='45%' class='sign'>%1<br/>%2</td><td width='10%'></td><td width='45%' class='sign'>%3</td>"
                "</tr></table>")
                .arg(E(r.Tx(1745)), E(r.technician), E(r.Tx(1746)));
    return html + QStringLiteral("</body></html>");
}

bool ReportPdf::Write(const ServiceReport& r, const QString& path, QString* error, int* pages) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 12),
                                         QPageLayout::Millimeter));
        writer.setTitle(r.Tx(1700) + (r.serial.isEmpty() ? QString() : QStringLiteral(" ") + r.serial));
        writer.setCreator(QStringLiteral("Corvex Service Tool %1").arg(r.toolVersion));

        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setDefaultFont(Font(kBodyPoints));
        doc.setHtml(Html(r));
        const QFont footerFont = Font(kFooterPoints);
        const int footer = QFontMetrics(footerFont, &writer).height() * 2;
        const QSizeF page(writer.width(), writer.height() - footer);
        doc.setPageSize(page);
        const int count = doc.pageCount();

        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = QStringLiteral("%1: the PDF could not be started").arg(path);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (i > 0) writer.newPage();
            painter.save();
            painter.translate(0, -i * page.height());
            doc.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
            painter.restore();
            painter.setFont(footerFont);
            painter.setPen(Qt::darkGray);
            const QRectF band(0, writer.height() - footer / 2.0, writer.width(), footer / 2.0);
            painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                             r.Tx(1700) + (r.serial.isEmpty() ? QString() : QStringLiteral(" - ") + r.serial));
            painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
                             r.Tx(1747, {QString::number(i + 1), QString::number(count)}));
        }
        painter.end();
        if (pages) *pages = count;
    }
    if (!file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace corvex
