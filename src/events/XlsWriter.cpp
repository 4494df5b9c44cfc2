#include "events/XlsWriter.h"

#include <QFile>

#include <cstring>

#include "files/SafeFile.h"

namespace corvex {
namespace {

// Record types of the workbook stream.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kColInfo = 0x007D,
    kWindow2 = 0x023E,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
};
constexpr int kMaxRecordData = 8224;
constexpr quint16 kGeneralXf = 15;  // the first cell format after the 15 style formats
constexpr quint16 kDateXf = 16;
constexpr quint16 kDateFormatIndex = 164;  // first number format a workbook may define

void Put8(QByteArray& b, quint8 v) { b.append(char(v)); }
void Put16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Put32(QByteArray& b, quint32 v) {
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}
void PutDouble(QByteArray& b, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(b, quint32(bits & 0xFFFFFFFFu));
    Put32(b, quint32(bits >> 32));
}
void Set32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void Record(QByteArray& out, quint16 type, const QByteArray& data) {
    Put16(out, type);
    Put16(out, quint16(data.size()));
    out.append(data);
}

bool Fits8Bit(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// Characters with their option byte: 8-bit where every character fits, else UTF-16LE.
void PutChars(QByteArray& b, const QString& s) {
    if (Fits8Bit(s)) {
        Put8(b, 0);
        for (QChar c : s) Put8(b, quint8(c.unicode()));
    } else {
        Put8(b, 1);
        for (QChar c : s) Put16(b, c.unicode());
    }
}

QByteArray ShortString(const QString& s) {
    QByteArray b;
    const QString t = s.left(255);
    Put8(b, quint8(t.size()));
    PutChars(b, t);
    return b;
}

QByteArray LongString(const QString& s) {
    QByteArray b;
    const QString t = s.left(32767);
    Put16(b, quint16(t.size()));
    PutChars(b, t);
    return b;
}

QByteArray Bof(quint16 kind) {
    QByteArray d;
    Put16(d, 0x0600);  // BIFF8
    Put16(d, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    Put16(d, 0x0DBB);  // build
    Put16(d, 0x07CC);  // year
    Put32(d, 0);
    Put32(d, 0x06);
    return d;
}

QByteArray Xf(quint16 font, quint16 format, bool style) {
    QByteArray d;
    Put16(d, font);
    Put16(d, format);
    Put16(d, style ? 0xFFF5 : 0x0001);  // locked; a style format has no parent
    Put8(d, 0x20);                      // bottom aligned
    Put8(d, 0);
    Put8(d, 0);
    Put8(d, style ? 0xF4 : (format ? 0x04 : 0x00));
    Put32(d, 0);
    Put32(d, 0);
    Put16(d, 0x20C0);  // automatic pattern colours
    return d;
}

}  // namespace

XlsWriter::XlsWriter() = default;

void XlsWriter::AddSheet(const QString& name) {
    Sheet s;
    // Characters a sheet name may not hold.
    QString clean = name;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) clean.replace(bad, QLatin1Char('_'));
    s.name = clean.left(31);
    if (s.name.isEmpty()) s.name = QStringLiteral("Sheet%1").arg(sheets_.size() + 1);
    sheets_.append(std::move(s));
}

void XlsWriter::SetColumnWidth(int column, double characters) {
    if (sheets_.isEmpty()) AddSheet({});
    if (column < 0 || column >= kMaxColumns) return;
    const int width = qBound(0, int(characters * 256 + 0.5), 0xFFFF);
    for (Column& c : sheets_.last().columns)
        if (c.first == column) {
            c.width = width;
            return;
        }
    sheets_.last().columns.append({column, width});
}

QByteArray* XlsWriter::Cell(int row, int column, quint16 record, quint16 length, quint16 xf) {
    if (sheets_.isEmpty()) AddSheet({});
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) return nullptr;
    Sheet& s = sheets_.last();
    s.rows = qMax(s.rows, row + 1);
    s.cols = qMax(s.cols, column + 1);
    Put16(s.cells, record);
    Put16(s.cells, length);
    Put16(s.cells, quint16(row));
    Put16(s.cells, quint16(column));
    Put16(s.cells, xf);
    return &s.cells;
}

bool XlsWriter::WriteNumber(int row, int column, double value) { return PutNumber(row, column, value, kGeneralXf); }

// A date is a number that the date format shows as one.
bool XlsWriter::WriteDateTime(int row, int column, double serial) { return PutNumber(row, column, serial, kDateXf); }

bool XlsWriter::PutNumber(int row, int column, double value, quint16 xf) {
    QByteArray* b = Cell(row, column, kNumber, 14, xf);
    if (!b) return false;
    PutDouble(*b, value);
    return true;
}

quint32 XlsWriter::StringIndex(const QString& text) {
    const auto it = stringIndex_.constFind(text);
    if (it != stringIndex_.constEnd()) return it.value();
    const quint32 i = quint32(strings_.size());
    strings_.append(text);
    stringIndex_.insert(text, i);
    return i;
}

bool XlsWriter::WriteString(int row, int column, const QString& text) {
    QByteArray* b = Cell(row, column, kLabelSst, 10, kGeneralXf);
    if (!b) return false;
    Put32(*b, StringIndex(text.left(32767)));
    ++stringRefs_;
    return true;
}

QByteArray XlsWriter::WorkbookStream() const {
    QList<Sheet> sheets = sheets_;
    if (sheets.isEmpty()) sheets.append(Sheet{QStringLiteral("Sheet1"), {}, {}, 0, 0});

    QByteArray out;
    Record(out, kBof, Bof(0x0005));
    {
        QByteArray d;
        Put16(d, 1200);  // text is Unicode
        Record(out, kCodePage, d);
    }
    {
        QByteArray d;
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0x3000);
        Put16(d, 0x2000);
        Put16(d, 0x0038);
        Put16(d, 0);  // active sheet
        Put16(d, 0);  // first visible tab
        Put16(d, 1);  // selected tabs
        Put16(d, 0x0258);
        Record(out, kWindow1, d);
    }
    // Readers expect fonts 0 to 3 and skip index 4; five plain ones.
    for (int i = 0; i < 5; ++i) {
        QByteArray d;
        Put16(d, 200);  // 10 points
        Put16(d, 0);
        Put16(d, 0x7FFF);
        Put16(d, 400);
        Put16(d, 0);
        Put8(d, 0);
        Put8(d, 0);
        Put8(d, 0);
        Put8(d, 0);
        d.append(ShortString(QStringLiteral("Arial")));
        Record(out, kFont, d);
    }
    {
        QByteArray d;
        Put16(d, kDateFormatIndex);
        d.append(LongString(dateFormat_));
        Record(out, kFormat, d);
    }
    for (int i = 0; i < 15; ++i) Record(out, kXf, Xf(0, 0, true));
    Record(out, kXf, Xf(0, 0, false));
    Record(out, kXf, Xf(0, kDateFormatIndex, false));
    {
        QByteArray d;
        Put16(d, 0x8000);  // built-in style 0 ("Normal") on format 0
        Put8(d, 0);
        Put8(d, 0xFF);
        Record(out, kStyle, d);
    }
    QList<qsizetype> sheetOffsetAt;
    for (const Sheet& s : sheets) {
        QByteArray d;
        Put32(d, 0);  // where the sheet starts, set below
        Put8(d, 0);   // visible
        Put8(d, 0);   // worksheet
        d.append(ShortString(s.name));
        sheetOffsetAt.append(out.size() + 4);
        Record(out, kBoundSheet, d);
    }

    // Shared strings: a string never straddles two records here (none is near the record
    // size), so a full record is simply followed by a CONTINUE that starts with a whole string.
    const quint32 unique = quint32(strings_.size());
    const quint32 perBucket = qMax<quint32>(8, (unique + 127) / 128);
    QByteArray ext;
    Put16(ext, quint16(perBucket));
    {
        QByteArray rec;
        Put32(rec, stringRefs_);
        Put32(rec, unique);
        quint16 type = kSst;
        for (quint32 i = 0; i < unique; ++i) {
            const QByteArray s = LongString(strings_[int(i)]);
            if (rec.size() + s.size() > kMaxRecordData) {
                Record(out, type, rec);
                rec.clear();
                type = kContinue;
            }
            if (i % perBucket == 0) {
                Put32(ext, quint32(out.size() + 4 + rec.size()));  // stream position of the string
                Put16(ext, quint16(4 + rec.size()));                // from the start of its record
                Put16(ext, 0);
            }
            rec.append(s);
        }
        Record(out, type, rec);
    }
    Record(out, kExtSst, ext);
    Record(out, kEof, {});

    for (int n = 0; n < sheets.size(); ++n) {
        const Sheet& s = sheets[n];
        Set32(out, sheetOffsetAt[n], quint32(out.size()));
        Record(out, kBof, Bof(0x0010));
        for (const Column& c : s.columns) {
            QByteArray d;
            Put16(d, quint16(c.first));
            Put16(d, quint16(c.first));
            Put16(d, quint16(c.width));
            Put16(d, kGeneralXf);
            Put16(d, 0);
            Put16(d, 0);
            Record(out, kColInfo, d);
        }
        {
            QByteArray d;
            Put32(d, 0);
            Put32(d, quint32(s.rows));
            Put16(d, 0);
            Put16(d, quint16(s.cols));
            Put16(d, 0);
            Record(out, kDimensions, d);
        }
        out.append(s.cells);
        {
            QByteArray d;
            Put16(d, n == 0 ? 0x06B6 : 0x00B6);  // grid, headers, zeros; the first one selected
            Put16(d, 0);
            Put16(d, 0);
            Put16(d, 0x40);
            Put16(d, 0);
            Put16(d, 0);
            Put16(d, 0);
            Put32(d, 0);
            Record(out, kWindow2, d);
        }
        Record(out, kEof, {});
    }
    return out;
}

// The compound file: a header sector, then the stream's sectors, the directory sector and the
// allocation-table sectors (with their extension sectors beyond 109 of them). Streams shorter
// than 4,096 bytes would belong in the small-block stream; the stream is padded instead, which
// readers accept since the records end at the last EOF.
QByteArray XlsWriter::CompoundFile(const QString& streamName, QByteArray stream) {
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
    constexpr int kSector = 512;
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    quint32 fat = 1, difat = 0;
    for (;;) {
        const quint32 total = streamSectors + 1 + fat + difat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fat && needDifat == difat) break;
        fat = needFat;
        difat = needDifat;
    }
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fat;

    QByteArray out;
    out.reserve((1 + qsizetype(streamSectors) + 1 + fat + difat) * kSector);
    // Header.
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(QByteArray(16, '\0'));
    Put16(out, 0x003E);
    Put16(out, 0x0003);
    Put16(out, 0xFFFE);
    Put16(out, 9);  // 512-byte sectors
    Put16(out, 6);  // 64-byte small sectors
    out.append(QByteArray(6, '\0'));
    Put32(out, 0);  // directory sectors (version 3: 0)
    Put32(out, fat);
    Put32(out, dirSector);
    Put32(out, 0);
    Put32(out, 0x1000);
    Put32(out, kEnd);  // no small-block allocation table
    Put32(out, 0);
    Put32(out, difat ? firstDifat : kEnd);
    Put32(out, difat);
    for (quint32 i = 0; i < 109; ++i) Put32(out, i < fat ? firstFat + i : kFree);

    // The stream.
    out.append(stream);
    out.append(QByteArray(qsizetype(streamSectors) * kSector - stream.size(), '\0'));

    // Directory: the root, the stream, two empty entries.
    const auto entry = [&out](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        const QString n = name.left(31);
        for (QChar c : n) Put16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        Put16(e, n.isEmpty() ? 0 : quint16((n.size() + 1) * 2));
        Put8(e, type);
        Put8(e, 1);  // black
        Put32(e, kFree);
        Put32(e, kFree);
        Put32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        Put32(e, start);
        Put32(e, size);
        Put32(e, 0);
        out.append(e);
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(streamName, 2, kFree, 0, quint32(stream.size()));
    entry({}, 0, kFree, 0, 0);
    entry({}, 0, kFree, 0, 0);

    // Allocation table.
    QByteArray table;
    for (quint32 i = 0; i < streamSectors; ++i) Put32(table, i + 1 < streamSectors ? i + 1 : kEnd);
    Put32(table, kEnd);  // directory
    for (quint32 i = 0; i < fat; ++i) Put32(table, kFatSect);
    for (quint32 i = 0; i < difat; ++i) Put32(table, kDifSect);
    while (table.size() < qsizetype(fat) * kSector) Put32(table, kFree);
    out.append(table);

    // Extension of the allocation-table list: 127 sector numbers and the next extension sector.
    for (quint32 d = 0; d < difat; ++d) {
        QByteArray s;
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 index = 109 + d * 127 + k;
            Put32(s, index < fat ? firstFat + index : kFree);
        }
        Put32(s, d + 1 < difat ? firstDifat + d + 1 : kEnd);
        out.append(s);
    }
    return out;
}

QByteArray XlsWriter::FileBytes() const {
    return CompoundFile(QStringLiteral("Workbook"), WorkbookStream());
}

bool XlsWriter::Save(const QString& path, QString* error) const {
    return SafeFile::WriteAll(path, FileBytes(), error);
}

}  // namespace corvex
