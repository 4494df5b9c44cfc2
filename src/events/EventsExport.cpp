/*
 * Writes the event table of EventsMT to an .xls, .xlsx or .csv file, and turns it into a JSON
 * array. Write picks a writer by Format or by the path's extension. Each writer walks the rows in
 * order, taking cell texts and time stamps from the model, and derives each description once per
 * code modulo 256 through a cache that lives for one export. Time stamps a spreadsheet can show
 * become date cells, with a number format built from the pattern of text 10; all others become
 * text. Progress is reported every 16384 rows, and once more after a successful write.
 */
#include "events/EventsExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryFile>

#include <array>
#include <memory>

#include <xlsxwriter.h>

#include "events/EventsMT.h"
#include "events/NarrowPath.h"
#include "events/XlsWriter.h"
#include "i18n/CsvCell.h"
#include "files/SafeFile.h"
#include "i18n/Texts.h"

namespace corvex {
namespace {

// Widths in characters of time stamp, description, code and phone number.
constexpr double kWidths[] = {20, 48, 8, 18};
// Spreadsheets count days from 1899-12-30 and cannot show a day before 1900-03-01 (serial 61)
// or after 9999-12-31; such time stamps are written as text.
constexpr double kFirstSerial = 61;
constexpr double kLastSerial = 2958466;

// Returns true with *serial set only when the time is known and in the showable range. On false
// the caller writes the table's text instead, and *serial may hold an out-of-range value that must
// not be used.
bool DateCell(qint64 seconds, double* serial) {
    // A time no unit's clock can hold is "?" as text, as in the table.
    if (!EventsMT::TimeKnown(seconds)) return false;
    *serial = XlsWriter::SerialOfSeconds(seconds);
    return *serial >= kFirstSerial && *serial < kLastSerial;
}

// Descriptions depend on the code modulo 256 only, for the whole of one export.
class Descriptions {
public:
    Descriptions(const EventsMT& m) : m_(m), names_(m.Names()) {}
    // Fills slot code % 256 on first use and returns it afterwards, so codes 5 and 261 share one
    // text. An export of 100000 rows with 20 distinct codes calls Describe 20 times. The UTF-8
    // copy is made at the same moment for the .xlsx writer.
    const QString& Of(quint16 code) {
        const int c = code % 256;
        if (!done_[c]) {
            text_[c] = EventsMT::Describe(c, names_, m_.GetTexts());
            utf8_[c] = text_[c].toUtf8();
            done_[c] = true;
        }
        return text_[c];
    }
    // Goes through Of so that the slot is filled before its bytes are read; the fixed arrays keep
    // the reference valid for the life of this object.
    const QByteArray& Utf8Of(quint16 code) {
        Of(code);
        return utf8_[code % 256];
    }
    const EventNames& Names() const { return names_; }

private:
    const EventsMT& m_;
    EventNames names_;
    std::array<QString, 256> text_;
    std::array<QByteArray, 256> utf8_;
    std::array<bool, 256> done_{};
};

// Worded as the one writer words its failures.
QString Reason(const QString& path, const QString& why) {
    return QStringLiteral("The file %1 could not be written: %2").arg(path, why);
}

bool WriteXls(const EventsMT& m, const QString& path, QString* error, const EventsExport::Progress& progress) {
    XlsWriter x;
    x.SetDateFormat(EventsMT::SpreadsheetFormat(m.GetTexts().Text(10)));
    const int columns = m.columnCount();
    Descriptions descriptions(m);
    const EventNames& names = descriptions.Names();
    // Each sheet holds perSheet data rows under a repeated header. With total = 2 * perSheet + 1,
    // the loop makes three sheets, and the last one has a single row.
    const int perSheet = XlsWriter::kMaxRows - 1;  // below the header row
    const int total = m.Count();
    int row = 0;
    const QString title = m.GetTexts().Text(3);
    // A do-while loop, so an empty table still gets one sheet with its header row.
    do {
        const int sheet = x.SheetCount() + 1;
        x.AddSheet(sheet == 1 ? title : QStringLiteral("%1 %2").arg(title).arg(sheet));
        for (int c = 0; c < columns; ++c) {
            x.SetColumnWidth(c, kWidths[c]);
            x.WriteString(0, c, m.Caption(c));
        }
        // row carries on across sheets, while line restarts at 1 below each header.
        const int end = qMin(total, row + perSheet);
        for (int line = 1; row < end; ++row, ++line) {
            const EventsMT::Event& e = m.At(row);
            double serial;
            if (DateCell(e.seconds, &serial))
                x.WriteDateTime(line, EventsMT::EvTS, serial);
            else
                x.WriteString(line, EventsMT::EvTS, m.CellText(row, EventsMT::EvTS, names));
            x.WriteString(line, EventsMT::EvText, descriptions.Of(e.code));
            x.WriteNumber(line, EventsMT::EvCode, e.code);
            // A missing or empty phone leaves the cell blank instead of writing an empty string.
            if (columns > EventsMT::PhNum && !e.phone.isEmpty()) x.WriteString(line, EventsMT::PhNum, e.phone);
            // Reports at rows 0, 16384, 32768 and so on; the closing done == total report comes
            // from Write.
            if (progress && (row & 0x3FFF) == 0) progress(row, total);
        }
    } while (row < total);
    return x.Save(path, error);
}

bool WriteXlsx(const EventsMT& m, const QString& path, QString* error, const EventsExport::Progress& progress) {
    // The library writes to a file name: a temporary file beside the target, renamed when whole.
    const QFileInfo target(path);
    // QTemporaryFile makes a unique name and deletes its file when the object is destroyed, so no
    // return below leaves a temporary file behind.
    QTemporaryFile tmp(target.absoluteDir().filePath(QStringLiteral(".events-XXXXXX.xlsx")));
    if (!tmp.open()) {
        if (error) *error = Reason(path, tmp.errorString());
        return false;
    }
    tmp.close();
    QByteArray tmpName = NarrowPath::Of(tmp.fileName());
    QByteArray tmpDir = NarrowPath::Of(target.absolutePath());
    // A folder whose name the library cannot be given (outside the ANSI code page on Windows):
    // the workbook is written in the temporary folder and moved into place when whole.
    std::unique_ptr<QTemporaryFile> elsewhere;
    // An empty result means the name cannot be handed to the library, either for the workbook file
    // or for the folder the library uses for its own scratch files.
    if (tmpName.isEmpty() || tmpDir.isEmpty()) {
        elsewhere = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("corvex-events-XXXXXX.xlsx")));
        if (!elsewhere->open()) {
            if (error) *error = Reason(path, elsewhere->errorString());
            return false;
        }
        elsewhere->close();
        tmpName = NarrowPath::Of(elsewhere->fileName());
        tmpDir = NarrowPath::Of(QDir::tempPath());
        if (tmpName.isEmpty() || tmpDir.isEmpty()) {
            if (error) *error = Reason(path, QStringLiteral("no folder the spreadsheet library can write to"));
            return false;
        }
    }
    QTemporaryFile& written = elsewhere ? *elsewhere : tmp;
    lxw_workbook_options options{};
    options.constant_memory = 1;  // rows go out in order: no table of every cell in memory
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &options);
    if (!wb) {
        if (error) *error = Reason(path, QStringLiteral("cannot create the workbook"));
        return false;
    }
    // The sheet name is cut to 31 characters. If the library still refuses it, a sheet with the
    // library's default name is added instead.
    lxw_worksheet* ws = workbook_add_worksheet(wb, m.GetTexts().Text(3).left(31).toUtf8().constData());
    if (!ws) ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, EventsMT::SpreadsheetFormat(m.GetTexts().Text(10)).toUtf8().constData());
    const int columns = m.columnCount();
    // Header row 0 goes out before any data row, because constant-memory mode needs the rows in
    // ascending order.
    for (int c = 0; c < columns; ++c) {
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), kWidths[c], nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), m.Caption(c).toUtf8().constData(), nullptr);
    }
    Descriptions descriptions(m);
    const EventNames& names = descriptions.Names();
    const int total = m.Count();
    lxw_error failed = LXW_NO_ERROR;
    // Stops at the first failed write; later rows are not attempted.
    for (int row = 0; row < total && failed == LXW_NO_ERROR; ++row) {
        const EventsMT::Event& e = m.At(row);
        const lxw_row_t r = lxw_row_t(row + 1);
        double serial;
        if (DateCell(e.seconds, &serial))
            failed = worksheet_write_number(ws, r, 0, serial, date);
        else
            failed = worksheet_write_string(ws, r, 0, m.CellText(row, EventsMT::EvTS, names).toUtf8().constData(),
                                            nullptr);
        if (failed == LXW_NO_ERROR)
            failed = worksheet_write_string(ws, r, 1, descriptions.Utf8Of(e.code).constData(), nullptr);
        if (failed == LXW_NO_ERROR) failed = worksheet_write_number(ws, r, 2, e.code, nullptr);
        if (failed == LXW_NO_ERROR && columns > EventsMT::PhNum && !e.phone.isEmpty())
            failed = worksheet_write_string(ws, r, 3, e.phone.toUtf8().constData(), nullptr);
        if (progress && (row & 0x3FFF) == 0) progress(row, total);
    }
    // The workbook is closed even after a failure so that it is freed; the close error counts only
    // when no write failed first.
    const lxw_error closed = workbook_close(wb);
    if (failed == LXW_NO_ERROR) failed = closed;
    if (failed != LXW_NO_ERROR) {
        if (error) *error = Reason(path, QString::fromUtf8(lxw_strerror(failed)));
        return false;
    }
    // The library's file is copied into place through the one writer: a failure there leaves
    // the earlier file as it was (removing it first and renaming would lose it on a failure).
    QFile workbook(written.fileName());
    if (!workbook.open(QIODevice::ReadOnly)) {
        if (error) *error = Reason(path, workbook.errorString());
        return false;
    }
    SafeFile out(path);
    // Open, copy and commit stop at the first step that fails, and SafeFile's message is passed on
    // as it stands.
    if (!out.Open() || !out.CopyFrom(workbook) || !out.Commit()) {
        if (error) *error = out.Error();
        return false;
    }
    return true;
}

QString CsvField(const QString& s) { return CsvCell::Of(s); }

bool WriteCsv(const EventsMT& m, const QString& path, QString* error, const EventsExport::Progress& progress) {
    const int columns = m.columnCount();
    Descriptions descriptions(m);
    const EventNames& names = descriptions.Names();
    QString text;
    text.reserve(qsizetype(m.Count() + 1) * 64);
    QStringList captions;
    for (int c = 0; c < columns; ++c) captions.append(m.Caption(c));
    text += CsvCell::Row(captions);
    for (int row = 0; row < m.Count(); ++row) {
        for (int c = 0; c < columns; ++c) {
            // The separator is added before the unknown-time check, so such a row still has every
            // column, starting with an empty one.
            if (c) text += CsvCell::kSeparator;
            // An unknown time is an empty cell: a spreadsheet takes nothing for a date.
            if (c == EventsMT::EvTS && !EventsMT::TimeKnown(m.At(row).seconds)) continue;
            // Descriptions come from the per-code cache; every other cell is the table's own text,
            // quoted as CsvCell requires.
            text += CsvField(c == EventsMT::EvText ? descriptions.Of(m.At(row).code) : m.CellText(row, c, names));
        }
        text += QStringLiteral("\r\n");
        if (progress && (row & 0x3FFF) == 0) progress(row, m.Count());
    }
    // The whole text is built in memory, then turned into file bytes by CsvCell::FileBytes and
    // handed to SafeFile in a single call.
    return SafeFile::WriteAll(path, CsvCell::FileBytes(text), error);
}

}  // namespace

bool EventsExport::FormatOfPath(const QString& path, Format* format) {
    // Compares the last suffix without regard to case: report.XLSX gives Xlsx and log.tar.csv
    // gives Csv. A name with no dot has an empty suffix, so the function returns false and leaves
    // *format untouched.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xls")) *format = Format::Xls;
    else if (ext == QLatin1String("xlsx")) *format = Format::Xlsx;
    else if (ext == QLatin1String("csv")) *format = Format::Csv;
    else return false;
    return true;
}

QString EventsExport::DefaultBaseName() {
    // Two-digit year, then month, day, 24-hour clock, minutes and seconds of local time, so
    // default names sort by time within a century.
    return QStringLiteral("Events_") + QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss"));
}

QStringList EventsExport::DialogFilters() {
    return {QStringLiteral("Microsoft Office Excel files (*.xls)"),
            QStringLiteral("Excel workbook (*.xlsx)"),
            QStringLiteral("CSV, semicolon separated (*.csv)")};
}

EventsExport::Format EventsExport::FormatOfFilter(const QString& filter) {
    // xlsx is tested first because "*.xls" is also a substring of the xlsx filter. A filter that
    // matches neither falls back to Xls.
    if (filter.contains(QLatin1String("*.xlsx"))) return Format::Xlsx;
    if (filter.contains(QLatin1String("*.csv"))) return Format::Csv;
    return Format::Xls;
}

QString EventsExport::Extension(Format format) {
    switch (format) {
        case Format::Xls: return QStringLiteral("xls");
        case Format::Xlsx: return QStringLiteral("xlsx");
        case Format::Csv: return QStringLiteral("csv");
    }
    return {};
}

bool EventsExport::Write(const EventsMT& model, const QString& path, Format format, QString* error,
                         const Progress& progress) {
    bool ok = false;
    switch (format) {
        case Format::Xls: ok = WriteXls(model, path, error, progress); break;
        case Format::Xlsx: ok = WriteXlsx(model, path, error, progress); break;
        case Format::Csv: ok = WriteCsv(model, path, error, progress); break;
    }
    // The closing done == total report comes only after success; the writers' own reports always
    // have done < total.
    if (ok && progress) progress(model.Count(), model.Count());
    return ok;
}

bool EventsExport::Write(const EventsMT& model, const QString& path, QString* error, const Progress& progress) {
    Format format;
    // A path whose extension names no format is refused before any file is touched.
    if (!FormatOfPath(path, &format)) {
        if (error) *error = Reason(path, QStringLiteral("the name must end in .xls, .xlsx or .csv"));
        return false;
    }
    return Write(model, path, format, error, progress);
}

QJsonArray EventsExport::ToJson(const EventsMT& model) {
    QJsonArray out;
    const EventNames names = model.Names();
    for (int row = 0; row < model.Count(); ++row) {
        const EventsMT::Event& e = model.At(row);
        QJsonObject o;
        const QDateTime t = EventsMT::ToDateTime(e.seconds);
        // An unknown or unconvertible time becomes JSON null, while "seconds" still carries the
        // raw value the unit sent.
        o.insert(QStringLiteral("timestamp"), EventsMT::TimeKnown(e.seconds) && t.isValid()
                                                  ? QJsonValue(t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                                                  : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("seconds"), double(e.seconds));
        o.insert(QStringLiteral("code"), int(e.code));
        o.insert(QStringLiteral("description"), EventsMT::Describe(e.code, names, model.GetTexts()));
        if (model.PhoneColumnShown()) o.insert(QStringLiteral("phone"), e.phone);
        out.append(o);
    }
    return out;
}

}  // namespace corvex
