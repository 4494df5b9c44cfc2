#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace corvex {

// A small writer of Excel 97-2003 workbooks (.xls, BIFF8 records in a compound file): sheets
// of numbers, text and date-time cells, column widths. Text goes to the shared string table,
// as 8-bit where every character fits, else as UTF-16. A sheet holds at most 65,536 rows.
class XlsWriter {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    XlsWriter();

    // The number format of the date-time cells, in the spreadsheet's language
    // ("dd.mm.yyyy hh:mm:ss").
    void SetDateFormat(const QString& format) { dateFormat_ = format; }
    // Starts a new sheet; the cells written next go there. Names are cut to 31 characters.
    void AddSheet(const QString& name);
    int SheetCount() const { return int(sheets_.size()); }
    // Width in characters of the current sheet's column.
    void SetColumnWidth(int column, double characters);

    // Cells of the current sheet; rows and columns from 0. False outside the sheet.
    bool WriteNumber(int row, int column, double value);
    bool WriteString(int row, int column, const QString& text);
    // A date-time as the spreadsheet counts it: days since 1899-12-30, fraction for the time.
    bool WriteDateTime(int row, int column, double serial);
    // Seconds since 1970-01-01 as such a serial.
    static double SerialOfSeconds(qint64 seconds) { return double(seconds) / 86400.0 + 25569.0; }

    // The workbook stream ("Workbook") and the whole file.
    QByteArray WorkbookStream() const;
    QByteArray FileBytes() const;
    bool Save(const QString& path, QString* error) const;

    // The compound file holding one stream under the given name.
    static QByteArray CompoundFile(const QString& streamName, QByteArray stream);

private:
    struct Column {
        int first = 0;
        int width = 0;  // 1/256 of a character
    };
    struct Sheet {
        QString name;
        QByteArray cells;  // cell records
        QList<Column> columns;
        int rows = 0;      // last row + 1
        int cols = 0;      // last column + 1
    };
    bool PutNumber(int row, int column, double value, quint16 xf);
    // Marks the cell used and writes its record head; the record's own fields follow in the
    // cells it returns. Null when the cell lies outside a sheet.
    QByteArray* Cell(int row, int column, quint16 record, quint16 length, quint16 xf);
    quint32 StringIndex(const QString& text);

    QString dateFormat_ = QStringLiteral("dd.mm.yyyy hh:mm:ss");
    QList<Sheet> sheets_;
    QList<QString> strings_;
    QHash<QString, quint32> stringIndex_;
    quint32 stringRefs_ = 0;
};

}  // namespace corvex
