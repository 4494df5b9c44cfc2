#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>

namespace corvex {

class Texts;

// A choice list of the number grid: rows of (ID = the code exchanged with the device, MODE =
// its text). The rows come from a constant table of (text id, code) pairs; a language change
// rewrites the texts of the rows present without adding or removing any.
class LookupMT : public QAbstractListModel {
    Q_OBJECT
public:
    struct Choice {
        int textId;
        int code;
    };
    // Qt::UserRole of a row gives its ID; the display and edit roles its MODE.
    static constexpr int IdRole = Qt::UserRole;

    LookupMT(const Texts& texts, QList<Choice> table, int modeLabelId, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Fills the list with the choices of the table that pass the filter, in table order.
    void Build(const std::function<bool(int code)>& keep);
    void RetranslateTexts();

    int Count() const { return int(rows_.size()); }
    int CodeAt(int row) const { return rows_[row].code; }
    QString ModeAt(int row) const { return rows_[row].mode; }
    // Row holding the code, or -1.
    int RowOfCode(int code) const;
    // MODE of the code; empty when the list has no such row.
    QString ModeOf(int code) const;

private:
    struct Row {
        int code;
        QString mode;
    };
    const Texts& texts_;
    QList<Choice> table_;
    int modeLabelId_;
    QList<Row> rows_;
};

}  // namespace corvex
