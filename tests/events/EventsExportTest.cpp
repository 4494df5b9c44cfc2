// The event table written as .xls, .xlsx and .csv and read back by readers of their own.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include "EventsFixture.h"
#include "ToolProcesses.h"
#include "events/EventsExport.h"
#include "i18n/CsvCell.h"
#include "i18n/Texts.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// Each test gets a fresh fixture, so every Fill or Append starts from an empty event table, and
// every written file lands in this test's own temporary folder.
class EventsExportTest : public EventsFixture {
protected:
    // 1,000 events over every kind of code, with Cyrillic names for the inputs and outputs.
    void Fill() {
        // The names are set before any rows exist; the table builds its descriptions from them, so
        // row 3 (code 11) reads "Аварийен бутон (IN1) ...".
        InOut().In1TxtEdit->SetText(QStringLiteral("Аварийен бутон"));
        InOut().In2TxtEdit->SetText(QStringLiteral("Врата; \"главна\""));  // the separator and quotes
        InOut().Out1TxtEdit->SetText(QStringLiteral("Сирена"));
        // Sixteen codes are cycled, so row i has codes[i % 16]: row 17 gets 2 and row 7 gets 21.
        // Six of them (70, 75, 78, 80, 85, 86) fall in the 70–99 range that carries a phone
        // number.
        const int codes[] = {1, 2, 3, 11, 10, 13, 12, 21, 20, 70, 75, 78, 80, 85, 86, 300};
        QList<EventsMT::Event> rows;
        for (int i = 0; i < 1000; ++i) {
            const int code = codes[i % std::size(codes)];
            const bool phone = code >= 70 && code < 100;
            // Events are 3607 seconds apart from 1700000000, so row i sits at 1700000000 + 3607·i.
            // Phone rows get "+3598881" plus i padded to five digits, so i = 42 gives
            // "+359888100042". Because of the leading plus, CSV neutralises every such number.
            rows.append({1700000000 + qint64(i) * 3607, quint16(code), phone ? QStringLiteral("+3598881%1").arg(i, 5, 10, QLatin1Char('0')) : QString()});
        }
        // Row 7 has code 21, so only its time changes; ExpectSameAsTable takes it through the
        // unknown-time branch.
        rows[7].seconds = 0;  // 1970: no unit's clock holds it, "?" and the row kept
        // Row 9 has code 70, a phone code, so the formula replaces a real number and must come
        // back apostrophed in CSV and unchanged in the workbooks.
        rows[9].phone = QStringLiteral("=cmd|' /C calc'!A0");  // a formula from a hostile unit
        Model().Append(rows);
    }

    // The reader's sheets are checked cell by cell against what the model displays. datesAreCells
    // is true for the two workbook formats, where times must be typed date cells; for CSV it is
    // false, and every cell is text.
    void ExpectSameAsTable(const QString& path, bool datesAreCells) {
        QString failure;
        const QJsonArray sheets = ReadBack(path, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_EQ(sheets.size(), 1);
        const QJsonArray rows = sheets[0][QStringLiteral("rows")].toArray();
        // The file has one header row followed by one row per event, so 1,000 events read back as
        // 1,001 rows.
        ASSERT_EQ(rows.size(), Model().Count() + 1);
        const int columns = Model().columnCount();
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(rows[0][c][QStringLiteral("v")].toString(), Model().Caption(c));
        for (int r = 0; r < Model().Count(); ++r) {
            const QJsonArray cells = rows[r + 1].toArray();
            const EventsMT::Event& e = Model().At(r);
            const QJsonObject ts = cells[EventsMT::EvTS].toObject();
            // Times are known only from 2000-01-01 through 2099-12-31. The edge-case test pins
            // both ends: 946684800 is known and 946684799 is not.
            if (!EventsMT::TimeKnown(e.seconds)) {
                // "?" as text in a workbook, an empty cell in CSV.
                ASSERT_EQ(Cell(r, EventsMT::EvTS), QStringLiteral("?")) << r;
                // Both branches expect the reader to report the cell as text; the workbook holds
                // "?", while CSV leaves the cell empty.
                ASSERT_EQ(ts[QStringLiteral("t")].toString(), QStringLiteral("text")) << r;
                ASSERT_EQ(ts[QStringLiteral("v")].toString(), datesAreCells ? QStringLiteral("?") : QString()) << r;
            } else if (datesAreCells) {
                ASSERT_EQ(ts[QStringLiteral("t")].toString(), QStringLiteral("date")) << r;
                // A known time must read back as the same instant that EventsMT::ToDateTime gives,
                // with no time zone, to the second.
                ASSERT_EQ(ts[QStringLiteral("v")].toString(),
                          EventsMT::ToDateTime(e.seconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                    << r;
            } else {
                // CSV carries the timestamp as the very text the table shows.
                ASSERT_EQ(ts[QStringLiteral("v")].toString(), Cell(r, EventsMT::EvTS)) << r;
            }
            ASSERT_EQ(cells[EventsMT::EvText][QStringLiteral("v")].toString(), Cell(r, EventsMT::EvText)) << r;
            const QJsonValue code = cells[EventsMT::EvCode][QStringLiteral("v")];
            // A workbook gives the code back as a number and CSV as a string. Both are turned into
            // an int before they are compared.
            ASSERT_EQ(code.isString() ? code.toString().toInt() : int(code.toDouble()), e.code) << r;
            // The phone column exists only when the model shows more than PhNum columns; with
            // three columns, as in ColumnsAsShown, it is skipped.
            if (columns > EventsMT::PhNum) {
                // CSV: what a spreadsheet would run as a formula starts with an apostrophe.
                const bool neutral = !datesAreCells && CsvCell::LooksLikeFormula(e.phone);
                ASSERT_EQ(cells[EventsMT::PhNum][QStringLiteral("v")].toString(),
                          neutral ? QLatin1Char('\'') + e.phone : e.phone)
                    << r;
            }
        }
    }

    // The folder, and every file written into it, is removed when the fixture is destroyed.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(EventsExportTest, EveryFormatReadsBackAsTheTable) {
    // The session must connect before Fill, because Fill writes input names into the settings that
    // the table's descriptions use.
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    // The language is switched before Fill, so the captions and descriptions that are checked come
    // out in Bulgarian.
    session->GetTexts().SetLanguageIndex(Texts::Bulgarian);
    Fill();
    // This guard checks that the Cyrillic input name really reached the descriptions; otherwise
    // the round trip below could pass on English text alone.
    ASSERT_TRUE(Cell(3, EventsMT::EvText).startsWith(QStringLiteral("Аварийен бутон (IN1) ")));
    for (const char* name : {"events.xls", "events.xlsx", "events.csv"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        QString error;
        ASSERT_TRUE(EventsExport::Write(Model(), path, &error)) << error.toStdString();
        // Only .csv is treated as having dates that are not cells. The loop reuses one model for
        // all three files, so any difference between them comes from the writer.
        ExpectSameAsTable(path, !path.endsWith(QLatin1String(".csv")));
    }
}

// A folder named in Bulgarian and Lithuanian: on Windows such a name may lie outside the code
// page through which the spreadsheet library opens its file, and the export still lands there whole.
TEST_F(EventsExportTest, FolderNamedOutsideTheAnsiCodePage) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Fill();
    // The Cyrillic and Lithuanian letters cannot all be written in one legacy single-byte code
    // page.
    const QString folder = dir.filePath(QStringLiteral("Събития ąčęėįšųūž"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Here .xlsx comes first, the reverse of the earlier test, so no format relies on another
    // having written before it.
    for (const char* name : {"events.xlsx", "events.xls", "events.csv"}) {
        SCOPED_TRACE(name);
        const QString path = QDir(folder).filePath(QLatin1String(name));
        QString error;
        ASSERT_TRUE(EventsExport::Write(Model(), path, &error)) << error.toStdString();
        ExpectSameAsTable(path, !path.endsWith(QLatin1String(".csv")));
    }
    // Nothing but the three files is left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A time no unit's clock can hold (outside 2000-2099: 0, before 1970, year 36812) is "?" as a
// text cell in both workbooks; the second on either side of the years decides, and the row stays.
TEST_F(EventsExportTest, TimesNoUnitCanHoldAreTextCellsAndTheRowIsKept) {
    // The cases come in pairs one second apart at each end of the accepted range, so both bounds
    // are shown to be inclusive. A null date means "?" as text.
    const struct {
        qint64 seconds;
        const char* date;  // nullptr: "?" as text
    } cases[] = {
        {0, nullptr},
        {-5, nullptr},
        {qint64(1) << 40, nullptr},
        {946684799, nullptr},              // 1999-12-31 23:59:59
        {946684800, "2000-01-01T00:00:00"},
        {4102444799, "2099-12-31T23:59:59"},
        {4102444800, nullptr},             // 2100-01-01 00:00:00
    };
    QList<EventsMT::Event> rows;
    // Every case uses code 2 with no phone, so only the timestamp differs from row to row.
    for (const auto& c : cases) rows.append({c.seconds, 2, {}});
    Model().Append(rows);
    // Every row is kept, including those with impossible times; none is dropped on Append.
    ASSERT_EQ(Model().Count(), int(std::size(cases)));
    for (const char* name : {"edges.xls", "edges.xlsx"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        QString error;
        ASSERT_TRUE(EventsExport::Write(Model(), path, &error)) << error.toStdString();
        QString failure;
        const QJsonArray sheets = ReadBack(path, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QJsonArray read = sheets[0][QStringLiteral("rows")].toArray();
        ASSERT_EQ(read.size(), Model().Count() + 1);
        for (int r = 0; r < Model().Count(); ++r) {
            const auto& c = cases[r];
            SCOPED_TRACE(c.seconds);
            const QJsonObject ts = read[r + 1][EventsMT::EvTS].toObject();
            if (c.date) {
                EXPECT_EQ(ts[QStringLiteral("t")].toString(), QStringLiteral("date"));
                EXPECT_EQ(ts[QStringLiteral("v")].toString(), QLatin1String(c.date));
            } else {
                EXPECT_EQ(ts[QStringLiteral("t")].toString(), QStringLiteral("text"));
                EXPECT_EQ(ts[QStringLiteral("v")].toString(), QStringLiteral("?"));
            }
            // The description still matches the table for the rows that show "?", which shows the
            // row itself is written whole.
            EXPECT_EQ(read[r + 1][EventsMT::EvText][QStringLiteral("v")].toString(), Cell(r, EventsMT::EvText));
        }
    }
    // The same rows in CSV, JSON and the table.
    const QString csvPath = dir.filePath(QStringLiteral("edges.csv"));
    QString error;
    ASSERT_TRUE(EventsExport::Write(Model(), csvPath, &error)) << error.toStdString();
    QString failure;
    const QJsonArray csvSheets = ReadBack(csvPath, &failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QJsonArray csv = csvSheets[0][QStringLiteral("rows")].toArray();
    // ToJson has no header row, so its index r matches the table row r, while CSV row r is csv[r +
    // 1].
    const QJsonArray json = EventsExport::ToJson(Model());
    ASSERT_EQ(csv.size(), Model().Count() + 1);
    ASSERT_EQ(json.size(), Model().Count());
    for (int r = 0; r < Model().Count(); ++r) {
        SCOPED_TRACE(cases[r].seconds);
        const QString date = cases[r].date ? QString::fromLatin1(cases[r].date) : QString();
        // An unknown time shows up three ways: "?" in the table, an empty cell in CSV and a null
        // timestamp in JSON.
        EXPECT_EQ(Cell(r, EventsMT::EvTS) == QStringLiteral("?"), date.isEmpty());
        EXPECT_EQ(csv[r + 1][EventsMT::EvTS][QStringLiteral("v")].toString().isEmpty(), date.isEmpty());
        EXPECT_EQ(json[r][QStringLiteral("timestamp")].isNull(), date.isEmpty());
        if (!date.isEmpty()) {
            EXPECT_EQ(json[r][QStringLiteral("timestamp")].toString(), date);
        }
        // The raw seconds survive even when the timestamp is null: -5 stays -5 and 2^40 stays
        // 1099511627776, which a double holds exactly.
        EXPECT_EQ(json[r][QStringLiteral("seconds")].toDouble(), double(cases[r].seconds));
    }
}

// CSV cells that a spreadsheet would run as formulas are neutralised (the OWASP way: a leading
// apostrophe, quoted); a phone number keeps every digit and its plus.
TEST_F(EventsExportTest, CsvCellsNeverRunAsFormulas) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    // Input 1's name is itself a formula, so the description of the code-11 row starts with one
    // and must be neutralised as well.
    InOut().In1TxtEdit->SetText(QStringLiteral("=2+3"));
    // Each phone row uses code 80. The cases start with =, @, - or a tab, or with + (a real
    // number); the last one, bare digits, must pass through unchanged.
    const QStringList phones = {QStringLiteral("=1+1"), QStringLiteral("@SUM(1;2)"), QStringLiteral("=cmd|' /C calc'!A0"),
                                QStringLiteral("-2+3"), QStringLiteral("\t=1"), QStringLiteral("+37060012345"),
                                QStringLiteral("37060012345")};
    QList<EventsMT::Event> rows;
    for (const QString& p : phones) rows.append({1700000000, 80, p});
    // This row comes after the seven phone rows, so its description is at file row 8 (the header
    // plus seven).
    rows.append({1700000000, 11, {}});  // input 1 activated: its name starts the description
    Model().Append(rows);
    const QString path = dir.filePath(QStringLiteral("formulas.csv"));
    QString error;
    ASSERT_TRUE(EventsExport::Write(Model(), path, &error)) << error.toStdString();
    QString failure;
    const QJsonArray sheets = ReadBack(path, &failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QJsonArray read = sheets[0][QStringLiteral("rows")].toArray();
    ASSERT_EQ(read.size(), rows.size() + 1);
    // Each value keeps every character after the added apostrophe; "+37060012345" still has its
    // plus and all its digits.
    const QStringList expected = {QStringLiteral("'=1+1"), QStringLiteral("'@SUM(1;2)"),
                                  QStringLiteral("'=cmd|' /C calc'!A0"), QStringLiteral("'-2+3"),
                                  QStringLiteral("'\t=1"), QStringLiteral("'+37060012345"),
                                  QStringLiteral("37060012345")};
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(read[r + 1][EventsMT::PhNum][QStringLiteral("v")].toString(), expected[r]) << r;
    const QString description = read[expected.size() + 1][EventsMT::EvText][QStringLiteral("v")].toString();
    EXPECT_TRUE(description.startsWith(QStringLiteral("'=2+3 (IN1) "))) << description.toStdString();
    // No cell of the file starts as a formula.
    for (const QJsonValue& row : read)
        for (const QJsonValue& cell : row.toArray())
            EXPECT_FALSE(CsvCell::LooksLikeFormula(cell[QStringLiteral("v")].toString())) << cell[QStringLiteral("v")].toString().toStdString();
}

// A unit without inputs 3 and 4 shows no phone column, and the file has none either.
TEST_F(EventsExportTest, ColumnsAsShown) {
    // The second argument 2.2 gives a unit without inputs 3 and 4, so the table hides the phone
    // column.
    ASSERT_TRUE(ConnectAs(4.21, 2.2));
    Fill();
    // With three columns, ExpectSameAsTable's phone check would be skipped. Here the header width
    // is checked directly.
    ASSERT_EQ(Model().columnCount(), 3);
    for (const char* name : {"three.xls", "three.xlsx", "three.csv"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        QString error;
        ASSERT_TRUE(EventsExport::Write(Model(), path, &error)) << error.toStdString();
        QString failure;
        const QJsonArray sheets = ReadBack(path, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(sheets[0][QStringLiteral("rows")][0].toArray().size(), 3);
        // No language is set in this test, so the third caption is the English "Code".
        EXPECT_EQ(sheets[0][QStringLiteral("rows")][0][2][QStringLiteral("v")].toString(), QStringLiteral("Code"));
    }
}

TEST_F(EventsExportTest, NamesFormatsAndFailures) {
    EventsExport::Format f;
    // The extension is matched without regard to case, and the folder part of the path plays no
    // role.
    EXPECT_TRUE(EventsExport::FormatOfPath(QStringLiteral("a/Events_1.XLS"), &f));
    EXPECT_EQ(f, EventsExport::Format::Xls);
    EXPECT_TRUE(EventsExport::FormatOfPath(QStringLiteral("x.xlsx"), &f));
    EXPECT_EQ(f, EventsExport::Format::Xlsx);
    EXPECT_TRUE(EventsExport::FormatOfPath(QStringLiteral("x.csv"), &f));
    EXPECT_EQ(f, EventsExport::Format::Csv);
    EXPECT_FALSE(EventsExport::FormatOfPath(QStringLiteral("x.txt"), &f));
    // The default base name is "Events_" followed by exactly twelve digits, with no extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Events_\\d{12}$")).match(EventsExport::DefaultBaseName()).hasMatch());

    Model().Append({{1700000000, 2, {}}});
    for (const char* name : {"e.xls", "e.xlsx", "e.csv"}) {
        // The "missing" subfolder is never created, so every format must fail to open its file.
        const QString path = dir.filePath(QStringLiteral("missing/") + QLatin1String(name));
        QString error;
        EXPECT_FALSE(EventsExport::Write(Model(), path, &error)) << name;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
    // Failure leaves nothing behind in the parent folder either, hidden files included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// corvex-cli events against corvex-sim: the unit's own input names, Bulgarian texts.
TEST(EventsCli, WorkbookJsonAndBadNames) {
    // The simulator holds 1000 events; an empty Path means it did not start.
    SimProcess sim({"--events", "1000"});
    ASSERT_FALSE(sim.Path().isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.xls"));
    const CliResult r = RunCli({"--port", sim.Path(), "events", "--out", path, "--lang", "BG"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QString failure;
    const QJsonArray sheets = ReadBack(path, &failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QJsonArray rows = sheets[0][QStringLiteral("rows")].toArray();
    // One header row plus the simulator's 1000 events.
    ASSERT_EQ(rows.size(), 1001);
    EXPECT_EQ(rows[0][0][QStringLiteral("v")].toString(), Texts::Text(655, Texts::Bulgarian));
    EXPECT_EQ(rows[1][1][QStringLiteral("v")].toString(), Texts::Text(661, Texts::Bulgarian));

    const CliResult json = RunCli({"--port", sim.Path(), "events", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonArray events = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(events.size(), 1000);
    // This run gives no --lang, so the JSON descriptions come out in English.
    EXPECT_EQ(events[0][QStringLiteral("description")].toString(), QStringLiteral("System is Started"));
    EXPECT_EQ(events[0][QStringLiteral("timestamp")].toString(), QStringLiteral("2024-03-01T00:00:00"));

    // An unknown extension and an unsupported language both end with exit status 2, and no file is
    // written.
    EXPECT_EQ(RunCli({"--port", sim.Path(), "events", "--out", dir.filePath(QStringLiteral("x.txt"))}).exitCode, 2);
    EXPECT_EQ(RunCli({"--port", sim.Path(), "events", "--lang", "DE"}).exitCode, 2);
}

// Off a terminal (a log), the download's progress is a few lines however many pages it has:
// 20,000 events are 100 pages.
TEST(EventsCli, ALogGetsAFewProgressLinesNotOneAPage) {
    // At 200 events a page, 20,000 events take the 100 pages that the comment above counts.
    SimProcess sim({"--events", "20000"});
    ASSERT_FALSE(sim.Path().isEmpty());
    // QProcess pipes stderr, so the CLI does not see a terminal and must use its log-style
    // progress.
    const CliResult r = RunCli({"--port", sim.Path(), "events", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Each progress line carries the "event download: " prefix once, so counting the prefix counts
    // the lines.
    const int lines = int(r.err.count("event download: "));
    EXPECT_GE(lines, 1) << r.err.constData();
    EXPECT_LE(lines, 10) << r.err.constData();
}

// Ctrl+C during the download: the events that arrived are still written, the reason is said,
// the exit status is that of an interrupt, and the progress went to stderr as it ran.
TEST(EventsCli, InterruptWritesWhatArrived) {
    // A delay in the simulator keeps the download running long enough for the signal to arrive
    // partway through.
    SimProcess sim({"--events", "20000", "--delay", "20"});
    ASSERT_FALSE(sim.Path().isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    QProcess cli;
    cli.setReadChannel(QProcess::StandardError);  // the progress lines are waited for
    cli.start(QStringLiteral(CORVEX_CLI_PATH), {"--port", sim.Path(), "events", "--out", path});
    QByteArray err;
    while (!err.contains("events/s") && cli.waitForReadyRead(10000)) err += cli.readAllStandardError();
    ASSERT_TRUE(err.contains("events/s")) << err.constData();
    SendSignal(cli, SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    err += cli.readAllStandardError();
    const QByteArray out = cli.readAllStandardOutput();
    // 130 is the usual status of a process stopped by SIGINT (128 + 2).
    EXPECT_EQ(cli.exitCode(), 130) << err.constData();
    EXPECT_TRUE(err.contains("stopped")) << err.constData();
    EXPECT_TRUE(out.contains("(incomplete log)")) << out.constData();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The CSV ends every line with CRLF. Subtracting the header leaves the number of event rows.
    const int rows = int(f.readAll().count("\r\n")) - 1;
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 20000);
    // The count reported on stdout must equal the rows actually in the file, so nothing that
    // arrived is lost between the report and the write.
    EXPECT_TRUE(out.startsWith(QByteArray::number(rows) + " events written")) << out.constData() << rows;
}
