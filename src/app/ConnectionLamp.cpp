/*
 * Paints a small fixed-size round lamp, green when lit and grey when not, lightened when the
 * widget is disabled, with a radial highlight toward its upper left.
 */
#include "app/ConnectionLamp.h"

#include <QPainter>
#include <QRadialGradient>

namespace corvex {

ConnectionLamp::ConnectionLamp(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConnectionLamp::SetLit(bool lit) {
    // The lamp repaints only when its state changes, so repeated calls with the same value cost
    // nothing.
    if (lit_ == lit) return;
    lit_ = lit;
    update();
}

void ConnectionLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For the 16×16 size hint, side is 14 and the circle sits at (1, 1), which leaves room for the
    // 1-pixel outline.
    const int side = qMin(width(), height()) - 2;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QColor base = lit_ ? QColor(0x2E, 0xC4, 0x40) : QColor(0x5A, 0x5A, 0x5A);
    if (!isEnabled()) base = base.lighter(170);
    // For side 14, the highlight centre is 2.8 pixels up and left of the middle, with a radius of
    // 10.
    QRadialGradient g(r.center() - QPointF(side / 5.0, side / 5.0), side / 1.4);
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base);
    p.setBrush(g);
    p.setPen(QPen(base.darker(160), 1));
    p.drawEllipse(r);
}

}  // namespace corvex
