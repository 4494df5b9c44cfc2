/*
 * Chooses the editor by NumbersMT column. The incoming-call column and the action columns get a
 * combo box on a lookup model whose items hold their codes in LookupMT::IdRole. The number column
 * gets a line edit of the field's length, and the other columns get the default editor.
 * setEditorData and setModelData convert between the code stored in the cell and the combo's
 * position. initStyleOption paints the background from NumbersMT::CellColourRole.
 */
#include "app/PhoneCellDelegate.h"

#include <QComboBox>
#include <QLineEdit>

#include "numbers/LookupMT.h"
#include "numbers/NumbersMT.h"

namespace corvex {

PhoneCellDelegate::PhoneCellDelegate(QAbstractItemModel* incomingCalls, QAbstractItemModel* inputActions,
                                     QObject* parent)
    : QStyledItemDelegate(parent), incomingCalls_(incomingCalls), inputActions_(inputActions) {}

QAbstractItemModel* PhoneCellDelegate::LookupFor(int column) const {
    if (column == NumbersMT::INCOMING_CALL) return incomingCalls_;
    if (NumbersMT::IsActionColumn(column)) return inputActions_;
    // Null means the column gets an ordinary editor.
    return nullptr;
}

QWidget* PhoneCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QWidget* editor = nullptr;
    if (QAbstractItemModel* lookup = LookupFor(index.column())) {
        auto* combo = new QComboBox(parent);
        combo->setModel(lookup);
        // A choice is a change of the row at once, as a click in a list would be.
        auto* self = const_cast<PhoneCellDelegate*>(this);
        // Committing on activation writes the choice at once, without waiting for the editor to
        // close. The const_cast is needed because createEditor is const while the signal is
        // emitted from the delegate.
        connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
        editor = combo;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The limit applies only when the default editor is a line edit; other editors are left
        // untouched.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() == NumbersMT::NUMBER)
            line->setMaxLength(NumbersMT::kNumberLength);
    }
    return editor;
}

void PhoneCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && LookupFor(index.column())) {
        const int code = index.data(Qt::EditRole).toInt();
        // A code that is not in the lookup gives findData -1, and the combo shows no choice.
        combo->setCurrentIndex(combo->findData(code, LookupMT::IdRole));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PhoneCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && LookupFor(index.column())) {
        // With no choice made (index -1), the cell keeps its previous value.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(LookupMT::IdRole), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void PhoneCellDelegate::CommitEditor(QWidget* editor) {
    // Null means no editor is open at that cell, so there is nothing to write.
    if (!editor) return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void PhoneCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant colour = index.data(NumbersMT::CellColourRole);
    // The alpha byte is forced to 0xFF, so the colour is always opaque: a stored 0x00FF00 becomes
    // opaque green.
    if (colour.isValid()) option->backgroundBrush = QColor::fromRgb(QRgb(0xFF000000u | colour.toUInt()));
}

}  // namespace corvex
