/*
 * Paints each language icon on a transparent 16 x 16 square, with the flag in the 12-unit band
 * from y = 2 to y = 14. Icon packs a 1x and a 2x pixmap into one QIcon so that high-density
 * screens get a sharp picture.
 */
#include "app/LanguageFlags.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvex {
namespace {

// Three 4-unit stripes starting at y = 2, which leaves the top two and bottom two rows
// transparent.
void Tricolour(QPainter& p, QColor top, QColor middle, QColor bottom) {
    p.fillRect(QRectF(0, 2, 16, 4), top);
    p.fillRect(QRectF(0, 6, 16, 4), middle);
    p.fillRect(QRectF(0, 10, 16, 4), bottom);
}

// The clip keeps the 3-unit diagonal pens inside the flag. The crosses are painted after restore,
// white 4 wide under red 2 wide.
void UnionFlag(QPainter& p) {
    const QRectF r(0, 2, 16, 12);
    p.fillRect(r, QColor(0x01, 0x21, 0x69));
    p.save();
    p.setClipRect(r);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(QPen(QColor(0xC8, 0x10, 0x2E), 1));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.restore();
    p.fillRect(QRectF(6, 2, 4, 12), Qt::white);
    p.fillRect(QRectF(0, 6, 16, 4), Qt::white);
    p.fillRect(QRectF(7, 2, 2, 12), QColor(0xC8, 0x10, 0x2E));
    p.fillRect(QRectF(0, 7, 16, 2), QColor(0xC8, 0x10, 0x2E));
}

// Index 0 draws the first tricolour and index 1 the Union flag; any other index falls to the last
// tricolour. At scale 2 the pixmap is 32 x 32 but is drawn in the same 16-unit coordinates, and
// the device pixel ratio makes it report 16 x 16.
QPixmap Draw(int languageIndex, int scale) {
    QPixmap pm(16 * scale, 16 * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, scale > 1);
    p.scale(scale, scale);
    switch (languageIndex) {
        case 0:
            Tricolour(p, Qt::white, QColor(0x00, 0x96, 0x6E), QColor(0xD6, 0x26, 0x12));
            break;
        case 1:
            UnionFlag(p);
            break;
        default:
            Tricolour(p, QColor(0xFD, 0xB9, 0x13), QColor(0x00, 0x6A, 0x44), QColor(0xC1, 0x27, 0x2D));
            break;
    }
    // A thin frame keeps the white stripe visible on a white list.
    p.setRenderHint(QPainter::Antialiasing, false);
    // A pen of 1/scale units is one device pixel wide. Shrinking the rectangle by the same amount
    // keeps its right and bottom edges inside the flag band.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1.0 / scale));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 2, 16 - 1.0 / scale, 12 - 1.0 / scale));
    p.end();
    pm.setDevicePixelRatio(scale);
    return pm;
}

}  // namespace

QIcon LanguageFlags::Icon(int languageIndex) {
    QIcon icon;
    icon.addPixmap(Draw(languageIndex, 1));
    icon.addPixmap(Draw(languageIndex, 2));
    return icon;
}

}  // namespace corvex
