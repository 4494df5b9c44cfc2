#include "reportpdf/ReportPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>

#include <algorithm>
#include <vector>

#include "checks/Checks.h"
#include "events/EventsMT.h"
#include "files/SafeFile.h"
#include "report/ServiceReport.h"

namespace corvex {
namespace {

// Families with the Cyrillic and Lithuanian letters: DejaVu Sans on Linux, Segoe UI or Arial on
// Windows; the first one the system has is drawn and embedded.
const QStringList kFamilies{QStringLiteral("DejaVu Sans"), QStringLiteral("Segoe UI"), QStringLiteral("Arial")};
constexpr qreal kBodyPoints = 9;
constexpr qreal kGridPoints = 7.5;
constexpr qreal kEventPoints = 6.5;
constexpr qreal kFooterPoints = 7;
// The width the text of an A4 page has between its margins (180 mm), in points.
constexpr qreal kTextWidthPoints = 180 / 25.4 * 72;
// What a grid cell adds to its text: padding on both sides and the border.
constexpr qreal kCellExtraPoints = 8;

// Without ligatures: "fi" stays two letters, so that a search or pdftotext finds "file".
QFont Font(qreal points, bool bold = false, bool condensed = false) {
    QFont f;
    f.setFamilies(kFamilies);
    f.setPointSizeF(points);
    f.setBold(bold);
    if (condensed) f.setStretch(QFont::Condensed);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Text widths in points, whatever the screen.
QFontMetricsF PointMetrics(const QFont& font) {
    static const QImage points72 = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835);  // 72 dots an inch
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return QFontMetricsF(font, &points72);
}

// Characters the report's font has no glyph for: printed as "?" and named on page 1, so that
// nothing vanishes unseen.
class Glyphs {
public:
    Glyphs() : metrics_(Font(kBodyPoints)) {}

    QString Printable(const QString& text) {
        QString out;
        bool changed = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            qsizetype units = 1;
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                units = 2;
            }
            if (c < 0x80 || Has(c)) {
                if (changed) out.append(text.mid(i, units));
            } else {
                if (!changed) out = text.left(i);
                out.append(QLatin1Char('?'));
                changed = true;
            }
            i += units - 1;
        }
        return changed ? out : text;
    }
    bool Any() const { return !missing_.isEmpty(); }
    QString Names() const {
        QList<char32_t> codes(missing_.begin(), missing_.end());
        std::sort(codes.begin(), codes.end());
        QStringList names;
        for (char32_t c : codes)
            names.append(QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        return names.join(QStringLiteral(", "));
    }

private:
    bool Has(char32_t c) {
        const auto it = known_.constFind(c);
        if (it != known_.constEnd()) return it.value();
        // Line breaks and the like are layout, not glyphs.
        const bool has = QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control || metrics_.inFontUcs4(c);
        known_.insert(c, has);
        if (!has) missing_.insert(c);
        return has;
    }

    QFontMetricsF metrics_;
    QHash<char32_t, bool> known_;
    QSet<char32_t> missing_;
};

QString E(const QString& s) { return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")); }

QString SectionHead(const QString& title, const ReportSection& s, const ServiceReport& r) {
    QString html = QStringLiteral("<h2>%1</h2>").arg(E(title));
    switch (s.state) {
        case ReportSection::State::Read:
            html += QStringLiteral("<p class='when'>%1</p>").arg(E(r.Tx(1748, {r.TimeText(s.readAt, false)})));
            break;
        case ReportSection::State::Partial:
            html += QStringLiteral("<p class='bad'>%1</p>").arg(E(r.Tx(1868, {s.note})));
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
    QString html = QStringLiteral("<table class='rows' cellspacing='0' cellpadding='1' width='100%'>");
    for (const ReportRow& row : rows)
        html += QStringLiteral("<tr><td width='45%'>%1</td><td><b>%2</b></td></tr>").arg(E(row.label), E(row.value));
    return html + QStringLiteral("</table>");
}

// Column widths in percent such that no word is broken inside a cell: each column gets at least
// its longest word (its whole text where it must not wrap), the rest of the width by how long
// its texts are. *least gets the width in points the columns need at the least.
QList<qreal> ColumnPercents(const QStringList& header, const QList<QStringList>& rows, const QList<int>& columns,
                            int unbroken, qreal widthPoints, qreal* leastPoints = nullptr) {
    const QFontMetricsF body = PointMetrics(Font(kGridPoints));
    const QFontMetricsF head = PointMetrics(Font(kGridPoints, true));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<qreal> least, natural;
    for (int i = 0; i < columns.size(); ++i) {
        qreal word = 0, whole = 0;
        const auto measure = [&](const QFontMetricsF& fm, const QString& text) {
            const qreal w = fm.horizontalAdvance(text);
            whole = std::max(whole, w);
            if (i < unbroken) {
                word = std::max(word, w);
                return;
            }
            for (const QString& part : text.split(blanks, Qt::SkipEmptyParts))
                word = std::max(word, fm.horizontalAdvance(part));
        };
        measure(head, header.value(columns[i]));
        for (const QStringList& row : rows) measure(body, row.value(columns[i]));
        least.append(word + kCellExtraPoints);
        natural.append(whole + kCellExtraPoints);
    }
    qreal sumLeast = 0, spare = 0;
    for (int i = 0; i < least.size(); ++i) {
        sumLeast += least[i];
        spare += natural[i] - least[i];
    }
    if (leastPoints) *leastPoints = sumLeast;
    QList<qreal> widths = least;
    const qreal extra = widthPoints - sumLeast;
    if (extra > 0) {
        for (int i = 0; i < widths.size(); ++i)
            widths[i] += spare > 0 ? extra * std::min<qreal>(1, (natural[i] - least[i]) / spare) : extra / widths.size();
    }
    qreal sum = 0;
    for (qreal w : widths) sum += w;
    QList<qreal> percents;
    for (qreal w : widths) percents.append(w / sum * 100);
    return percents;
}

// A grid with its header repeated on every page it spans. `groups` rows stand side by side on
// one line, for long tables of few columns. `columns` picks and orders the columns (all when empty); the first `unbroken` of them
// never wrap (a phone number is not split over two lines).
QString Table(const ReportTable& t, QList<int> columns = {}, int unbroken = 0, int groups = 1) {
    if (columns.isEmpty())
        for (int c = 0; c < t.header.size(); ++c) columns.append(c);
    // As many side by side as fit without breaking a word, with room to spare for the layout's
    // own borders.
    QList<qreal> percents;
    for (;; --groups) {
        qreal least = 0;
        percents = ColumnPercents(t.header, t.rows, columns, unbroken, kTextWidthPoints / groups, &least);
        if (groups == 1 || least * groups <= kTextWidthPoints * 0.85) break;
    }
    QString html = QStringLiteral("<table class='grid' border='1' cellspacing='0' cellpadding='2' width='100%'><thead><tr>");
    for (int g = 0; g < groups; ++g)
        for (int i = 0; i < columns.size(); ++i)
            html += QStringLiteral("<th width='%1%'>%2</th>")
                        .arg(percents[i] / groups, 0, 'f', 2)
                        .arg(E(t.header.value(columns[i])));
    html += QStringLiteral("</tr></thead><tbody>");
    // Row by row, left to right: the order reads the same on every page the table spans.
    const qsizetype lines = (t.rows.size() + groups - 1) / groups;
    for (qsizetype line = 0; line < lines; ++line) {
        html += QStringLiteral("<tr>");
        for (int g = 0; g < groups; ++g) {
            const qsizetype index = line * groups + g;
            const QStringList row = index < t.rows.size() ? t.rows[index] : QStringList();
            for (int i = 0; i < columns.size(); ++i)
                html += (i < unbroken ? QStringLiteral("<td style='white-space: nowrap'>%1</td>")
                                      : QStringLiteral("<td>%1</td>"))
                            .arg(E(row.value(columns[i])));
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</tbody></table>");
}

// Slots 1-5 with every action; the other slots hold only a number and the incoming-call action,
// so they stand three to a line in a narrow table of their own.
QString PhoneTables(const ReportTable& t) {
    ReportTable basic{t.header, {}}, others{t.header, {}};
    for (const QStringList& row : t.rows) (row.value(0).toInt() <= 5 ? basic : others).rows.append(row);
    QString html;
    if (!basic.rows.isEmpty()) html += Table(basic, {}, 2) + QStringLiteral("<p></p>");
    if (!others.rows.isEmpty()) html += Table(others, {0, 1, 2}, 2, others.rows.size() > 10 ? 3 : 1);
    return html;
}

QString ChangesSection(const ServiceReport& r) {
    QString html = QStringLiteral("<h2 style='page-break-before: always'>%1</h2>").arg(E(r.Tx(1738)));
    const QString file = QFileInfo(r.compareFile).fileName();
    if (!r.compareFile.isEmpty() && (!r.compareSerial.isEmpty() || !r.compareSavedAt.isEmpty()))
        html += QStringLiteral("<p>%1</p>")
                    .arg(E(r.Tx(1858, {file, ServiceReport::Shown(r.compareSerial), ServiceReport::Shown(r.compareSavedAt)})));
    if (!r.compareError.isEmpty()) return html + QStringLiteral("<p class='bad'>%1</p>").arg(E(r.compareError));
    if (!r.compared) return html + QStringLiteral("<p>%1</p>").arg(E(r.Tx(1739)));
    if (!r.compareNote.isEmpty()) html += QStringLiteral("<p class='bad'>%1</p>").arg(E(r.compareNote));
    if (r.changes.isEmpty()) return html + QStringLiteral("<p>%1</p>").arg(E(r.Tx(1740, {file})));
    html += QStringLiteral("<p>%1</p>").arg(E(r.Tx(1774, {file})));
    bool anyMarked = false;
    ReportTable t{{r.Tx(1741), r.Tx(1742), r.Tx(1743)}, {}};
    for (const ReportChange& c : r.changes) {
        anyMarked = anyMarked || c.marked;
        t.rows.append({(c.marked ? QStringLiteral("(!) ") : QString()) + c.group + QStringLiteral(": ") + c.label,
                       c.before, c.now});
    }
    if (anyMarked) html += QStringLiteral("<p>%1</p>").arg(E(r.Tx(1866)));
    return html + Table(t);
}

// The event list, drawn page by page in two columns with the header on top of each.
class EventPages {
public:
    EventPages(const ServiceReport& r, QPdfWriter& writer, qreal pageHeight, Glyphs& glyphs)
        : r_(r), font_(Font(kEventPoints, false, true)), bold_(Font(kEventPoints, true, true)), title_(Font(12, true)),
          fm_(font_, &writer), boldFm_(bold_, &writer), titleFm_(title_, &writer), glyphs_(glyphs) {
        width_ = writer.width();
        height_ = pageHeight;
        // Little room around a row's text: a hundred thousand events stay a few hundred pages.
        gutter_ = fm_.height() * 1.5;
        pad_ = fm_.height() * 0.25;
        vpad_ = fm_.height() * 0.08;
        const qreal column = (width_ - gutter_) / 2;
        const QStringList header = r.eventHeader;
        const auto fit = [this](const QString& sample, const QString& caption) {
            return std::max(fm_.horizontalAdvance(sample), boldFm_.horizontalAdvance(caption)) + 2 * pad_;
        };
        widths_ = {fit(r.TimeText(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58))), header.value(0)),
                   0, fit(QStringLiteral("0000"), header.value(2))};
        if (header.size() > 3) {
            qreal phone = fm_.horizontalAdvance(QStringLiteral("+000000000000"));
            for (const ReportEvent& e : r.eventList) phone = std::max(phone, fm_.horizontalAdvance(e.phone));
            widths_.append(std::min(phone + 2 * pad_, column / 3));
        }
        qreal rest = column;
        for (qreal w : widths_) rest -= w;
        widths_[1] = rest;
        headerHeight_ = 0;
        for (int c = 0; c < header.size(); ++c) headerHeight_ = std::max(headerHeight_, CellHeight(boldFm_, header[c], c));
        heights_.reserve(r.eventList.size());
        for (const ReportEvent& e : r.eventList) heights_.push_back(RowHeight(e));
        Paginate();
    }

    int Pages() const { return int(pages_.size()); }

    void Draw(QPainter& p, int page) {
        const Page& pg = pages_[page];
        qreal top = 0;
        if (page == 0) {
            p.setFont(title_);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, width_, titleFm_.height()), Qt::AlignLeft, glyphs_.Printable(r_.Tx(1734)));
            p.setFont(font_);
            p.drawText(QRectF(0, titleFm_.height(), width_, fm_.height() * 2), Qt::AlignLeft | Qt::TextWordWrap,
                       glyphs_.Printable(r_.eventSelection));
            top = IntroHeight();
        }
        const qreal column = (width_ - gutter_) / 2;
        for (int half = 0; half < 2; ++half) {
            const int from = half == 0 ? pg.from : pg.middle;
            const int to = half == 0 ? pg.middle : pg.to;
            if (from >= to) continue;
            const qreal left = half * (column + gutter_);
            qreal y = top;
            DrawRow(p, left, y, headerHeight_, r_.eventHeader, true);
            y += headerHeight_;
            for (int i = from; i < to; ++i) {
                const ReportEvent& e = r_.eventList[i];
                QStringList cells{e.dated ? r_.TimeText(EventsMT::ToDateTime(e.seconds)) : QStringLiteral("?"), e.text,
                                  QString::number(e.code)};
                if (widths_.size() > 3) cells.append(e.phone);
                DrawRow(p, left, y, heights_[i], cells, false);
                y += heights_[i];
            }
        }
    }

private:
    struct Page {
        int from, middle, to;
    };

    qreal IntroHeight() const { return titleFm_.height() + fm_.height() * 2.5; }

    qreal CellHeight(const QFontMetricsF& fm, const QString& text, int column) const {
        const qreal inner = widths_[column] - 2 * pad_;
        if (fm.horizontalAdvance(text) <= inner) return fm.height() + 2 * vpad_;
        return fm.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, text).height() + 2 * vpad_;
    }

    qreal RowHeight(const ReportEvent& e) const {
        qreal h = CellHeight(fm_, e.text, 1);
        if (widths_.size() > 3) h = std::max(h, CellHeight(fm_, e.phone, 3));
        return h;
    }

    void Paginate() {
        int i = 0;
        const int n = int(heights_.size());
        bool first = true;
        while (i < n) {
            Page pg{i, i, i};
            const qreal room = height_ - (first ? IntroHeight() : 0) - headerHeight_;
            for (int half = 0; half < 2; ++half) {
                qreal used = 0;
                // At least one row a column, however tall, so that the list always moves on.
                while (i < n && (used == 0 || used + heights_[i] <= room)) used += heights_[i++];
                (half == 0 ? pg.middle : pg.to) = i;
            }
            pages_.push_back(pg);
            first = false;
        }
    }

    void DrawRow(QPainter& p, qreal left, qreal y, qreal h, const QStringList& cells, bool header) {
        p.setFont(header ? bold_ : font_);
        qreal x = left;
        for (int c = 0; c < widths_.size(); ++c) {
            const QRectF cell(x, y, widths_[c], h);
            if (header) p.fillRect(cell, QColor(0xe0, 0xe0, 0xe0));
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawRect(cell);
            p.setPen(Qt::black);
            p.drawText(cell.adjusted(pad_, vpad_, -pad_, -vpad_), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       glyphs_.Printable(cells.value(c)));
            x += widths_[c];
        }
    }

    const ServiceReport& r_;
    QFont font_, bold_, title_;
    QFontMetricsF fm_, boldFm_, titleFm_;
    Glyphs& glyphs_;
    qreal width_ = 0, height_ = 0, gutter_ = 0, pad_ = 0, vpad_ = 0, headerHeight_ = 0;
    QList<qreal> widths_;
    std::vector<qreal> heights_;
    std::vector<Page> pages_;
};

}  // namespace

QString ReportPdf::Html(const ServiceReport& r, const QString& missingNote) {
    QString html = QStringLiteral(
        "<html><head><style>"
        "h1 { font-size: 16pt; margin-bottom: 2px; } h2 { font-size: 12pt; margin-top: 10px; margin-bottom: 1px; }"
        "h3 { font-size: 10pt; margin-top: 8px; margin-bottom: 2px; }"
        "p.when { color: #555555; font-size: 8pt; margin-top: 0px; } p.bad { color: #b00000; font-weight: bold; }"
        "th { background-color: #e0e0e0; text-align: left; } td.sign { border-top: 1px solid black; }"
        "table.grid { font-size: 7.5pt; margin-top: 4px; margin-bottom: 10px; } table.rows { margin-bottom: 6px; }"
        "</style></head><body>");
    if (!r.company.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(E(r.company));
    html += QStringLiteral("<h1>%1</h1>").arg(E(r.Tx(1700)));
    html += Rows({{r.Tx(1704), ServiceReport::Shown(r.site)},
                  {r.Tx(1703), ServiceReport::Shown(r.technician)},
                  {r.Tx(1702), r.TimeText(r.madeAt, false)},
                  {r.Tx(1701), r.toolVersion}});
    // Page 1 says at once when the report does not hold the whole unit.
    const QStringList incomplete = r.FailedSectionTitles();
    if (!incomplete.isEmpty())
        html += QStringLiteral("<p class='bad'>%1</p>").arg(E(r.Tx(1855, {incomplete.join(QStringLiteral(", "))})));
    if (!missingNote.isEmpty()) html += QStringLiteral("<p class='bad'>%1</p>").arg(E(missingNote));

    // The checks an inspector reads first, each result in words.
    if (!r.checks.isEmpty()) {
        html += QStringLiteral("<h2>%1</h2><table class='grid' border='1' cellspacing='0' cellpadding='2' width='100%'>"
                               "<thead><tr><th width='30%'>%2</th><th width='16%'>%3</th><th>%4</th></tr></thead><tbody>")
                    .arg(E(r.Tx(2000)), E(r.Tx(2060)), E(r.Tx(2061)), E(r.Tx(2062)));
        for (const CheckResult& c : r.checks) {
            const QString outcome = E(Checks::OutcomeText(c.outcome, r.language));
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                        .arg(E(Checks::Title(c.id, r.language)),
                             c.outcome == CheckResult::Outcome::Fail
                                 ? QStringLiteral("<b><span style='color:#b00000'>%1</span></b>").arg(outcome)
                                 : QStringLiteral("<b>%1</b>").arg(outcome),
                             E(c.text));
        }
        html += QStringLiteral("</tbody></table>");
    }

    html += SectionHead(r.Tx(1706), r.unit, r) + Rows(r.unitRows);

    // The periodic test call and EN 81-28 first: an inspector looks for them before anything.
    if (r.settings.HasValues()) {
        for (const ReportBlock& b : r.settingsBlocks) {
            if (!b.prominent) continue;
            html += QStringLiteral("<p></p><table border='1' cellspacing='0' cellpadding='4' width='100%' bgcolor='#fff6d5'>"
                                   "<tr><td><h3>%1</h3>%2</td></tr></table>")
                        .arg(E(b.title), b.note.isEmpty() ? Rows(b.rows) : QStringLiteral("<p>%1</p>").arg(E(b.note)));
        }
    } else {
        html += SectionHead(r.Tx(1731), r.settings, r);
    }

    html += SectionHead(r.Tx(1713), r.status, r) + Rows(r.statusRows);
    html += SectionHead(r.Tx(1724), r.clock, r) + Rows(r.clockRows);

    // What changed comes before the long tables, on a page of its own with its heading.
    html += ChangesSection(r);

    html += SectionHead(r.Tx(1732), r.settings, r);
    if (r.settings.HasValues())
        for (const ReportBlock& b : r.settingsBlocks)
            if (!b.prominent) html += QStringLiteral("<h3>%1</h3>").arg(E(b.title)) + Rows(b.rows);

    html += SectionHead(r.Tx(1733), r.numbers, r);
    if (r.numbers.HasValues())
        html += r.numberTable.rows.isEmpty() ? QStringLiteral("<p>%1</p>").arg(E(r.Tx(1755))) : PhoneTables(r.numberTable);

    html += SectionHead(r.Tx(1734), r.events, r);
    if (r.events.HasValues()) {
        html += QStringLiteral("<p>%1</p>").arg(E(r.eventSelection));
        if (r.eventList.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(E(r.Tx(1755)));
        if (!r.eventCounts.rows.isEmpty())
            html += QStringLiteral("<h3>%1</h3>").arg(E(r.Tx(1737))) + Table(r.eventCounts);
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
    SafeFile file(path);
    if (!file.Open()) {
        if (error) *error = file.Error();
        return false;
    }
    // The PDF is made in memory (a few megabytes for a hundred thousand events) and written in
    // one checked write: a device that refuses a write in the middle of the PDF writer's own
    // output is then never taken for success.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 12),
                                         QPageLayout::Millimeter));
        writer.setTitle(r.Tx(1700) + (r.serial.isEmpty() ? QString() : QStringLiteral(" ") + r.serial));
        writer.setCreator(QStringLiteral("Corvex Service Tool %1").arg(r.toolVersion));

        const QFont footerFont = Font(kFooterPoints);
        const qreal footer = QFontMetricsF(footerFont, &writer).height() * 2;
        const QSizeF page(writer.width(), writer.height() - footer);

        // Characters the font lacks, in the report proper and in the event list.
        Glyphs glyphs;
        QString html = glyphs.Printable(Html(r));
        for (const ReportEvent& e : r.eventList) {
            glyphs.Printable(e.text);
            glyphs.Printable(e.phone);
        }
        if (glyphs.Any()) html = glyphs.Printable(Html(r, r.Tx(1862, {glyphs.Names()})));

        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setDefaultFont(Font(kBodyPoints));
        doc.setHtml(html);
        doc.setPageSize(page);
        const int docPages = doc.pageCount();
        EventPages events(r, writer, page.height(), glyphs);
        const int eventPages = r.events.HasValues() && !r.eventList.isEmpty() ? events.Pages() : 0;
        const int count = docPages + eventPages;

        const QString footerText = glyphs.Printable(
            QStringList{r.Tx(1700), ServiceReport::Shown(r.serial), ServiceReport::Shown(r.site), r.TimeText(r.madeAt, false)}
                .join(QStringLiteral(" \u00b7 ")));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = QStringLiteral("%1: the PDF could not be started").arg(path);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (i > 0) writer.newPage();
            painter.save();
            if (i < docPages) {
                painter.translate(0, -i * page.height());
                doc.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
            } else {
                events.Draw(painter, i - docPages);
            }
            painter.restore();
            painter.setFont(footerFont);
            painter.setPen(Qt::darkGray);
            const QRectF band(0, writer.height() - footer / 2.0, writer.width(), footer / 2.0);
            const QString pageText = r.Tx(1747, {QString::number(i + 1), QString::number(count)});
            const qreal pageWidth = QFontMetricsF(footerFont, &writer).horizontalAdvance(pageText + QStringLiteral("    "));
            painter.drawText(band.adjusted(0, 0, -pageWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(footerFont, &writer).elidedText(footerText, Qt::ElideRight, band.width() - pageWidth));
            painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, pageText);
        }
        painter.end();
        if (pages) *pages = count;
    }
    if (!file.Write(pdf.data()) || !file.Commit()) {
        if (error) *error = file.Error();
        return false;
    }
    return true;
}

}  // namespace corvex
