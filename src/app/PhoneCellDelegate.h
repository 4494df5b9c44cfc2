#pragma once

#include <QStyledItemDelegate>

namespace corvex {

// Cells of the number grid: the number in a line edit of the field's length, the incoming-call
// and input-action columns as choice lists, the table's cell colours as backgrounds. The
// check boxes of the SMS columns are the default ones.
class PhoneCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PhoneCellDelegate(QAbstractItemModel* incomingCalls, QAbstractItemModel* inputActions,
                      QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Writes an editor of this delegate into the table and closes it, so an operation started
    // while it is open sees the value.
    void CommitEditor(QWidget* editor);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QAbstractItemModel* LookupFor(int column) const;

    QAbstractItemModel* incomingCalls_;
    QAbstractItemModel* inputActions_;
};

}  // namespace corvex
