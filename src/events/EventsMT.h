#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace corvex {

class Texts;

// What the unit's inputs and outputs are called in its configuration; an event of an input or
// output is described by that name.
struct EventNames {
    std::array<QString, 4> inputs;
    std::array<QString, 3> outputs;
};

// The unit's event log as downloaded: one row per event in the order received. The description
// is not stored: it is derived from the code whenever a row is shown or exported, so that it
// follows the current language and the names the inputs and outputs carry at that moment. Rows
// cannot be edited.
class EventsMT : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns in display order; the phone number is there only on units with inputs 3 and 4.
    enum Column { EvTS, EvText, EvCode, PhNum };
    enum Role {
        // 0xRRGGBB of a cell's text, absent for the normal style.
        TextColourRole = Qt::UserRole + 1,
        // The time stamp as seconds since 1970 (EvTS), the code as a number (EvCode).
        RawRole,
    };
    static constexpr quint32 kOutsideColour = 0xC0C0C0;  // silver: a time stamp nobody believes
    static constexpr int kTextLength = 80;
    static constexpr int kPhoneLength = 20;

    struct Event {
        qint64 seconds = 0;  // since 1970-01-01 00:00:00 as the unit counts, no time zone
        quint16 code = 0;
        QString phone;
    };

    explicit EventsMT(const Texts& texts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    using NameSource = std::function<EventNames()>;
    void SetNameSource(NameSource source) { names_ = std::move(source); }
    EventNames Names() const { return names_ ? names_() : EventNames{}; }

    void SetPhoneColumnShown(bool shown);
    bool PhoneColumnShown() const { return phoneShown_; }

    int Count() const { return int(rows_.size()); }
    const Event& At(int row) const { return rows_[row]; }
    void Clear();
    void Append(const QList<Event>& events);
    // Memory held by the rows (for the figures of the benchmark).
    qint64 ApproximateBytes() const;

    // The texts follow the language or a renamed input: headers and every shown cell again.
    void RefreshTexts();

    // Header text of a column in the current language.
    QString Caption(int column) const;
    // A cell as text, in the current language with the given names.
    QString CellText(int row, int column, const EventNames& names) const;
    // The whole table as text: header first, one line per row, columns separated by tabs.
    QString ClipboardText() const;
    // The number of rows, shown under the time stamp column.
    QString FooterText() const;

    // Seconds since 1970 as a date and time without any time-zone shift.
    static QDateTime ToDateTime(qint64 seconds);
    // Earlier than 2010-01-01 00:00 or later than 2050-01-01 00:00.
    static bool OutsidePlausible(qint64 seconds);
    // A time a unit's clock can hold (the years 2000-2099); another is shown as "?", is null in
    // JSON and empty in CSV, and its row is kept.
    static bool TimeKnown(qint64 seconds);
    // The description of a code (taken modulo 256) in the language of the texts.
    static QString Describe(int code, const EventNames& names, const Texts& texts);
    // Text 10 of the current language in QDateTime's format language.
    QString TimeFormat() const;
    static QString QtDateTimeFormat(const QString& pattern);
    // The same pattern as a spreadsheet number format ("mm/d/yyyy hh:mm:ss").
    static QString SpreadsheetFormat(const QString& pattern);
    const Texts& GetTexts() const { return texts_; }
    // A time stamp as text in the display pattern of the current language ("?" when unknown).
    QString TimeText(qint64 seconds) const;

    // One piece of a date-time pattern of the texts table.
    struct PatternToken {
        enum Kind { Day, Month, Year, Hour, Minute, Second, Literal } kind;
        int width = 0;
        QString text;  // Literal
    };

private:
    // The pattern of the language last used, taken apart once.
    mutable QString tokensOf_;
    mutable QList<PatternToken> tokens_;

    const Texts& texts_;
    NameSource names_;
    QList<Event> rows_;
    bool phoneShown_ = true;
};

}  // namespace corvex
