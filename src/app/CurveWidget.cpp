#include "app/CurveWidget.h"

#include <QPainter>
#include <QPainterPath>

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

CurveWidget::Axis CurveWidget::NiceAxis(double low, double high) {
    if (!(high > low)) {
        const double pad = std::max(std::abs(low) * 0.05, 0.5);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = f * magnitude;
        if (step >= raw) break;
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

QRectF CurveWidget::PlotRect() const {
    return QRectF(kLeft, kTop, std::max(1, width() - kLeft - kRight), std::max(1, height() - kTop - kBottom));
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

double CurveWidget::XOf(qint64 ms) const {
    const QRectF r = PlotRect();
    return r.left() + r.width() * double(ms - LeftMs()) / double(SpanMs());
}

double CurveWidget::YOf(double value) const {
    const QRectF r = PlotRect();
    const Axis a = ValueAxis();
    return r.bottom() - r.height() * (value - a.low) / (a.high - a.low);
}

QList<double> CurveWidget::MarkerXs() const {
    QList<double> xs;
    for (const VisitRecord::Marker& m : record_.Markers())
        if (m.ms >= LeftMs() && m.ms <= RightMs()) xs.append(XOf(m.ms));
    return xs;
}

QList<double> CurveWidget::TickXs() const {
    QList<double> xs;
    for (const VisitRecord::Tick& t : record_.Ticks())
        if (t.ms >= LeftMs() && t.ms <= RightMs()) xs.append(XOf(t.ms));
    return xs;
}

void CurveWidget::paintEvent(QPaintEvent*) {
    ++repaints_;
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF plot = PlotRect();
    const Axis axis = ValueAxis();
    const QColor grid = palette().mid().color();
    const QColor text = palette().text().color();

    // The value axis: round numbers with the unit, grid lines across.
    p.setFont(font());
    for (double v = axis.low; v <= axis.high + axis.step / 1000; v += axis.step) {
        const double y = YOf(v);
        p.setPen(QPen(grid, 0, Qt::DotLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(text);
        const QString label = QString::number(v, 'f', axis.step < 1 ? 1 : 0) + QLatin1Char(' ') + unit_;
        p.drawText(QRectF(0, y - 8, kLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // The time axis: a line a minute, labelled with the minutes before the newest sample.
    const qint64 right = RightMs();
    const qint64 span = SpanMs();
    for (qint64 back = 0; back <= span; back += 60000) {
        const double x = XOf(right - back);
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
    const qint64 left = LeftMs();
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
            const QPointF pt(XOf(s.ms), YOf(v));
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
    for (const VisitRecord::Marker& m : record_.Markers()) {
        if (m.ms < left || m.ms > right) continue;
        const double x = XOf(m.ms);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.drawText(QPointF(x + 3, plot.top() + 12), Caption(markerCaption_, m.number));
    }
    p.setClipping(false);
    p.setPen(QPen(text, 2));
    for (double x : TickXs()) p.drawLine(QPointF(x, plot.bottom() - 6), QPointF(x, plot.bottom() + 3));

    // The legend above the plot: each curve's name after a stroke of its own pen, to the right.
    double x = plot.right();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (auto it = series_.crbegin(); it != series_.crend(); ++it) {
        if (record_.StatsOf(it->quantity).count == 0) continue;  // a value this unit does not report
        const int w = fontMetrics().horizontalAdvance(it->name);
        x -= w;
        p.setPen(text);
        p.drawText(QPointF(x, plot.top() - 5), it->name);
        p.setPen(QPen(it->colour, 2, it->style));
        p.drawLine(QPointF(x - 22, plot.top() - 9), QPointF(x - 4, plot.top() - 9));
        x -= 32;
    }
}

}  // namespace corvex
