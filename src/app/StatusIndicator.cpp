/*
 * Paints two fixed-size indicator widgets with QPainter: a rounded square lamp whose colour comes
 * from Colour(), and a battery outline with a terminal nub and a yellow bolt. SetActive stores the
 * state and asks for a repaint only when the shown state would change. paintEvent reads Colour()
 * on every paint, so the drawn lamp always follows the stored state.
 */
#include "app/StatusIndicator.h"

#include <QPainter>

namespace corvex {

StatusIndicator::StatusIndicator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor StatusIndicator::Colour() const {
    if (!known_) return QColor(0xA0, 0xA0, 0xA0);
    return active_ ? QColor(Qt::red) : QColor(0x32, 0xCD, 0x32);  // lime green
}

void StatusIndicator::SetActive(bool active) {
    // While known_ is false this test never returns early, so a first report of "inactive" still
    // turns the grey lamp green.
    if (known_ && active_ == active) return;
    known_ = true;
    active_ = active;
    update();
}

void StatusIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Square of the smaller side less 2 px, centred, so the 1 px outline stays inside: a 22 x 22
    // widget gives side 20 at (1, 1).
    const int side = qMin(width(), height()) - 2;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QColor c = Colour();
    // A disabled lamp keeps its hue but is drawn lighter, so the state stays readable.
    if (!isEnabled()) c = c.lighter(130);
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(c);
    p.drawRoundedRect(r, 3, 3);
}

ChargerIcon::ChargerIcon(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChargerIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(1.5, 2.5, width() - 6.0, height() - 5.0);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    p.setBrush(QColor(0x32, 0xCD, 0x32));
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRect(QRectF(body.right(), height() / 2.0 - 3, 3, 6));
    // The bolt.
    const double cx = body.center().x(), cy = body.center().y(), h = body.height() - 4;
    const QPointF bolt[] = {{cx + 1, cy - h / 2}, {cx - 4, cy + 1}, {cx, cy + 1}, {cx - 1, cy + h / 2},
                            {cx + 4, cy - 1}, {cx, cy - 1}};
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::yellow);
    p.drawPolygon(bolt, 6);
}

}  // namespace corvex
