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
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>
#include <vector>

#include "checks/Checks.h"
#include "events/EventsMT.h"
#include "files/SafeFile.h"
#include "reportpdf/CurveStyle.h"
#include "report/ServiceReport.h"
#include "visit/CurveAxis.h"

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

// The place of a curve in the report's HTML, replaced by the drawing once the text is laid out.
QString CurvePlaceholder(int chart) { return QStringLiteral("CORVEXCURVE%1").arg(chart); }

QString Number(double v, Quantity q) { return QString::number(v, 'f', q == Quantity::Signal ? 0 : 2); }

// "During the visit": when and how long the status was recorded, the test call the unit logged
// meanwhile, min / mean / max of each quantity, the markers with the signal's mean at each
// position, and the curves (drawn as vectors in the place of their placeholders).
QString VisitSection(const ServiceReport& r) {
    const auto& v = r.visit;
    if (!v.recorded) return QStringLiteral("<h2>%1</h2><p>%2</p>").arg(E(r.Tx(2170)), E(r.Tx(2171)));
    // About a page: it starts on one of its own, so that its heading never stands alone at a
    // page's foot.
    QString html = QStringLiteral("<h2 style='page-break-before: always'>%1</h2>").arg(E(r.Tx(2170)));
    html += QStringLiteral("<p>%1").arg(E(r.Tx(2172, {r.TimeText(v.from), r.TimeText(v.to),
                                                        r.DurationText(v.from.secsTo(v.to)), QString::number(v.samples)})));
    if (!v.source.isEmpty()) html += QStringLiteral(" ") + E(r.Tx(2173, {QFileInfo(v.source).fileName()}));
    html += QStringLiteral("</p>");
    if (!v.eventsRead)
        html += QStringLiteral("<p class='bad'>%1</p>").arg(E(r.Tx(2176)));
    else if (v.testCall)
        html += QStringLiteral("<p><b>%1</b></p>").arg(E(r.Tx(2037, {r.TimeText(*v.testCall)})));
    else
        html += QStringLiteral("<p class='bad'>%1</p>").arg(E(r.Tx(2175)));

    ReportTable stats{{r.Tx(2177), r.Tx(2178), r.Tx(2179), r.Tx(2180)}, {}};
    for (const ServiceReport::VisitCurve& c : v.curves) {
        const QString unit = QLatin1Char(' ') + VisitRecord::Unit(c.quantity);
        stats.rows.append({r.Tx(2049 + int(c.quantity)), Number(c.stats.min, c.quantity) + unit,
                           Number(c.stats.Mean(), c.quantity) + unit, Number(c.stats.max, c.quantity) + unit});
    }
    if (!stats.rows.isEmpty()) html += Table(stats);
    if (!v.markers.isEmpty()) {
        ReportTable marks{{r.Tx(2181), r.Tx(2182), r.Tx(2183)}, {}};
        for (const ServiceReport::VisitMarker& m : v.markers)
            marks.rows.append({r.Tx(2045, {QString::number(m.number)}), r.TimeText(m.at),
                               m.signalMean ? QString::number(*m.signalMean, 'f', 1) + QStringLiteral(" %") : ServiceReport::Shown({})});
        html += Table(marks);
    }
    if (!v.ticks.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(E(r.Tx(2184, {QString::number(v.ticks.size())})));
    bool signal = false, volts = false;
    for (const ServiceReport::VisitCurve& c : v.curves) (c.quantity == Quantity::Signal ? signal : volts) = true;
    if (signal) html += QStringLiteral("<p>%1</p>").arg(CurvePlaceholder(0));
    if (volts) html += QStringLiteral("<p>%1</p>").arg(CurvePlaceholder(1));
    return html;
}

// The visit's curves drawn in the flow of the report's text: chart 0 the signal (0-100 %),
// chart 1 the voltages, each with its value axis, the time of day below, a legend, the markers
// as dashed lines with their number and the input or output changes as ticks on the time axis.
// Drawn with the painter of the PDF, so the curves are vectors.
class VisitCharts : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kType = QTextFormat::UserObject + 1;
    static constexpr int kChartProperty = QTextFormat::UserProperty + 1;

    VisitCharts(const ServiceReport& r, Glyphs& glyphs, QSizeF size) : r_(r), glyphs_(glyphs), size_(size) {}

    // Puts the drawings in the place of their placeholders.
    void Insert(QTextDocument& doc) {
        doc.documentLayout()->registerHandler(kType, this);
        for (int chart = 0; chart < 2; ++chart) {
            QTextCursor c = doc.find(CurvePlaceholder(chart));
            if (c.isNull()) continue;
            QTextCharFormat f;
            f.setObjectType(kType);
            f.setProperty(kChartProperty, chart);
            c.insertText(QString(QChar::ObjectReplacementCharacter), f);
        }
    }

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return size_; }

    void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& f) override {
        p->save();
        Draw(*p, rect, f.property(kChartProperty).toInt());
        p->restore();
    }

private:
    void Draw(QPainter& p, const QRectF& rect, int chart) {
        const auto& v = r_.visit;
        QList<const ServiceReport::VisitCurve*> curves;
        for (const ServiceReport::VisitCurve& c : v.curves)
            if ((c.quantity == Quantity::Signal) == (chart == 0)) curves.append(&c);
        if (curves.isEmpty()) return;
        const QFont font = Font(kGridPoints), bold = Font(kGridPoints, true);
        const QFontMetricsF fm(font, p.device());
        const qreal line = fm.height();
        const QString unit = chart == 0 ? QStringLiteral("%") : QStringLiteral("V");

        CurveAxis axis{0, 100, 25};
        if (chart != 0) {
            double low = curves.first()->stats.min, high = curves.first()->stats.max;
            for (const auto* c : curves) {
                low = std::min(low, c->stats.min);
                high = std::max(high, c->stats.max);
            }
            axis = CurveAxis::Nice(low, high);
        }
        const auto label = [&](double value) {
            return QString::number(value, 'f', axis.Decimals()) + QLatin1Char(' ') + unit;
        };
        qreal labelWidth = 0;
        for (double y = axis.low; y <= axis.high + axis.step / 1000; y += axis.step)
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(label(y)));
        const QRectF plot(rect.left() + labelWidth + line * 0.6, rect.top() + line * 1.6,
                          rect.width() - labelWidth - line * 1.2, rect.height() - line * 3.0);
        const double span = std::max<double>(1, v.from.msecsTo(v.to) / 1000.0);
        const auto X = [&](double seconds) { return plot.left() + plot.width() * seconds / span; };
        const auto Y = [&](double value) { return plot.bottom() - plot.height() * (value - axis.low) / (axis.high - axis.low); };
        const QColor grid(0xB0, 0xB0, 0xB0), ink(Qt::black);
        const qreal hair = line * 0.04;

        // Title and legend above the plot.
        p.setFont(bold);
        p.setPen(ink);
        const QString title = glyphs_.Printable(chart == 0 ? r_.Tx(2049) : r_.Tx(2185)) + QStringLiteral(" (") + unit + QLatin1Char(')');
        p.drawText(QPointF(plot.left(), rect.top() + line), title);
        p.setFont(font);
        qreal x = plot.right();
        for (auto it = curves.crbegin(); it != curves.crend(); ++it) {
            const QString name = glyphs_.Printable(r_.Tx(2049 + int((*it)->quantity)));
            x -= fm.horizontalAdvance(name);
            p.setPen(ink);
            p.drawText(QPointF(x, rect.top() + line), name);
            const CurveStyle style = CurveStyle::Of((*it)->quantity);
            p.setPen(QPen(style.colour, line * 0.12, style.style, Qt::FlatCap));
            p.drawLine(QPointF(x - line * 2.2, rect.top() + line * 0.7), QPointF(x - line * 0.4, rect.top() + line * 0.7));
            x -= line * 3.2;
        }

        // The value axis and its grid.
        for (double y = axis.low; y <= axis.high + axis.step / 1000; y += axis.step) {
            p.setPen(QPen(grid, hair, Qt::DotLine));
            p.drawLine(QPointF(plot.left(), Y(y)), QPointF(plot.right(), Y(y)));
            p.setPen(ink);
            p.drawText(QRectF(rect.left(), Y(y) - line / 2, labelWidth, line), Qt::AlignRight | Qt::AlignVCenter, label(y));
        }
        // The time of day below, at round steps of the PC's clock.
        const int step = TimeStepSeconds(span, 8);
        const QDateTime local = v.from.toLocalTime();
        const qint64 wall = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
        const QString format = step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
        for (qint64 t = (wall + step - 1) / step * step; t - wall <= span; t += step) {
            const qreal tx = X(double(t - wall) + local.time().msec() / -1000.0);
            p.setPen(QPen(grid, hair, Qt::DotLine));
            p.drawLine(QPointF(tx, plot.top()), QPointF(tx, plot.bottom()));
            p.setPen(ink);
            p.drawText(QRectF(tx - line * 3, plot.bottom() + line * 0.2, line * 6, line), Qt::AlignHCenter | Qt::AlignTop,
                       QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(format));
        }
        p.setPen(QPen(ink, hair));
        p.drawRect(plot);

        // The curves, broken where a value is missing.
        p.setClipRect(plot.adjusted(0, -line * 0.2, 0, line * 0.2));
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const auto* c : curves) {
            QPainterPath path;
            bool open = false;
            for (const QPointF& pt : c->points) {
                if (std::isnan(pt.y())) {
                    open = false;
                    continue;
                }
                const QPointF at(X(pt.x()), Y(pt.y()));
                if (open)
                    path.lineTo(at);
                else
                    path.moveTo(at);
                open = true;
            }
            // A curve of one point is a dot.
            if (c->points.size() == 1) path.addEllipse(QPointF(X(c->points[0].x()), Y(c->points[0].y())), hair * 3, hair * 3);
            const CurveStyle style = CurveStyle::Of(c->quantity);
            p.setPen(QPen(style.colour, line * 0.09, style.style, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
        }
        // Markers: dashed lines with their number at the top.
        p.setPen(QPen(ink, hair * 1.5, Qt::DashLine));
        for (const ServiceReport::VisitMarker& m : v.markers) {
            const qreal mx = X(v.from.msecsTo(m.at) / 1000.0);
            p.drawLine(QPointF(mx, plot.top()), QPointF(mx, plot.bottom()));
            p.drawText(QPointF(mx + line * 0.2, plot.top() + line), QString::number(m.number));
        }
        p.setClipping(false);
        // Input or output changes: ticks across the time axis.
        p.setPen(QPen(ink, hair * 4));
        for (qreal t : v.ticks) p.drawLine(QPointF(X(t), plot.bottom() - line * 0.4), QPointF(X(t), plot.bottom() + line * 0.15));
    }

    const ServiceReport& r_;
    Glyphs& glyphs_;
    QSizeF size_;
};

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
    html += VisitSection(r);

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
        VisitCharts charts(r, glyphs, QSizeF(page.width() * 0.96, page.width() * 0.3));
        charts.Insert(doc);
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

#include "ReportPdf.moc"
