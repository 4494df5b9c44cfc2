/*
 * Draws each cell as a push button captioned with the cell's display text. A left click released
 * inside the cell, or Space or Select pressed on it, becomes a clicked signal carrying the index.
 * Painting and the size hint use the same style option from ButtonOption, so the size matches what
 * is drawn.
 */
#include "app/PhoneButtonDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace corvex {
namespace {

QStyleOptionButton ButtonOption(const QStyleOptionViewItem& option, const QModelIndex& index) {
    QStyleOptionButton b;
    // A one-pixel inset on each side keeps neighbouring buttons from touching.
    b.rect = option.rect.adjusted(1, 1, -1, -1);
    b.text = index.data(Qt::DisplayRole).toString();
    b.state = QStyle::State_Raised;
    // Only the enabled state is copied over, so the button never looks pressed or focused.
    if (option.state & QStyle::State_Enabled) b.state |= QStyle::State_Enabled;
    return b;
}

}  // namespace

void PhoneButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    // Without a view widget, the application's style is used.
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QStyleOptionButton b = ButtonOption(option, index);
    style->drawControl(QStyle::CE_PushButton, &b, painter, widget);
}

QSize PhoneButtonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QStyleOptionButton b = ButtonOption(option, index);
    const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, b.text);
    return style->sizeFromContents(QStyle::CT_PushButton, &b, text, widget);
}

bool PhoneButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // Disabled cells take no input, and the view handles their events as usual.
    if (!(option.state & QStyle::State_Enabled)) return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press that was dragged out of the cell before release does not click.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        // Returning true reports the event as handled by the delegate.
        emit clicked(index);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
        emit clicked(index);
        return true;
    }
    return false;
}

}  // namespace corvex
