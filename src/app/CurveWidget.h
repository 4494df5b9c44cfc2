#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "visit/CurveAxis.h"
#include "visit/VisitRecord.h"

namespace corvex {

// Curves of the visit's record over the last minutes: one axis of values (percent or volts),
// the time axis below with the minutes, the numbered markers as dashed vertical lines, and the
// changes of the inputs and outputs as ticks on the time axis. Painted by itself (QPainter); it
// repaints at most every kRepaintMs however fast the record changes.
class CurveWidget : public QWidget {
    Q_OBJECT
public:
    // Samples come once a second: a faster repaint would show nothing new.
    static constexpr int kRepaintMs = 1000;
    static constexpr qint64 kDefaultSpanMs = 5 * 60 * 1000;

    // One curve: a quantity of the record, its name in the window's language, its pen.
    struct Series {
        Quantity quantity;
        QString name;
        QColor colour;
        Qt::PenStyle style = Qt::SolidLine;
    };

    CurveWidget(const VisitRecord& record, QString unit, QWidget* parent = nullptr);

    void SetSeries(QList<Series> series);
    void SetUnit(const QString& unit) { unit_ = unit; }
    // A fixed value range (the signal: 0-100 %); without one the range follows the values shown.
    void SetFixedRange(double low, double high);
    // The marker's caption with "%s" for its number ("position %s").
    void SetMarkerCaption(const QString& caption) { markerCaption_ = caption; }
    // The longest time shown (by default five minutes).
    void SetSpanMs(qint64 ms) { spanMs_ = ms; }
    // The newest moment shown (the right edge); by default the newest sample's.
    void SetNowMs(std::optional<qint64> ms) { nowMs_ = ms; }

    // The axis as drawn: a range of round numbers holding [low, high] and its step.
    using Axis = CurveAxis;
    static Axis NiceAxis(double low, double high);

    // What the next paint draws, for the tests: the plot's rectangle, the time span, the value
    // axis, and where a time and a value land.
    QRectF PlotRect() const;
    qint64 RightMs() const;
    qint64 LeftMs() const { return RightMs() - SpanMs(); }
    // The minutes shown: the whole record while it is shorter than the span (a minute at least).
    qint64 SpanMs() const;
    Axis ValueAxis() const;
    double XOf(qint64 ms) const;
    double YOf(double value) const;
    // The markers and ticks within the span, by their x.
    QList<double> MarkerXs() const;
    QList<double> TickXs() const;
    int Repaints() const { return repaints_; }
    // The legend as the next paint draws it: each shown curve's name (shortened alike where
    // all do not fit the plot's width) and the x its text starts at; its stroke stands before.
    static constexpr int kLegendStroke = 32;
    struct LegendItem {
        const Series* series;
        QString name;
        double x;
    };
    QList<LegendItem> Legend() const;
    // A label of the value axis: "12.5 V", "75 %".
    QString AxisLabel(double value, const Axis& axis) const;

    QSize sizeHint() const override { return {420, 120}; }
    QSize minimumSizeHint() const override { return {200, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The plot, the axis and the time span as one paint uses them.
    struct Geometry {
        QRectF plot;
        Axis axis;
        qint64 left = 0, right = 0, span = 1;
        double X(qint64 ms) const;
        double Y(double value) const;
    };
    Geometry Measure() const;
    QRectF PlotRectFor(const Axis& axis) const;
    QList<LegendItem> LegendIn(const QRectF& plot) const;
    void ScheduleRepaint();

    const VisitRecord& record_;
    QString unit_;
    QList<Series> series_;
    std::optional<std::pair<double, double>> fixed_;
    QString markerCaption_ = QStringLiteral("%s");
    qint64 spanMs_ = kDefaultSpanMs;
    std::optional<qint64> nowMs_;
    QTimer repaint_;
    int repaints_ = 0;
};

}  // namespace corvex
