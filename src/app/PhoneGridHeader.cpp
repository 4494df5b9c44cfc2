/*
 * A horizontal header of double height. Columns whose model header has text in NumbersMT::BandRole
 * paint a shared band in the top half and their usual section in the bottom half. Columns without
 * a band paint an ordinary section, or spread a too-wide caption over the full height. BandRect
 * finds the span of the visible neighbouring sections that share the band. Each of those sections
 * draws the whole band clipped to its own top half, so the pieces line up.
 */
#include "app/PhoneGridHeader.h"

#include <QPainter>
#include <QStyleOptionHeader>

#include "numbers/NumbersMT.h"

namespace corvex {

PhoneGridHeader::PhoneGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("NumbersGridHeader"));
    // Clicks on the header do nothing.
    setSectionsClickable(false);
}

QString PhoneGridHeader::Band(int logicalIndex) const {
    // Without a model there is no band, and every section paints as an ordinary one.
    return model() ? model()->headerData(logicalIndex, orientation(), NumbersMT::BandRole).toString()
                   : QString();
}

QRect PhoneGridHeader::BandRect(int section, const QString& band, const QRect& rect) const {
    const auto sameBand = [&](int visual) {
        const int logical = QHeaderView::logicalIndex(visual);
        // logicalIndex gives -1 for a visual position past the end, which ends the walk.
        return logical >= 0 && Band(logical) == band;
    };
    int first = visualIndex(section);
    int last = first;
    // The walk goes left and then right in visual order while the band matches. Hidden sections do
    // not widen the span but do not stop the walk either. Example: visual 3, 4 and 5 share a band
    // and 5 is hidden; from 4, first is 3 and last is 4.
    for (int v = first - 1; v >= 0 && sameBand(v); --v)
        if (!isSectionHidden(QHeaderView::logicalIndex(v))) first = v;
    for (int v = last + 1; v < count() && sameBand(v); ++v)
        if (!isSectionHidden(QHeaderView::logicalIndex(v))) last = v;
    const int left = sectionViewportPosition(QHeaderView::logicalIndex(first));
    const int right = sectionViewportPosition(QHeaderView::logicalIndex(last)) +
                      sectionSize(QHeaderView::logicalIndex(last));
    // The span runs from the first section's left edge to the last section's right edge, over the
    // top half.
    return QRect(left, rect.top(), right - left, rect.height() / 2);
}

void PhoneGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const QString band = Band(logicalIndex);
    if (band.isEmpty()) {
        // A caption wider than its column takes both lines of the header instead of being cut.
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        // Ordinary painting applies when the caption fits within its margins, or when it has no
        // space to break at. A caption 70 wide in a column 60 wide wraps if it has a space.
        if (fontMetrics().horizontalAdvance(text) + 2 * kTextMargin <= rect.width() || !text.contains(QLatin1Char(' '))) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        painter->save();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        painter->setPen(palette().color(QPalette::ButtonText));
        // The wrapped caption is drawn by hand over the plain section background that was just
        // painted.
        painter->drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
        painter->restore();
        return;
    }
    const QRect top(rect.left(), rect.top(), rect.width(), rect.height() / 2);
    const QRect bottom(rect.left(), top.bottom() + 1, rect.width(), rect.height() - top.height());

    // Each section paints its slice of the shared caption; together they read as one.
    painter->save();
    // Clipping to this section's own top half lets it draw the whole band rectangle without
    // painting over its neighbours.
    painter->setClipRect(top, Qt::IntersectClip);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = BandRect(logicalIndex, band, rect);
    opt.section = logicalIndex;
    opt.text = band;
    opt.textAlignment = Qt::AlignCenter;
    // OnlyOneSection has the style draw the band as a single piece, with borders at both ends.
    opt.position = QStyleOptionHeader::OnlyOneSection;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();

    painter->save();
    // The section's own caption goes in the bottom half.
    QHeaderView::paintSection(painter, bottom, logicalIndex);
    painter->restore();
}

QSize PhoneGridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Every section doubles, banded or not, so all columns are the same height and a banded column
    // has room for both rows.
    size.setHeight(size.height() * 2);
    return size;
}

}  // namespace corvex
