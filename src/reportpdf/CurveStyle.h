#pragma once

#include <QColor>

#include "visit/VisitRecord.h"

namespace corvex {

// The pen of a quantity's curve, the same in the window and in the report: a colour and a line
// style of its own, so that the curves tell apart also in grey.
struct CurveStyle {
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;

    static CurveStyle Of(Quantity q) {
        switch (q) {
            case Quantity::Signal: return {QColor(0x1F, 0x5F, 0xBF), Qt::SolidLine};
            case Quantity::Supply: return {QColor(0xC0, 0x50, 0x00), Qt::SolidLine};
            case Quantity::Battery: return {QColor(0x00, 0x80, 0x40), Qt::DashLine};
            case Quantity::Stepup: return {QColor(0x80, 0x30, 0xA0), Qt::DotLine};
            case Quantity::Onboard: break;
        }
        return {QColor(0x60, 0x60, 0x60), Qt::DashDotLine};
    }
};

}  // namespace corvex
