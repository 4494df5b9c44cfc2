// The .xls writer on its own, read back by xlrd.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EventsFixture.h"
#include "events/XlsWriter.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// The helper uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. On
// failure it returns an empty array, so the caller's size ASSERT stops the test.
QJsonArray SaveAndRead(const XlsWriter& x, const QTemporaryDir& dir, const char* name) {
    const QString path = dir.filePath(QLatin1String(name));
    QString error;
    EXPECT_TRUE(x.Save(path, &error)) << error.toStdString();
    QString failure;
    const QJsonArray sheets = ReadBack(path, &failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    return sheets;
}

// The cell object carries "t" for the reader's type and "v" for its value.
QJsonObject CellOf(const QJsonArray& sheets, int sheet, int row, int column) {
    return sheets[sheet][QStringLiteral("rows")][row][column].toObject();
}

}  // namespace

TEST(XlsWriter, TextNumbersAndDatesReadBack) {
    QTemporaryDir dir;
    XlsWriter x;
    // The date format only sets how dates are displayed; the reader reports a date cell by its
    // type and an ISO value.
    x.SetDateFormat(QStringLiteral("dd.mm.yyyy hh:mm:ss"));
    x.AddSheet(QStringLiteral("Събития"));
    x.SetColumnWidth(0, 20);
    // This string is 255 copies of a character outside Latin-1, so it needs the two-byte string
    // form at its full length.
    const QString longText(255, QChar(0x0416));
    EXPECT_TRUE(x.WriteString(0, 0, QStringLiteral("Plain")));
    EXPECT_TRUE(x.WriteString(0, 1, QStringLiteral("Отпадане на захранването")));
    // Writing the same text again must reuse the shared string rather than break its reference.
    EXPECT_TRUE(x.WriteString(0, 2, QStringLiteral("Plain")));  // the same shared string again
    // The text uses Latin-1 letters only, so it can take the compressed single-byte form.
    EXPECT_TRUE(x.WriteString(0, 3, QStringLiteral("Ünïcödé Latin-1")));
    EXPECT_TRUE(x.WriteNumber(1, 0, 86));
    EXPECT_TRUE(x.WriteNumber(1, 1, -0.125));
    // SerialOfSeconds turns Unix seconds into a spreadsheet serial; 1700000000 must read back as
    // 2023-11-14T22:13:20.
    EXPECT_TRUE(x.WriteDateTime(1, 2, XlsWriter::SerialOfSeconds(1700000000)));
    EXPECT_TRUE(x.WriteString(2, 0, longText));
    // kMaxRows and kMaxColumns are one past the last valid index, so writes at them are refused.
    EXPECT_FALSE(x.WriteNumber(XlsWriter::kMaxRows, 0, 1));
    EXPECT_FALSE(x.WriteNumber(0, XlsWriter::kMaxColumns, 1));

    const QJsonArray sheets = SaveAndRead(x, dir, "cells.xls");
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0][QStringLiteral("name")].toString(), QStringLiteral("Събития"));
    EXPECT_EQ(CellOf(sheets, 0, 0, 0)[QStringLiteral("v")].toString(), QStringLiteral("Plain"));
    EXPECT_EQ(CellOf(sheets, 0, 0, 1)[QStringLiteral("v")].toString(), QStringLiteral("Отпадане на захранването"));
    EXPECT_EQ(CellOf(sheets, 0, 0, 2)[QStringLiteral("v")].toString(), QStringLiteral("Plain"));
    EXPECT_EQ(CellOf(sheets, 0, 0, 3)[QStringLiteral("v")].toString(), QStringLiteral("Ünïcödé Latin-1"));
    EXPECT_EQ(CellOf(sheets, 0, 1, 0)[QStringLiteral("t")].toString(), QStringLiteral("number"));
    EXPECT_EQ(CellOf(sheets, 0, 1, 0)[QStringLiteral("v")].toDouble(), 86);
    EXPECT_EQ(CellOf(sheets, 0, 1, 1)[QStringLiteral("v")].toDouble(), -0.125);
    EXPECT_EQ(CellOf(sheets, 0, 1, 2)[QStringLiteral("t")].toString(), QStringLiteral("date"));
    EXPECT_EQ(CellOf(sheets, 0, 1, 2)[QStringLiteral("v")].toString(), QStringLiteral("2023-11-14T22:13:20"));
    EXPECT_EQ(CellOf(sheets, 0, 2, 0)[QStringLiteral("v")].toString(), longText);
}

// Thousands of different strings fill the shared string table beyond one record: the strings
// that start a continuation record read back whole.
TEST(XlsWriter, SharedStringsAcrossContinuationRecords) {
    QTemporaryDir dir;
    XlsWriter x;
    x.AddSheet(QStringLiteral("Strings"));
    // 3000 distinct strings overflow one record of the shared string table, which forces
    // continuation records.
    const int n = 3000;
    for (int i = 0; i < n; ++i)
        x.WriteString(i, i % 2, QStringLiteral("Вход %1 е активиран%2").arg(i).arg(i % 2 ? QStringLiteral(" ok") : QString()));
    const QJsonArray sheets = SaveAndRead(x, dir, "strings.xls");
    ASSERT_EQ(sheets.size(), 1);
    const QJsonArray rows = sheets[0][QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(rows[i][i % 2][QStringLiteral("v")].toString(),
                  QStringLiteral("Вход %1 е активиран%2").arg(i).arg(i % 2 ? QStringLiteral(" ok") : QString()))
            << i;
}

// More than 109 allocation-table sectors (a stream above about 7 MB) needs the extension
// list; a second sheet takes what the first cannot hold.
TEST(XlsWriter, LargeWorkbookWithTwoSheets) {
    QTemporaryDir dir;
    XlsWriter x;
    // 120,000 rows exceed kMaxRows, so part of the data has to go on a second sheet.
    const int rows = 120000;
    x.AddSheet(QStringLiteral("One"));
    for (int r = 0; r < rows; ++r) {
        // Sheet Two is added at the first row the first sheet cannot hold, and later writes go to
        // it.
        if (r == XlsWriter::kMaxRows) x.AddSheet(QStringLiteral("Two"));
        // The row index starts again at 0 on sheet Two.
        const int row = r % XlsWriter::kMaxRows;
        for (int c = 0; c < 4; ++c) x.WriteNumber(row, c, r * 4 + c);
    }
    // 110 × 128 × 512 = 7,208,960 bytes. Each 512-byte allocation sector indexes 128 sectors of
    // 512 bytes, so this size needs more than 109 of them.
    EXPECT_GT(x.FileBytes().size(), 110 * 128 * 512);
    const QJsonArray sheets = SaveAndRead(x, dir, "large.xls");
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0][QStringLiteral("rows")].toArray().size(), XlsWriter::kMaxRows);
    EXPECT_EQ(sheets[1][QStringLiteral("rows")].toArray().size(), rows - XlsWriter::kMaxRows);
    // The last row goes on sheet Two at index rows − kMaxRows − 1, and its column 3 holds 119,999
    // × 4 + 3 = 479,999.
    EXPECT_EQ(CellOf(sheets, 1, rows - XlsWriter::kMaxRows - 1, 3)[QStringLiteral("v")].toDouble(), (rows - 1) * 4 + 3);
}
