/*
 * Holds the rows of one choice list built from a fixed table of text ids and codes. Views read it
 * through the item model, and other code looks rows up by code through RowOfCode and ModeOf.
 */
#include "numbers/LookupMT.h"

#include "i18n/Texts.h"

namespace corvex {

LookupMT::LookupMT(const Texts& texts, QList<Choice> table, int modeLabelId, QObject* parent)
    : QAbstractListModel(parent), texts_(texts), table_(std::move(table)), modeLabelId_(modeLabelId) {}

int LookupMT::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LookupMT::data(const QModelIndex& index, int role) const {
    // Rows are fetched by position, so an index beyond the list yields no data.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::EditRole) return r.mode;
    if (role == IdRole) return r.code;
    return {};
}

QVariant LookupMT::headerData(int section, Qt::Orientation orientation, int role) const {
    // A label id of 0 leaves the header to the base model.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole && modeLabelId_ > 0)
        return texts_.Text(modeLabelId_);
    return QAbstractListModel::headerData(section, orientation, role);
}

void LookupMT::Build(const std::function<bool(int)>& keep) {
    // A full reset, since rows may appear or vanish with the filter.
    beginResetModel();
    rows_.clear();
    for (const Choice& c : table_)
        if (keep(c.code)) rows_.append({c.code, texts_.Text(c.textId)});
    endResetModel();
}

void LookupMT::RetranslateTexts() {
    // An empty list returns early, because index(-1) below would not be a valid index.
    if (rows_.isEmpty()) return;
    for (const Choice& c : table_) {
        // Looked up by code, so table entries that were filtered out of the list are skipped.
        const int row = RowOfCode(c.code);
        if (row >= 0) rows_[row].mode = texts_.Text(c.textId);
    }
    emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int LookupMT::RowOfCode(int code) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].code == code) return i;
    return -1;
}

QString LookupMT::ModeOf(int code) const {
    const int row = RowOfCode(code);
    return row < 0 ? QString() : rows_[row].mode;
}

}  // namespace corvex
