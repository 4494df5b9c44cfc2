// Event pages as the unit sends them, descriptions by code and names, time stamps.
#include <QLocale>

#include <cstdlib>
#include <ctime>

#include "EventsFixture.h"
#include "i18n/Texts.h"
#include "protocol/FrameFields.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// Builds the frame view that ParsePage takes: the pieces as given, their comma-joined text, and
// the first two pieces read as unsigned numbers; a missing or non-numeric second piece reads as 0.
FrameFields Fields(const QList<QByteArray>& pieces) {
    return FrameFields(pieces, pieces.join(','), quint16(pieces[0].toUInt()), quint16(pieces.value(1).toUInt()));
}

// One page as the unit sends it: command, second field, continuation, a fourth field, records of
// the form seconds|code|phone, and a trailing piece starting with '*' that has no bar and so is
// never read as a record.
struct PageCase {
    const char* what;
    QList<QByteArray> pieces;
    QList<EventsMT::Event> rows;
    // -1 marks the last page; it is also the result when the continuation is missing or not a
    // number.
    qint64 next1;
    // Set when a record's time stamp or code does not parse; records before it are kept and the
    // rest of the page is dropped, as '4|5' is lost after 'x|3'.
    bool malformed;
};

}  // namespace

TEST(EventPage, RecordsContinuationAndFaults) {
    const QList<PageCase> cases = {
        {"one record, last page", {"470", "7", "-1", "0", "1700000000|2", "*4711"}, {{1700000000, 2, {}}}, -1, false},
        {"phone after the second bar",
         {"470", "7", "5", "200", "1700000000|80|+359888100200", "*1"},
         {{1700000000, 80, "+359888100200"}},
         5,
         false},
        {"empty third part", {"470", "7", "5", "200", "1700000000|80|", "*1"}, {{1700000000, 80, {}}}, 5, false},
        // A tab or line break would split the row in the copy, the CSV and the command line.
        {"control characters dropped from the phone",
         {"470", "7", "5", "200", "1700000000|80|+359\t888\r\n100\x7f" "200\x01", "*1"},
         {{1700000000, 80, "+359888100200"}},
         5,
         false},
        {"field without a bar is skipped",
         {"470", "7", "-1", "0", "garbage", "1700000000|2", "*1"},
         {{1700000000, 2, {}}},
         -1,
         false},
        {"bad time stamp keeps the records before it",
         {"470", "7", "5", "200", "1|2", "x|3", "4|5", "*1"},
         {{1, 2, {}}},
         5,
         true},
        {"bad code", {"470", "7", "5", "200", "1|2", "3|z|+1", "*1"}, {{1, 2, {}}}, 5, true},
        {"code beyond 16 bits", {"470", "7", "5", "200", "1|70000", "*1"}, {}, 5, true},
        {"fewer than four fields", {"470", "7", "5"}, {}, -1, true},
        {"continuation not a number ends after the records",
         {"470", "7", "abc", "0", "1|2", "*1"},
         {{1, 2, {}}},
         -1,
         false},
        {"continuation with blanks", {"470", "7", " 400 ", "200", "*1"}, {}, 400, false},
        {"code 300 is kept whole", {"470", "7", "-1", "0", "1700000000|300", "*1"}, {{1700000000, 300, {}}}, -1, false},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const EventLog::Page page = EventLog::ParsePage(Fields(c.pieces));
        // ASSERT, so the row loop below never indexes past the parsed events.
        ASSERT_EQ(page.events.size(), c.rows.size());
        for (int i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(page.events[i].seconds, c.rows[i].seconds);
            EXPECT_EQ(page.events[i].code, c.rows[i].code);
            EXPECT_EQ(page.events[i].phone, c.rows[i].phone);
        }
        EXPECT_EQ(page.next1, c.next1);
        EXPECT_EQ(page.malformed, c.malformed);
    }
}

TEST(EventPage, DescriptionsByCode) {
    Texts texts;
    EventNames names;
    // Inputs 2 and 3 and output 2 stay unnamed: their descriptions start with a blank before the
    // port label, as code 13 shows.
    names.inputs = {QStringLiteral("Door"), QString(), QString(), QStringLiteral("Smoke")};
    names.outputs = {QStringLiteral("Siren"), QString(), QStringLiteral("Pump")};
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {2, "Power Failure"},
        {8, "Automatic VOICE report"},
        {11, "Door (IN1) is Activated"},
        {10, "Door (IN1) is Restored"},
        {13, " (IN2) is Activated"},
        {16, "Smoke (IN4) is Restored"},
        {21, "Siren (OUT1) is ON"},
        {24, "Pump (OUT3) is OFF"},
        {86, "Outgoing call has been failed"},
        {9, "Unknown event"},
        {18, "Unknown event"},
        {26, "Unknown event"},
        {300, "Unknown event"},  // 300 modulo 256 is 44
        {258, "Power Failure"},  // 258 modulo 256 is 2
    };
    // Inputs pair up from 10 (IN1 restored) and 11 (IN1 activated) to 16 (IN4 restored), outputs
    // run from 21 (OUT1 ON) to 24 (OUT3 OFF); 9, 18 and 26 fall outside these and read as unknown.
    for (const auto& c : cases)
        EXPECT_EQ(EventsMT::Describe(c.code, names, texts), QString::fromUtf8(c.text)) << c.code;
    // Switching the language changes only the phrase taken from the text table; the user's name
    // and the port label stay.
    texts.SetLanguageIndex(Texts::Bulgarian);
    EXPECT_EQ(EventsMT::Describe(11, names, texts), QStringLiteral("Door (IN1) ") + Texts::Text(671, Texts::Bulgarian));
}

// Grey outside 2010-2050; outside the years a unit's clock can hold (2000-2099) the time is "?"
// (grey too), and the row stays with its code and description.
TEST(EventPage, GreyOutsideTheYearsATimeStampCanHold) {
    // grey: the time stamp cell returns a colour, which happens before 2010-01-01 or after
    // 2050-01-01 00:00:00 (that second itself is still normal); known: the cell shows a date
    // rather than '?'.
    const struct {
        qint64 seconds;
        bool grey;
        bool known;
    } cases[] = {
        {0, true, false},                     // 1970-01-01
        {946684799, true, false},             // 1999-12-31 23:59:59
        {946684800, true, true},              // 2000-01-01 00:00:00
        {1262303999, true, true},             // 2009-12-31 23:59:59
        {1262304000, false, true},            // 2010-01-01 00:00:00
        {2524521600, false, true},            // 2049-12-31 00:00:00
        {2524608000, false, true},            // 2050-01-01 00:00:00
        {2524608001, true, true},             // 2050-01-01 00:00:01
        {4102444800, true, false},            // 2100-01-01 00:00:00
        {qint64(1) << 40, true, false},       // the year 36812
        {-5, true, false},
    };
    Texts texts;
    EventsMT m(texts);
    QList<EventsMT::Event> rows;
    for (const auto& c : cases) rows.append({c.seconds, 2, {}});
    // Every row has code 2, so the description column can be checked as unaffected by a bad time.
    m.Append(rows);
    ASSERT_EQ(m.Count(), int(std::size(cases)));
    for (int r = 0; r < m.Count(); ++r) {
        SCOPED_TRACE(cases[r].seconds);
        // No value in TextColourRole means normal text; only grey rows return one.
        const QVariant colour = m.data(m.index(r, EventsMT::EvTS), EventsMT::TextColourRole);
        EXPECT_EQ(colour.isValid(), cases[r].grey);
        // Only the time stamp column is drawn grey.
        EXPECT_FALSE(m.data(m.index(r, EventsMT::EvText), EventsMT::TextColourRole).isValid());
        const QString shown = m.data(m.index(r, EventsMT::EvTS), Qt::DisplayRole).toString();
        EXPECT_EQ(shown == QStringLiteral("?"), !cases[r].known) << shown.toStdString();
        EXPECT_EQ(m.data(m.index(r, EventsMT::EvText), Qt::DisplayRole).toString(), QStringLiteral("Power Failure"));
    }
}

// The unit's count is shown as it is, whatever time zone the PC is in.
TEST(EventPage, TimeStampWithoutTimeZoneShift) {
    // TZ is replaced and tzset called so the C library's local time really moves to UTC+9;
    // 1700000000 is 22:13:20 UTC, so any shift would show 07:13:20 of the next day.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    Texts texts;
    EventsMT m(texts);
    m.Append({{1700000000, 2, {}}});
    EXPECT_EQ(m.data(m.index(0, EventsMT::EvTS), Qt::DisplayRole).toString(), QStringLiteral("11/14/2023 22:13:20"));
    EXPECT_EQ(m.data(m.index(0, EventsMT::EvText), Qt::DisplayRole).toString(), QStringLiteral("Power Failure"));
    texts.SetLanguageIndex(Texts::Bulgarian);
    EXPECT_EQ(m.data(m.index(0, EventsMT::EvTS), Qt::DisplayRole).toString(), QStringLiteral("14.11.2023 22:13:20"));
    // The checks above are EXPECTs, which do not return early, so this restore is reached; qgetenv
    // gives empty for both an unset and an empty TZ, and both are restored as unset.
    if (saved.isEmpty()) qunsetenv("TZ"); else qputenv("TZ", saved);
    tzset();
}

TEST(EventPage, SpreadsheetAndQtFormatsOfThePatterns) {
    // Patterns use 'nn' for minutes and 'mm' for months with quoted literals; the Qt form turns
    // months into MM, minutes into mm and hours into HH and drops the quotes, while the
    // spreadsheet form keeps mm for months, turns nn into mm and escapes a quoted '/' with a
    // backslash.
    EXPECT_EQ(EventsMT::QtDateTimeFormat(QStringLiteral("mm'/'d'/'yyyy hh:nn:ss")), QStringLiteral("MM/d/yyyy HH:mm:ss"));
    EXPECT_EQ(EventsMT::QtDateTimeFormat(QStringLiteral("dd.mm.yyyy hh:nn:ss")), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    EXPECT_EQ(EventsMT::SpreadsheetFormat(QStringLiteral("mm'/'d'/'yyyy hh:nn:ss")), QStringLiteral("mm\\/d\\/yyyy hh:mm:ss"));
    EXPECT_EQ(EventsMT::SpreadsheetFormat(QStringLiteral("dd.mm.yyyy hh:nn:ss")), QStringLiteral("dd.mm.yyyy hh:mm:ss"));
}

// The description is derived when a row is shown: renaming an input in the configuration
// changes the rows already downloaded, and the view hears of it.
TEST_F(EventsFixture, DescriptionsFollowRenamedInputsAndLanguage) {
    // Codes 11, 23 and 2 cover an input, an output and a fixed text; the input starts unnamed, so
    // its text begins with a blank.
    Model().Append({{1700000000, 11, {}}, {1700000060, 23, {}}, {1700000120, 2, {}}});
    EXPECT_EQ(Cell(0, EventsMT::EvText), QStringLiteral(" (IN1) is Activated"));
    int changes = 0;
    QObject::connect(&Model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    InOut().In1TxtEdit->SetText(QStringLiteral("Door"));
    InOut().Out2TxtEdit->SetText(QStringLiteral("Lamp"));
    // Each rename must raise at least one dataChanged, since the description is not stored in the
    // rows.
    EXPECT_GE(changes, 2);
    EXPECT_EQ(Cell(0, EventsMT::EvText), QStringLiteral("Door (IN1) is Activated"));
    EXPECT_EQ(Cell(1, EventsMT::EvText), QStringLiteral("Lamp (OUT2) is ON"));
    InOut().In1TxtEdit->SetText(QStringLiteral("Врата"));
    // The name keeps the user's Cyrillic text; only the phrase, the fixed description of code 2
    // and the column header follow the language.
    session->GetTexts().SetLanguageIndex(Texts::Bulgarian);
    EXPECT_EQ(Cell(0, EventsMT::EvText), QStringLiteral("Врата (IN1) ") + Texts::Text(671, Texts::Bulgarian));
    EXPECT_EQ(Cell(2, EventsMT::EvText), Texts::Text(662, Texts::Bulgarian));
    EXPECT_EQ(Model().headerData(EventsMT::EvText, Qt::Horizontal, Qt::DisplayRole).toString(),
              Texts::Text(657, Texts::Bulgarian));
}

TEST_F(EventsFixture, ClipboardHeaderFirstTabSeparatedPhoneColumnByHardware) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    // One row with a phone and one without: the empty phone still leaves a trailing tab, so every
    // line has the same number of columns.
    Model().Append({{1700000000, 80, QStringLiteral("+359888100200")}, {1700000060, 2, {}}});
    EXPECT_EQ(Model().ClipboardText(),
              QStringLiteral("Timestamp\tDescription\tCode\tPhone number\n"
                             "11/14/2023 22:13:20\tIncoming call has been accepted\t80\t+359888100200\n"
                             "11/14/2023 22:14:20\tPower Failure\t2\t\n"));
    // The footer equals the row count here.
    EXPECT_EQ(Model().FooterText(), QStringLiteral("2"));
    // A unit without inputs 3 and 4 has no phone column; a new identity empties the table.
    session->CloseLink();
    ASSERT_TRUE(ConnectAs(4.21, 2.2));
    // Three columns remain, and a row appended with a phone still copies without it.
    EXPECT_EQ(Model().Count(), 0);
    EXPECT_EQ(Model().columnCount(), 3);
    Model().Append({{1700000000, 80, QStringLiteral("+359888100200")}});
    EXPECT_EQ(Model().ClipboardText(), QStringLiteral("Timestamp\tDescription\tCode\n"
                                                      "11/14/2023 22:13:20\tIncoming call has been accepted\t80\n"));
}

// The hand-written time stamp text agrees with the calendar of QDateTime, leap days and the
// years before 1970 included, in every language's pattern.
TEST(EventPage, TimeTextAgreesWithTheCalendar) {
    Texts texts;
    EventsMT m(texts);
    // The fixed samples include 1900-01-01, the seconds around the epoch, the last second of
    // 2000-02-28, 2000-02-29 and 2000-03-01, the limits of the grey and known ranges and
    // 9999-12-31 23:59:59.
    QList<qint64> samples = {-2208988800, -86401, -1, 0, 59, 951782399, 951782400, 951868800,
                             1700000000, 2524608001, 4102444800, 253402300799};
    // About a thousand more samples spaced 7777777 seconds apart, from before 1875 to after 2128,
    // so most fall on arbitrary days and times.
    for (qint64 s = -3000000000; s < 5000000000; s += 7777777) samples.append(s);
    for (int language : {Texts::Bulgarian, Texts::English, Texts::Lithuanian}) {
        texts.SetLanguageIndex(language);
        for (qint64 s : samples)
            ASSERT_EQ(m.TimeText(s), EventsMT::TimeKnown(s) ? EventsMT::ToDateTime(s).toString(m.TimeFormat())
                                                            : QStringLiteral("?"))
                << s << " " << language;
    }
}

// Every language's time stamps read back with the format they were written in (the Lithuanian
// one is ISO), and the spreadsheet keeps the same order of fields.
TEST(EventPage, TimeStampsOfEveryLanguageReadBack) {
    Texts texts;
    EventsMT m(texts);
    for (int language : {Texts::Bulgarian, Texts::English, Texts::Lithuanian}) {
        texts.SetLanguageIndex(language);
        // The first and last second the clock can hold, 2000-01-01 00:00:00 and 2099-12-31
        // 23:59:59, plus two ordinary times.
        for (qint64 s : {qint64(946684800), qint64(1700000000), qint64(1797225787), qint64(4102444799)}) {
            ASSERT_TRUE(EventsMT::TimeKnown(s)) << s;
            const QString shown = m.TimeText(s);
            // Parsing with the same Qt pattern must give back both date and time, so no field is
            // dropped or reordered in any language.
            const QDateTime back = QDateTime::fromString(shown, m.TimeFormat());
            EXPECT_EQ(back.date(), EventsMT::ToDateTime(s).date()) << language << " " << shown.toStdString();
            EXPECT_EQ(back.time(), EventsMT::ToDateTime(s).time()) << language << " " << shown.toStdString();
        }
    }
    texts.SetLanguageIndex(Texts::Lithuanian);
    EXPECT_EQ(m.TimeText(1797225787), QStringLiteral("2026-12-14 05:23:07"));
    // Text 10 of the current language is passed as the pattern; in Lithuanian the spreadsheet form
    // keeps the year, month, day order of the shown text.
    EXPECT_EQ(EventsMT::SpreadsheetFormat(texts.Text(10)), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
}
