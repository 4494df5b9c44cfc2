#include "app/CurveWidget.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvex {

namespace {

// Room for the value labels on the left and the minutes below.
constexpr int kLeft = 40;
constexpr int kRight = 8;
constexpr int kTop = 18;  // the legend stands above the plot
constexpr int kBottom = 18;

QString Caption(const QString& pattern, int number) {
    QString text = pattern;
    return text.replace(QLatin1String("%s"), QString::number(number));
}

}  // namespace

CurveWidget::CurveWidget(const VisitRecord& record, QString unit, QWidget* parent)
    : QWidget(parent), record_(record), unit_(std::move(unit)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    repaint_.setSingleShot(true);
    repaint_.setInterval(kRepaintMs);
    connect(&repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&record_, &VisitRecord::changed, this, &CurveWidget::ScheduleRepaint);
}

void CurveWidget::SetSeries(QList<Series> series) {
    series_ = std::move(series);
    update();
}

void CurveWidget::SetFixedRange(double low, double high) { fixed_ = std::make_pair(low, high); }

void CurveWidget::ScheduleRepaint() {
    // A hidden view costs nothing; a shown one paints at most every kRepaintMs.
    if (isVisible() && !repaint_.isActive()) repaint_.start();
}

CurveWidget::Axis CurveWidget::NiceAxis(double low, double high) { return CurveAxis::Nice(low, high); }

QRectF CurveWidget::PlotRect() const { return PlotRectFor(ValueAxis()); }

QRectF CurveWidget::PlotRectFor(const Axis& axis) const {
    // Room on the left for the widest label of the value axis ("12.5 V").
    int left = kLeft;
    for (double v = axis.low; v <= axis.high + axis.step / 1000; v += axis.step)
        left = std::max(left, fontMetrics().horizontalAdvance(AxisLabel(v, axis)) + 6);
    return QRectF(left, kTop, std::max(1, width() - left - kRight), std::max(1, height() - kTop - kBottom));
}

qint64 CurveWidget::RightMs() const {
    if (nowMs_) return *nowMs_;
    const auto& samples = record_.Samples();
    return samples.empty() ? spanMs_ : samples.back().ms;
}

qint64 CurveWidget::SpanMs() const {
    const auto& samples = record_.Samples();
    if (samples.empty()) return spanMs_;
    const qint64 minutes = std::max<qint64>(1, (RightMs() - samples.front().ms + 59999) / 60000);
    return std::min(spanMs_, minutes * 60000);
}

CurveWidget::Axis CurveWidget::ValueAxis() const {
    if (fixed_) return {fixed_->first, fixed_->second, (fixed_->second - fixed_->first) / 4};
    double low = 0, high = 0;
    bool any = false;
    const qint64 left = LeftMs();
    for (const VisitRecord::Sample& s : record_.Samples()) {
        if (s.ms < left) continue;
        for (const Series& series : series_) {
            const float v = s.At(series.quantity);
            if (std::isnan(v)) continue;
            low = any ? std::min(low, double(v)) : v;
            high = any ? std::max(high, double(v)) : v;
            any = true;
        }
    }
    return any ? NiceAxis(low, high) : Axis{0, 15, 5};
}

CurveWidget::Geometry CurveWidget::Measure() const {
    Geometry g;
    g.axis = ValueAxis();
    g.plot = PlotRectFor(g.axis);
    g.right = RightMs();
    g.span = SpanMs();
    g.left = g.right - g.span;
    return g;
}

double CurveWidget::Geometry::X(qint64 ms) const { return plot.left() + plot.width() * double(ms - left) / double(span); }

double CurveWidget::Geometry::Y(double value) const {
    return plot.bottom() - plot.height() * (value - axis.low) / (axis.high - axis.low);
}

double CurveWidget::XOf(qint64 ms) const { return Measure().X(ms); }

double CurveWidget::YOf(double value) const { return Measure().Y(value); }

QList<double> CurveWidget::MarkerXs() const {
    const Geometry g = Measure();
    QList<double> xs;
    for (const VisitRecord::Marker& m : record_.Markers())
        if (m.ms >= g.left && m.ms <= g.right) xs.append(g.X(m.ms));
    return xs;
}

QList<double> CurveWidget::TickXs() const {
    const Geometry g = Measure();
    QList<double> xs;
    for (const VisitRecord::Tick& t : record_.Ticks())
        if (t.ms >= g.left && t.ms <= g.right) xs.append(g.X(t.ms));
    return xs;
}

QString CurveWidget::AxisLabel(double value, const Axis& axis) const {
    return QString::number(value, 'f', axis.Decimals()) + QLatin1Char(' ') + unit_;
}

QList<CurveWidget::LegendItem> CurveWidget::Legend() const { return LegendIn(PlotRect()); }

QList<CurveWidget::LegendItem> CurveWidget::LegendIn(const QRectF& plot) const {
    // To the right above the plot; names that do not fit the plot's width all together are
    // shortened alike.
    QList<const Series*> shown;
    for (const Series& series : series_)
        if (record_.StatsOf(series.quantity).count > 0) shown.append(&series);  // not a value this unit reports
    int total = 0;
    for (const Series* series : shown) total += fontMetrics().horizontalAdvance(series->name) + kLegendStroke;
    const int share =
        shown.isEmpty() || total <= plot.width() ? 0 : std::max(8, int(plot.width()) / int(shown.size()) - kLegendStroke);
    QList<LegendItem> items;
    double x = plot.right();
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        const QString name = share ? fontMetrics().elidedText((*it)->name, Qt::ElideRight, share) : (*it)->name;
        x -= fontMetrics().horizontalAdvance(name);
        items.prepend({*it, name, x});
        x -= kLegendStroke;
    }
    return items;
}

void CurveWidget::paintEvent(QPaintEvent*) {
    ++repaints_;
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing, false);
    // Measured once: the axis and the plot follow from every sample shown.
    const Geometry g = Measure();
    const QRectF plot = g.plot;
    const Axis axis = g.axis;
    const QColor grid = palette().mid().color();
    const QColor text = palette().text().color();

    // The value axis: round numbers with the unit, grid lines across.
    p.setFont(font());
    for (double v = axis.low; v <= axis.high + axis.step / 1000; v += axis.step) {
        const double y = g.Y(v);
        p.setPen(QPen(grid, 0, Qt::DotLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(text);
        p.drawText(QRectF(0, y - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter, AxisLabel(v, axis));
    }
    // The time axis: a line a minute, labelled with the minutes before the newest sample.
    const qint64 right = g.right;
    const qint64 span = g.span;
    for (qint64 back = 0; back <= span; back += 60000) {
        const double x = g.X(right - back);
        p.setPen(QPen(grid, 0, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(text);
        const QString label = back == 0 ? QStringLiteral("0") : QStringLiteral("-%1'").arg(back / 60000);
        p.drawText(QRectF(x - 20, plot.bottom() + 2, 40, kBottom - 2), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    p.setPen(QPen(text, 0));
    p.drawRect(plot);

    // The curves; a gap where a value is missing or more than a few seconds passed between samples.
    p.setClipRect(plot.adjusted(0, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    const qint64 left = g.left;
    for (const Series& series : series_) {
        QPainterPath path;
        bool open = false;
        qint64 lastMs = 0;
        for (const VisitRecord::Sample& s : record_.Samples()) {
            if (s.ms < left - VisitRecord::kSampleMs) continue;
            const float v = s.At(series.quantity);
            if (std::isnan(v) || (open && s.ms - lastMs > 5 * VisitRecord::kSampleMs)) {
                open = false;
                if (std::isnan(v)) continue;
            }
            const QPointF pt(g.X(s.ms), g.Y(v));
            if (open)
                path.lineTo(pt);
            else
                path.moveTo(pt);
            open = true;
            lastMs = s.ms;
        }
        p.setPen(QPen(series.colour, 2, series.style));
        p.drawPath(path);
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // Markers: dashed lines with their number; I/O changes: ticks on the time axis.
    p.setPen(QPen(text, 1, Qt::DashLine));
    // A marker's caption ("position 2") where it fits before the next marker and the plot's
    // edge, its number alone where it does not.
    const QList<VisitRecord::Marker>& markers = record_.Markers();
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const VisitRecord::Marker& m = markers[i];
        if (m.ms < left || m.ms > right) continue;
        const double x = g.X(m.ms);
        const double room = (i + 1 < markers.size() ? std::min(g.X(markers[i + 1].ms), plot.right()) : plot.right()) - x - 6;
        const QString caption = Caption(markerCaption_, m.number);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.drawText(QPointF(x + 3, plot.top() + 12),
                   fontMetrics().horizontalAdvance(caption) <= room ? caption : QString::number(m.number));
    }
    p.setClipping(false);
    p.setPen(QPen(text, 2));
    for (const VisitRecord::Tick& t : record_.Ticks()) {
        if (t.ms < left || t.ms > right) continue;
        const double x = g.X(t.ms);
        p.drawLine(QPointF(x, plot.bottom() - 6), QPointF(x, plot.bottom() + 3));
    }

    // The legend above the plot: each curve's name after a stroke of its own pen.
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const LegendItem& item : LegendIn(plot)) {
        p.setPen(text);
        p.drawText(QPointF(item.x, plot.top() - 5), item.name);
        p.setPen(QPen(item.series->colour, 2, item.series->style));
        p.drawLine(QPointF(item.x - 22, plot.top() - 9), QPointF(item.x - 4, plot.top() - 9));
    }
}

}  // namespace corvex
