/*
 * Holds the number table: one Row per slot, with the grid's columns mapped onto integer fields
 * through a constant column table, plus number, name and two button columns. data and headerData
 * give each column its text, check state, hint and colour. They take code names from the
 * incoming-call and action lists and captions from Texts. From the view, only setData marks a row
 * changed; Update, SetRows and AppendRows replace whole rows and keep currentRow_ in step. Basic
 * slots, with ids up to kBasicSlots, may edit actions and SMS flags, while additional slots may
 * edit only their number and incoming call.
 */
#include "numbers/NumbersMT.h"

#include <array>

#include "numbers/LookupMT.h"
#include "i18n/Texts.h"

namespace corvex {
namespace {

using Row = NumbersMT::Row;

// What each column shows: the caption and header hint text ids and the integer field behind it.
struct Column {
    int captionId;
    int hintId;
    // Member pointer to the column's integer; null for the text and button columns.
    int Row::*field;
};

// Entries must stay in the same order as kNames in FieldName, since both are indexed by column
// number.
constexpr std::array<Column, NumbersMT::kColumnCount> kColumns{{
    {0, 0, &Row::id},                    // ID
    {0, 0, &Row::idInCmd},               // ID_IN_CMD
    {0, 0, nullptr},                     // NAME
    {900, 603, nullptr},                 // NUMBER
    {901, 604, &Row::incomingCall},      // INCOMING_CALL
    {902, 605, &Row::actionIn1},         // ACTION_IN1
    {903, 606, &Row::actionIn2},         // ACTION_IN2
    {904, 607, &Row::smsOut1},           // SMS_OUT1
    {905, 608, &Row::smsOut2},           // SMS_OUT2
    {0, 0, &Row::recIsChanged},          // REC_IS_CHANGED
    {906, 0, &Row::actionIn3},           // ACTION_IN3
    {907, 0, &Row::actionIn4},           // ACTION_IN4
    {908, 0, &Row::smsOut3},             // SMS_OUT3
    {600, 600, nullptr},                 // READ_BTN
    {601, 601, nullptr},                 // UPLOAD_BTN
}};

const Column* ColumnOf(int column) {
    return column >= 0 && column < NumbersMT::kColumnCount ? &kColumns[size_t(column)] : nullptr;
}

int* IntField(Row& r, int column) {
    const Column* c = ColumnOf(column);
    // Null for out-of-range columns and for those without an integer field; setData only asks for
    // editable integer columns.
    return c && c->field ? &(r.*(c->field)) : nullptr;
}

int IntValue(const Row& r, int column) {
    const Column* c = ColumnOf(column);
    // 0 for columns with no integer field.
    return c && c->field ? r.*(c->field) : 0;
}

int CaptionId(int column) {
    const Column* c = ColumnOf(column);
    return c ? c->captionId : 0;
}

int HintId(int column) {
    const Column* c = ColumnOf(column);
    return c ? c->hintId : 0;
}

}  // namespace

NumbersMT::NumbersMT(const Texts& texts, const LookupMT& incomingCalls, const LookupMT& actions,
                     QObject* parent)
    : QAbstractTableModel(parent), texts_(texts), incomingCalls_(incomingCalls), actions_(actions) {
    setObjectName(QStringLiteral("NumbersMT"));
}

int NumbersMT::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int NumbersMT::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString NumbersMT::FieldName(int column) {
    static const char* const kNames[kColumnCount] = {
        "ID",         "ID_IN_CMD",  "NAME",     "NUMBER",   "INCOMING_CALL",
        "ACTION_IN1", "ACTION_IN2", "SMS_OUT1", "SMS_OUT2", "REC_IS_CHANGED",
        "ACTION_IN3", "ACTION_IN4", "SMS_OUT3", "READ_BTN", "UPLOAD_BTN"};
    return column >= 0 && column < kColumnCount ? QString::fromLatin1(kNames[column]) : QString();
}

QString NumbersMT::SlotName(int slot) {
    // Example: slot 1 gives "T1", slot 7 gives "t7".
    return (slot == 1 ? QStringLiteral("T") : QStringLiteral("t")) + QString::number(slot);
}

NumbersMT::Row NumbersMT::DefaultRow(int slot) {
    Row r;
    r.id = slot;
    r.name = SlotName(slot);
    // Basic slots answer a call with code 1 and act on both inputs; the first slot past
    // kBasicSlots gets idInCmd 1 and code 2.
    if (slot <= kBasicSlots) {
        r.incomingCall = 1;
        r.actionIn1 = 1;
        r.actionIn2 = 1;
    } else {
        r.idInCmd = slot - kBasicSlots;
        r.incomingCall = 2;
    }
    return r;
}

bool NumbersMT::IsActionColumn(int column) {
    return column == ACTION_IN1 || column == ACTION_IN2 || column == ACTION_IN3 || column == ACTION_IN4;
}

bool NumbersMT::IsSmsColumn(int column) {
    return column == SMS_OUT1 || column == SMS_OUT2 || column == SMS_OUT3;
}

bool NumbersMT::Valid(int column, int value) {
    if (column == INCOMING_CALL) return value >= 0 && value <= 15;
    if (IsActionColumn(column)) return value >= 0 && value <= 3;
    if (IsSmsColumn(column)) return value == 0 || value == 1;
    // No other column accepts an integer edit.
    return false;
}

QVariant NumbersMT::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    const int column = index.column();
    const bool basic = r.id <= kBasicSlots;
    switch (role) {
        case Qt::DisplayRole:
            // The row label reads the same way on every row ("T1" ... "T500"); the stored name
            // keeps the unit's own spelling.
            if (column == NAME) return QStringLiteral("T") + QString::number(r.id);
            if (column == NUMBER) return r.number;
            // An additional slot without a number does nothing on a call: its preset action is
            // not shown until a number is entered.
            if (column == INCOMING_CALL && !basic && r.number.isEmpty()) return QString();
            if (column == INCOMING_CALL || IsActionColumn(column)) {
                // A code the list does not hold (output 3 on hardware without it) still shows.
                const QString mode =
                    (column == INCOMING_CALL ? incomingCalls_ : actions_).ModeOf(IntValue(r, column));
                // Example: code 9 on a list rebuilt without inputs 3 and 4 has no mode, so the
                // cell shows "9".
                return mode.isEmpty() ? QString::number(IntValue(r, column)) : mode;
            }
            // SMS cells show only their check box.
            if (IsSmsColumn(column)) return {};
            if (column == READ_BTN || column == UPLOAD_BTN) return texts_.Text(CaptionId(column));
            // ID, ID_IN_CMD and REC_IS_CHANGED show their raw integers.
            return IntValue(r, column);
        case Qt::EditRole:
            if (column == NAME) return r.name;
            if (column == NUMBER) return r.number;
            if (column == READ_BTN || column == UPLOAD_BTN) return {};
            return IntValue(r, column);
        case Qt::CheckStateRole:
            if (IsSmsColumn(column)) return IntValue(r, column) != 0 ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::ToolTipRole:
            if (column == READ_BTN || column == UPLOAD_BTN) return texts_.Text(HintId(column));
            // A narrowed column elides the action's name: the whole name shows on hover.
            if (column == INCOMING_CALL || IsActionColumn(column)) return data(index, Qt::DisplayRole);
            return {};
        case CellColourRole:
            if (column == NAME || column == NUMBER || column == INCOMING_CALL) {
                // Additional slots get no colour in these columns.
                if (basic) return kBasicColour;
            } else if (IsActionColumn(column) || IsSmsColumn(column)) {
                // Columns that an additional slot cannot edit are shown in the locked colour.
                return basic ? kBasicColour : kLockedColour;
            }
            return {};
        default:
            return {};
    }
}

QVariant NumbersMT::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
        case Qt::DisplayRole: {
            if (section == NAME) return QString();
            const int id = CaptionId(section);
            // Columns with no caption text fall back to their field name.
            return id ? texts_.Text(id) : FieldName(section);
        }
        case Qt::ToolTipRole: {
            const int id = HintId(section);
            return id ? QVariant(texts_.Text(id)) : QVariant();
        }
        case FieldNameRole:
            return FieldName(section);
        // Groups the action and SMS columns under a shared band caption.
        case BandRole:
            if (IsActionColumn(section)) return texts_.Text(909);
            if (IsSmsColumn(section)) return texts_.Text(910);
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags NumbersMT::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_.size()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int column = index.column();
    const bool basic = rows_[index.row()].id <= kBasicSlots;
    // Number and incoming call stay editable on every row; actions and SMS flags only on basic
    // slots.
    if (column == NUMBER || column == INCOMING_CALL || (basic && IsActionColumn(column)))
        f |= Qt::ItemIsEditable;
    if (basic && IsSmsColumn(column)) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool NumbersMT::setData(const QModelIndex& index, const QVariant& value, int role) {
    // This check also rejects invalid and out-of-range indexes, whose flags are NoItemFlags,
    // before rows_ is indexed.
    if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    Row& r = rows_[index.row()];
    const int column = index.column();
    if (column == NUMBER) {
        if (role != Qt::EditRole) return false;
        // Longer input is cut to kNumberLength characters; an unchanged number returns true
        // without marking the row.
        const QString number = value.toString().left(kNumberLength);
        if (number == r.number) return true;
        r.number = number;
    } else {
        int v = 0;
        // A check box sends Qt::Checked or something else; an edit of an SMS cell is folded to 0
        // or 1.
        if (IsSmsColumn(column) && role == Qt::CheckStateRole) {
            v = value.toInt() == Qt::Checked ? 1 : 0;
        } else if (role == Qt::EditRole) {
            bool ok = false;
            v = value.toInt(&ok);
            if (!ok) return false;
            if (IsSmsColumn(column)) v = v != 0 ? 1 : 0;
        } else {
            return false;
        }
        // Example: incoming call 16 or action 4 is rejected and leaves the row as it was.
        if (!Valid(column, v)) return false;
        int* field = IntField(r, column);
        // An equal value succeeds without marking the row or emitting.
        if (*field == v) return true;
        *field = v;
    }
    r.recIsChanged = 1;
    emit dataChanged(index, index);
    // The changed mark lives in its own column, so that cell is refreshed too.
    emit dataChanged(this->index(index.row(), REC_IS_CHANGED), this->index(index.row(), REC_IS_CHANGED));
    return true;
}

int NumbersMT::RowOfSlot(int slot) const {
    // Rows are kept in slot order from slot 1, so the slot is almost always its own row.
    if (slot >= 1 && slot <= rows_.size() && rows_[slot - 1].id == slot) return slot - 1;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == slot) return i;
    return -1;
}

void NumbersMT::Clear() {
    SetRows({});
}

void NumbersMT::SetRows(QList<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    currentRow_ = -1;  // a reset view has no current row until it is told again
    // Example: a new list with rows moves current from -1 to 0, so currentRowChanged(0) fires even
    // when row 0 was current before.
    SetCurrentRow(rows_.isEmpty() ? -1 : 0);
}

void NumbersMT::AppendRows(const QList<Row>& rows) {
    if (rows.isEmpty()) return;
    // Announces the new rows as the range from the old size to the new last row.
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + rows.size()) - 1);
    rows_ += rows;
    endInsertRows();
    // A table that had no current row gets row 0.
    if (currentRow_ < 0) SetCurrentRow(0);
}

void NumbersMT::Update(int row, const Row& values) {
    // Identical values emit nothing.
    if (row < 0 || row >= rows_.size() || rows_[row] == values) return;
    rows_[row] = values;
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void NumbersMT::SetChanged(int row, bool changed) {
    if (row < 0 || row >= rows_.size()) return;
    Row r = rows_[row];
    r.recIsChanged = changed ? 1 : 0;
    // Goes through Update, so setting a mark the row already has emits nothing.
    Update(row, r);
}

void NumbersMT::SetCurrentRow(int row) {
    // Rows past the end clamp to the last one; with no rows, any such row becomes -1.
    if (row >= rows_.size()) row = int(rows_.size()) - 1;
    if (row == currentRow_) return;
    currentRow_ = row;
    emit currentRowChanged(row);
}

void NumbersMT::RefreshTexts() {
    // Header captions change even with no rows, so headerDataChanged always fires.
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, kColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

}  // namespace corvex
