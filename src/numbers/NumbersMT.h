#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace corvex {

class LookupMT;
class Texts;

// The number table: one row per slot, 1..500. Slots 1-5 carry a full set of actions, slots
// 6-500 only the number and the incoming-call action. Rows are never inserted or deleted by
// the user; a user edit marks the row for upload (REC_IS_CHANGED).
class NumbersMT : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns in field order; the last two carry the grid's per-row read and upload buttons.
    enum Field {
        ID,
        ID_IN_CMD,
        NAME,
        NUMBER,
        INCOMING_CALL,
        ACTION_IN1,
        ACTION_IN2,
        SMS_OUT1,
        SMS_OUT2,
        REC_IS_CHANGED,
        ACTION_IN3,
        ACTION_IN4,
        SMS_OUT3,
        READ_BTN,
        UPLOAD_BTN,
        kColumnCount
    };
    enum Role {
        // 0xRRGGBB of a cell's background, absent for the normal style. The core has no
        // colour type; the grid turns it into its background brush.
        CellColourRole = Qt::UserRole + 1,
        // Header: the field name ("ACTION_IN3"), for column identifiers.
        FieldNameRole,
        // Header: the text of the band over the column (909 "Action of", 910 "SMS for").
        BandRole,
    };

    static constexpr int kMaxSlots = 500;
    static constexpr int kBasicSlots = 5;
    static constexpr int kNumberLength = 19;
    static constexpr quint32 kBasicColour = 0xC0DCC0;   // RGB 192, 220, 192
    static constexpr quint32 kLockedColour = 0xC0C0C0;  // RGB 192, 192, 192: not editable

    struct Row {
        int id = 0;
        int idInCmd = 0;
        QString name;
        QString number;
        int incomingCall = 0;
        int actionIn1 = 0;
        int actionIn2 = 0;
        int smsOut1 = 0;
        int smsOut2 = 0;
        int recIsChanged = 0;
        int actionIn3 = 0;
        int actionIn4 = 0;
        int smsOut3 = 0;
        bool operator==(const Row&) const = default;
    };

    NumbersMT(const Texts& texts, const LookupMT& incomingCalls, const LookupMT& actions,
              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The grid's edits: any change sets REC_IS_CHANGED.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static QString FieldName(int column);
    // "T1" for slot 1, "t2" ... "t500" for the others.
    static QString SlotName(int slot);
    // A fresh row as the table is initialised: slots 1-5 call and act on everything, the
    // additional slots toggle output 1 on a call.
    static Row DefaultRow(int slot);
    static bool IsActionColumn(int column);
    static bool IsSmsColumn(int column);

    int Count() const { return int(rows_.size()); }
    const Row& At(int row) const { return rows_[row]; }
    // Row of a slot, or -1 when the table does not hold it.
    int RowOfSlot(int slot) const;

    void Clear();
    void SetRows(QList<Row> rows);
    void AppendRows(const QList<Row>& rows);
    // Replaces one row's values (a report from the device, a replayed write, an import).
    void Update(int row, const Row& values);
    void SetChanged(int row, bool changed);

    // The grid's current row; -1 with an empty table.
    int CurrentRow() const { return currentRow_; }
    void SetCurrentRow(int row);

    // The lookup texts or the language changed.
    void RefreshTexts();

signals:
    void currentRowChanged(int row);

private:
    static bool Valid(int column, int value);

    const Texts& texts_;
    const LookupMT& incomingCalls_;
    const LookupMT& actions_;
    QList<Row> rows_;
    int currentRow_ = -1;
};

}  // namespace corvex
