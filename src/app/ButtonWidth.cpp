/*
 * Sets a button's minimum width to its widest caption among the given text ids in all three
 * languages, plus twice the style's button margin and 16 pixels.
 */
#include "app/ButtonWidth.h"

#include <QPushButton>
#include <QStyle>

#include "i18n/Texts.h"

namespace corvex {

void ReserveTextWidth(QPushButton* b, std::initializer_list<int> ids) {
    int widest = 0;
    for (int lang = 0; lang < 3; ++lang)
        for (int id : ids) widest = qMax(widest, b->fontMetrics().horizontalAdvance(Texts::Text(id, lang)));
    b->setMinimumWidth(widest + 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin) + 16);
}

}  // namespace corvex
