// The service report's content as read from the in-process unit: what a section holds when the
// unit answers, says when it does not or answers in part, and leaves out what the unit does not
// have; the comparison with an earlier visit's file in the words of the window.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ReportSchema.h"
#include "SessionFixture.h"
#include "checks/Checks.h"
#include "events/EventLog.h"
#include "i18n/Texts.h"
#include "numbers/PhoneNumbers.h"
#include "report/ReportBuilder.h"
#include "reportpdf/ReportPdf.h"
#include "settings/DeviceSettings.h"
#include "settings/SetupGroups.h"
#include "sim/SimEvents.h"
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"
#include "status/StatusFrame.h"
#include "visit/VisitRecord.h"

namespace corvex::test {
namespace {

class ReportContent : public QuietSessionFixture {
protected:
    ServiceReport Make(const ReportOptions& o = {}) { return ReportBuilder(*tool).Make(o); }

    static QString Value(const QList<ReportRow>& rows, const QString& label) {
        for (const ReportRow& r : rows)
            if (r.label == label) return r.value;
        return QStringLiteral("(no row)");
    }
    static QString SettingValue(const ServiceReport& r, const QString& label) {
        for (const ReportBlock& b : r.settingsBlocks)
            if (const QString v = Value(b.rows, label); v != QStringLiteral("(no row)")) return v;
        return QStringLiteral("(no row)");
    }
    static QStringList Titles(const ServiceReport& r) {
        QStringList out;
        for (const ReportBlock& b : r.settingsBlocks) out.append(b.title);
        return out;
    }
    // An earlier visit's file of the unit as it is now.
    QString SaveEarlier(QTemporaryDir& dir) {
        EXPECT_TRUE(tool->Settings().ReadSettingsDump());
        EXPECT_TRUE(tool->Numbers().ReadList());
        const QString earlier = dir.filePath(QStringLiteral("earlier.txt"));
        EXPECT_EQ(tool->Config().SaveAllToFile(earlier), ConfigFile::SaveResult::Saved);
        return earlier;
    }
};

TEST_F(ReportContent, ImplausibleStatusValueIsUnknownAndSaidSoTheOthersStay) {
    device.Options().statusRewritten = true;
    device.Options().statusArguments = "1,0,150,12.10,3.90,12.00,4.00";  // signal 150 %: no unit says that
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    const ServiceReport r = Make();
    EXPECT_EQ(r.status.state, ReportSection::State::Partial);
    EXPECT_TRUE(r.status.note.contains(r.Tx(1714))) << r.status.note.toStdString();
    EXPECT_EQ(Value(r.statusRows, r.Tx(1714)), QStringLiteral("?"));
    EXPECT_EQ(Value(r.statusRows, r.Tx(1715)), QStringLiteral("12.10 V"));
    EXPECT_TRUE(Value(r.statusRows, r.Tx(1718)).startsWith(QStringLiteral("1: ") + r.Tx(1720)));
    EXPECT_FALSE(r.statusValues.signal.has_value());
    EXPECT_EQ(r.statusValues.supply.value_or(-1), 12.10);
    EXPECT_TRUE(r.FailedSections().contains(QStringLiteral("status")));
}

// A section with nothing usable is not "read": a status reply without any field, an identity
// whose serial number request stays unanswered.
TEST_F(ReportContent, RepliesWithoutTheValuesAreNotRead) {
    device.Options().statusRewritten = true;
    device.Options().statusArguments = "";
    device.Options().silentCommands = {95};
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    const ServiceReport r = Make();
    EXPECT_EQ(r.status.state, ReportSection::State::Failed);
    EXPECT_EQ(r.status.note, r.Tx(1850));
    EXPECT_TRUE(r.statusRows.isEmpty());
    EXPECT_EQ(r.unit.state, ReportSection::State::Partial);
    EXPECT_TRUE(r.unit.note.contains(r.Tx(1710))) << r.unit.note.toStdString();
    EXPECT_FALSE(r.identity.serial.has_value());
    EXPECT_EQ(r.FailedSections(), (QStringList{"unit", "status"}));
    const QJsonObject json = r.ToJson();
    EXPECT_EQ(json["unit"]["state"].toString(), QStringLiteral("partial"));
    EXPECT_TRUE(json["unit"]["serial"].isNull());
    EXPECT_EQ(json["report"]["complete"].toBool(true), false);
    EXPECT_EQ(ReportSchemaErrors(json), QStringList());
}

TEST_F(ReportContent, LinkLostHalfwaySaysWhichSectionsWereNotRead) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    // The identity request is answered; the link goes at the request of the settings.
    device.Options().loseLinkAtFrame = device.FrameCount() + 2;
    const ServiceReport r = Make();
    EXPECT_TRUE(r.unit.Read());
    EXPECT_FALSE(r.unitRows.isEmpty());
    for (const ReportSection* s : {&r.settings, &r.numbers, &r.status, &r.clock, &r.events}) {
        EXPECT_EQ(s->state, ReportSection::State::Failed);
        EXPECT_EQ(s->note, r.Tx(1757));
    }
    // Nothing the tool held before is shown as the unit's.
    EXPECT_TRUE(r.settingsBlocks.isEmpty());
    EXPECT_TRUE(r.numberTable.rows.isEmpty());
    EXPECT_EQ(r.FailedSections(), (QStringList{"status", "clock", "settings", "numbers", "events"}));
}

TEST_F(ReportContent, SilentUnitSectionsSayNoAnswerAndTheRestIsRead) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    device.Options().silentCommands = {41, 471};
    const ServiceReport r = Make();
    EXPECT_TRUE(r.settings.Read());
    EXPECT_TRUE(r.clock.Read());
    EXPECT_EQ(r.status.state, ReportSection::State::Failed);
    EXPECT_EQ(r.status.note, r.Tx(1756));
    EXPECT_EQ(r.FailedSections(), (QStringList{"status", "events"}));
}

// Answers that fail their CRC check are no silence: the sections name the failed check, which
// sends the technician to the cable rather than to the unit's power.
TEST_F(ReportContent, GarbledAnswersAreNotCalledSilence) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    device.Options().corruptCrcEvery = 1;
    const ServiceReport r = Make();
    for (const ReportSection* s : {&r.settings, &r.status}) {
        EXPECT_EQ(s->state, ReportSection::State::Failed);
        EXPECT_EQ(s->note, r.Tx(2150));
    }
}

// The number list is a read of its own: a unit that gives its settings but not its numbers has
// no "None" in use.
TEST_F(ReportContent, NumberListThatDoesNotAnswerIsNotRead) {
    device.Numbers().Fill(3);
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    device.Options().silentCommands = {165};
    const ServiceReport r = Make();
    EXPECT_TRUE(r.settings.Read());
    EXPECT_EQ(r.numbers.state, ReportSection::State::Failed);
    EXPECT_TRUE(r.numberTable.rows.isEmpty());
    const QJsonObject json = r.ToJson();
    EXPECT_EQ(json["numbers"]["state"].toString(), QStringLiteral("failed"));
    EXPECT_TRUE(r.FailedSections().contains(QStringLiteral("numbers")));
}

// A link lost in the phone table keeps the slots read before it and says how far; page 1 says
// the report is incomplete, and the numbers are not compared.
TEST_F(ReportContent, LinkLostInThePhoneTableKeepsWhatWasReadAndSaysHowFar) {
    device.Numbers().Fill(50);
    device.Numbers().SetListPageSize(4);
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    QTemporaryDir dir;
    const QString earlier = SaveEarlier(dir);
    // The frames of a report's start (its identity request and the settings dump), counted;
    // then the link goes at the fifth page of the number list: four pages of four were read.
    const int before = device.FrameCount();
    ASSERT_TRUE(session->RequestIdentity());
    ASSERT_TRUE(tool->Settings().ReadSettingsDump());
    const int startFrames = device.FrameCount() - before;
    device.Options().loseLinkAtFrame = device.FrameCount() + startFrames + 5;

    ReportOptions o;
    o.compareFile = earlier;
    const ServiceReport r = Make(o);
    ASSERT_TRUE(r.settings.Read()) << r.settings.note.toStdString();
    ASSERT_EQ(r.numbers.state, ReportSection::State::Partial) << r.numbers.note.toStdString();
    ASSERT_EQ(r.numberTable.rows.size(), 16);
    EXPECT_EQ(r.numberTable.rows.last().value(1), QStringLiteral("+359888110016"));
    EXPECT_EQ(r.numbers.note, r.Tx(1854, {QStringLiteral("16"), QStringLiteral("500"), r.Tx(1757)}));
    EXPECT_TRUE(r.FailedSections().contains(QStringLiteral("numbers")));
    // The settings were compared, the numbers not: said in the report and in the JSON.
    EXPECT_TRUE(r.compared);
    EXPECT_FALSE(r.numbersCompared);
    EXPECT_EQ(r.compareNote, r.Tx(1856));
    const QJsonObject json = r.ToJson();
    EXPECT_EQ(json["changes"]["state"].toString(), QStringLiteral("partial"));
    EXPECT_FALSE(json["changes"]["numbersCompared"].toBool(true));
    EXPECT_EQ(json["numbers"]["slots"].toArray().size(), 16);
    EXPECT_EQ(ReportSchemaErrors(json), QStringList());
    const QString html = ReportPdf::Html(r);
    EXPECT_TRUE(html.contains(r.Tx(1855, {r.FailedSectionTitles().join(QStringLiteral(", "))}).toHtmlEscaped()));
    EXPECT_TRUE(html.contains(r.Tx(1856).toHtmlEscaped()));
}

TEST_F(ReportContent, OldUnitLeavesOutWhatItDoesNotHave) {
    ASSERT_TRUE(ConnectAs(2.10, 2.2));
    const ServiceReport r = Make();
    EXPECT_TRUE(r.FailedSections().isEmpty()) << r.FailedSections().join(',').toStdString();
    const QStringList titles = Titles(r);
    // No EN 81-28 group, and a line that says so where an inspector looks for it.
    const qsizetype en = titles.indexOf(r.Tx(913));
    ASSERT_GE(en, 0);
    EXPECT_TRUE(r.settingsBlocks[en].prominent);
    EXPECT_TRUE(r.settingsBlocks[en].rows.isEmpty());
    EXPECT_EQ(r.settingsBlocks[en].note, r.Tx(1869));
    EXPECT_FALSE(titles.contains(r.Tx(205)));  // no outputs by inputs
    EXPECT_TRUE(titles.contains(r.Tx(1)));
    EXPECT_EQ(r.events.state, ReportSection::State::NotOnUnit);
    EXPECT_FALSE(r.values.contains(QStringLiteral("en8128")));
    for (const ReportBlock& b : r.settingsBlocks)
        for (const ReportRow& row : b.rows) EXPECT_FALSE(row.label.contains(r.Tx(51))) << row.label.toStdString();  // input 3
}

// Each caption shows the value of the control the window shows under it: on generation 4 the
// check box "SMS to unknown number", which is on when the unit does not acknowledge.
TEST_F(ReportContent, SmsToUnknownNumberShowsItsOwnSwitch) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    for (const int acknowledge : {0, 1}) {
        SCOPED_TRACE(acknowledge);
        // Each report reads the settings again.
        device.Settings().GetState().acknowledge = acknowledge;
        for (const int language : {int(Texts::Bulgarian), int(Texts::English), int(Texts::Lithuanian)}) {
            ReportOptions o;
            o.language = language;
            const ServiceReport r = Make(o);
            ASSERT_TRUE(r.settings.Read());
            EXPECT_EQ(tool->Settings().Setup().SmsReplyToUnknown->Checked(), acknowledge == 0);
            EXPECT_EQ(SettingValue(r, r.Tx(43)), r.Tx(acknowledge == 0 ? 1729 : 1730));
            EXPECT_EQ(SettingValue(r, r.Tx(44)), QStringLiteral("(no row)"));
        }
    }
}

TEST_F(ReportContent, NewUnitPutsTheTestCallAndEn8128FirstWithTheWindowsUnits) {
    device.Numbers().Fill(12);
    device.Settings().GetState().reportHours = 72;
    device.Settings().GetState().callDuration = 3;
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    ReportOptions o;
    o.language = Texts::Lithuanian;
    o.lastEvents = 7;
    const ServiceReport r = Make(o);
    ASSERT_TRUE(r.FailedSections().isEmpty()) << r.FailedSections().join(',').toStdString();
    ASSERT_GE(r.settingsBlocks.size(), 3);
    EXPECT_EQ(r.settingsBlocks[0].title, Texts::Text(1731, Texts::Lithuanian));
    EXPECT_EQ(r.settingsBlocks[1].title, Texts::Text(913, Texts::Lithuanian));
    EXPECT_TRUE(r.settingsBlocks[0].prominent && r.settingsBlocks[1].prominent);
    // The units the window shows in that language.
    EXPECT_EQ(r.settingsBlocks[0].rows.value(0).value, QStringLiteral("72 val."));
    EXPECT_EQ(SettingValue(r, r.Tx(30)), QStringLiteral("3 min"));
    ASSERT_EQ(r.numberTable.rows.size(), 12);
    EXPECT_EQ(r.numberTable.rows.last().value(1), QStringLiteral("+359888110012"));
    EXPECT_EQ(r.eventList.size(), 7);
    int counted = 0;
    for (const QStringList& row : r.eventCounts.rows) counted += row.value(1).toInt();
    EXPECT_EQ(counted, 7);
    // The site is the unit's device name when none is given; the password is never in it.
    EXPECT_EQ(r.site, tool->Settings().Setup().DeviceNameEdit->TextValue());
    EXPECT_FALSE(r.values.value("setup").toObject().value("network").toObject().contains("password"));
    // Lithuanian dates year first.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"))
                    .match(r.TimeText(r.madeAt, false))
                    .hasMatch());
}

// "The last N" are the last N the unit keeps in its log, newest first, whatever their time
// stamps: after a clock reset to 2000 the newest entries are dated 2000, and a stamp in 2100
// is not the newest.
TEST_F(ReportContent, LastEventsAreTheLastOfTheLogNotTheLatestStamps) {
    const qint64 y2024 = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 y2000 = QDateTime(QDate(2000, 1, 1), QTime(0, 5), Qt::UTC).toSecsSinceEpoch();
    const qint64 y2100 = QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    QList<sim::SimEvents::Event> log;
    for (int i = 0; i < 10; ++i) log.append({y2024 + i * 3600, 2, {}});
    log.append({y2100, 7, {}});  // a stamp nobody believes, in the middle of the log
    for (int i = 0; i < 5; ++i) log.append({y2024 + (20 + i) * 3600, 3, {}});
    log.append({y2000, 1, {}});  // the clock was reset: the last three are dated 2000
    log.append({y2000 + 60, 6, {}});
    log.append({y2000 + 120, 85, {}});
    device.Events().SetLog(log);
    ASSERT_TRUE(ConnectAs(4.21, 4.3));

    ReportOptions o;
    o.lastEvents = 5;
    const ServiceReport r = Make(o);
    ASSERT_TRUE(r.events.Read());
    QList<int> places, codes;
    for (const ReportEvent& e : r.eventList) {
        places.append(e.place);
        codes.append(e.code);
    }
    EXPECT_EQ(places, (QList<int>{19, 18, 17, 16, 15}));
    EXPECT_EQ(codes, (QList<int>{85, 6, 1, 3, 3}));
    EXPECT_EQ(r.eventsInLog, 19);

    // Since a date: the dated events from then on, and those without a believable time kept and
    // counted.
    ReportOptions since;
    since.since = QDateTime(QDate(2024, 3, 1), QTime(20, 0));
    const ServiceReport s = Make(since);
    QList<int> sincePlaces;
    for (const ReportEvent& e : s.eventList) sincePlaces.append(e.place);
    EXPECT_EQ(sincePlaces, (QList<int>{19, 18, 17, 16, 15, 14, 13, 12, 11}));
    EXPECT_EQ(s.undatedEvents, 4);
    EXPECT_TRUE(s.eventSelection.contains(s.Tx(1860, {QStringLiteral("4")}))) << s.eventSelection.toStdString();
}

// The comparison with an earlier visit's file: each change under the window's label with the
// values as the window shows them; the periodic test call and the first five numbers first; the
// window still shows the unit.
TEST_F(ReportContent, ComparisonSaysTheChangesInWordsAndLeavesTheWindowAsTheUnitIs) {
    device.Numbers().Fill(6);
    device.Settings().GetState().reportHours = 72;
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    QTemporaryDir dir;
    const QString earlier = SaveEarlier(dir);
    // Since that visit: another call duration, the test call off, a seventh number.
    device.Settings().GetState().callDuration = 7;
    device.Settings().GetState().reportHours = 0;
    device.Numbers().Fill(7);

    ReportOptions o;
    o.compareFile = earlier;
    o.language = Texts::Bulgarian;
    const ServiceReport r = Make(o);
    ASSERT_TRUE(r.compared) << r.compareError.toStdString();
    EXPECT_TRUE(r.numbersCompared);
    EXPECT_EQ(r.compareSerial, device.Options().serialNumber);
    QStringList lines;
    for (const ReportChange& c : r.changes)
        lines.append((c.marked ? QStringLiteral("! ") : QString()) + c.label + QStringLiteral(": ") + c.before +
                     QStringLiteral(" -> ") + c.now);
    const QString all = lines.join('\n');
    ASSERT_FALSE(lines.isEmpty());
    // The periodic test first, marked, in the window's words and units.
    EXPECT_EQ(lines[0], QStringLiteral("! ") + r.settingsBlocks[0].rows[0].label + QStringLiteral(": 72 ч -> ") + r.Tx(1723))
        << all.toStdString();
    EXPECT_TRUE(lines.contains(r.Tx(30) + QStringLiteral(": 3 мин -> 7 мин"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(r.Tx(1753) + QStringLiteral(" 7: \u2014 -> +359888110007 / ") +
                               r.numberTable.rows.last().value(2)))
        << all.toStdString();
    // No internal key anywhere.
    EXPECT_FALSE(all.contains(QStringLiteral("setup.")) || all.contains(QStringLiteral("numbers[")));
    // The window still shows the unit, and nothing waits to be uploaded.
    EXPECT_EQ(tool->Settings().Setup().DurationOfConversationSE->Value(), 7);
    EXPECT_FALSE(tool->Config().LoadPending());
}

// A file of another unit (the serial in its header) is not compared, and a bad file is refused
// before anything is read.
TEST_F(ReportContent, FileOfAnotherUnitOrABadFileIsNotCompared) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    QTemporaryDir dir;
    const QString earlier = SaveEarlier(dir);
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    QFile out(other);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(text).replace("serial " + device.Options().serialNumber.toLatin1(), "serial B2"));
    out.close();
    EXPECT_TRUE(ReportBuilder::CheckCompareFile(earlier, nullptr));

    ReportOptions o;
    o.compareFile = other;
    const ServiceReport r = Make(o);
    EXPECT_FALSE(r.compared);
    EXPECT_TRUE(r.compareOtherUnit);
    EXPECT_EQ(r.compareError, r.Tx(1857, {QStringLiteral("B2"), device.Options().serialNumber}));
    EXPECT_TRUE(r.FailedSections().contains(QStringLiteral("changes")));
    const QJsonObject json = r.ToJson();
    EXPECT_FALSE(json["changes"]["sameUnit"].toBool(true));

    const struct {
        const char* name;
        QByteArray bytes;
    } bad[] = {{"empty.txt", ""},
               {"binary.txt", QByteArray("\x00\x01\x02PK\x03\x04", 8)},
               {"settings.json", "{\"setup\": {}}"},
               {"words.txt", "nothing a unit would take\r\n"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        const QString path = dir.filePath(QLatin1String(b.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes);
        f.close();
        QString why;
        EXPECT_FALSE(ReportBuilder::CheckCompareFile(path, &why));
        EXPECT_FALSE(why.isEmpty());
    }
}

// The password of the network is never printed, nor given in the JSON: only whether there is one.
TEST_F(ReportContent, PasswordIsNeverPrinted) {
    device.Settings().GetState().password = "s3cretPW";
    device.Settings().GetState().apn = "internet.apn";
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    const ServiceReport r = Make();
    ASSERT_TRUE(r.settings.Read());
    const QString html = ReportPdf::Html(r);
    EXPECT_FALSE(html.contains(QStringLiteral("s3cretPW")));
    EXPECT_FALSE(QJsonDocument(r.ToJson()).toJson().contains("s3cretPW"));
    EXPECT_TRUE(html.contains(QStringLiteral("internet.apn")));
    EXPECT_EQ(SettingValue(r, r.Tx(915) + QStringLiteral(": ") + r.Tx(1416)), QStringLiteral("***"));
}

// Slots 1-5 carry their actions and SMS flags in the wide table; the others stand in the narrow
// one.
TEST_F(ReportContent, PdfKeepsSlotFiveInTheWideTable) {
    device.Numbers().Fill(30);
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    const ServiceReport r = Make();
    ASSERT_TRUE(r.numbers.Read());
    const QString html = ReportPdf::Html(r);
    // The number as a cell of its own (the checks name the first number in a sentence).
    const auto cellsOfRowWith = [&html](const QString& text) {
        const qsizetype at = html.indexOf(QLatin1Char('>') + text + QLatin1Char('<'));
        const qsizetype start = html.lastIndexOf(QStringLiteral("<tr>"), at);
        const qsizetype end = html.indexOf(QStringLiteral("</tr>"), at);
        return html.mid(start, end - start).count(QStringLiteral("<td"));
    };
    const int wide = int(r.numberTable.header.size());
    EXPECT_EQ(cellsOfRowWith(QStringLiteral("+359888110005")), wide);
    EXPECT_EQ(cellsOfRowWith(QStringLiteral("+359888110001")), wide);
    EXPECT_EQ(cellsOfRowWith(QStringLiteral("+359888110006")) % 3, 0);
    EXPECT_NE(cellsOfRowWith(QStringLiteral("+359888110006")), wide);
}

// The checks come from what this visit read: an SMS-only report is no test call, and a status
// that did not answer now is not read, whatever the tool held before.
TEST_F(ReportContent, ChecksFollowWhatThisVisitRead) {
    device.Numbers().Fill(3);
    device.Settings().GetState().reportHours = 24;
    device.Settings().GetState().reportType = 2;
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    const auto outcomes = [](const ServiceReport& r) {
        QMap<QString, QString> m;
        for (const CheckResult& c : r.checks) m.insert(c.id, Checks::OutcomeKey(c.outcome));
        return m;
    };
    const ServiceReport first = Make();
    QStringList ids;
    for (const CheckResult& c : first.checks) ids.append(c.id);
    EXPECT_EQ(ids, Checks::Ids());
    EXPECT_EQ(outcomes(first).value("periodic-test"), QStringLiteral("pass"));
    EXPECT_EQ(outcomes(first).value("primary-number"), QStringLiteral("pass"));
    EXPECT_EQ(outcomes(first).value("gsm-signal"), QStringLiteral("pass"));

    device.Settings().GetState().reportType = 1;
    device.Options().silentCommands = {41};
    const ServiceReport second = Make();
    EXPECT_EQ(outcomes(second).value("periodic-test"), QStringLiteral("fail"));
    EXPECT_EQ(outcomes(second).value("gsm-signal"), QStringLiteral("not-read"));
    EXPECT_EQ(outcomes(second).value("supply"), QStringLiteral("not-read"));
    const QJsonObject json = second.ToJson();
    EXPECT_EQ(json["checks"][0]["result"].toString(), QStringLiteral("fail"));
    EXPECT_EQ(ReportSchemaErrors(json), QStringList());
    EXPECT_TRUE(ReportPdf::Html(second).contains(Checks::OutcomeText(CheckResult::Outcome::Fail, second.language)));
}

// "During the visit": what the commissioning page recorded, its markers and the test call the
// unit logged after the recording started (not the one before it), in the PDF as text and as
// vector curves, and in the JSON as the schema says.
TEST_F(ReportContent, DuringTheVisitHoldsTheRecordAndTheTestCallLoggedMeanwhile) {
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch() - 180 * 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(startMs);
    const qint64 startUnit = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
    QList<sim::SimEvents::Event> log;
    log.append({startUnit - 7200, 85, "+359888110001"});  // a call before the visit
    log.append({startUnit + 100, 85, "+359888110001"});   // the test call during it
    log.append({startUnit + 120, 3, {}});
    device.Events().SetLog(log);
    ASSERT_TRUE(ConnectAs(4.21, 4.3));

    VisitRecord record;
    record.Start();
    for (int i = 0; i < 150; ++i) {
        StatusState s;
        s.hasSignal = s.hasSupply = s.hasBattery = true;
        s.signal = i < 60 ? 30 : 70;
        s.supply = i >= 90 && i < 100 ? 9.5 : 12.1;
        s.battery = 4.1;
        s.lastFrameHadBits = true;
        s.inputs = i >= 110 ? 1 : 0;
        record.Take(s, startMs + i * 1000);
        if (i == 10 || i == 60) record.Mark(startMs + i * 1000);
    }
    ReportOptions o;
    o.language = Texts::Bulgarian;
    o.visit = &record;
    const ServiceReport r = Make(o);
    ASSERT_TRUE(r.events.Read());
    ASSERT_TRUE(r.visit.recorded);
    ASSERT_TRUE(r.visit.testCall.has_value());
    EXPECT_EQ(r.visit.testCall->toSecsSinceEpoch(), startUnit + 100);
    ASSERT_EQ(r.visit.markers.size(), 2);
    EXPECT_NEAR(*r.visit.markers[0].signalMean, 30, 0.01);
    EXPECT_NEAR(*r.visit.markers[1].signalMean, 70, 0.01);

    const QJsonObject json = r.ToJson();
    EXPECT_EQ(ReportSchemaErrors(json), QStringList());
    const QJsonObject visit = json["visit"].toObject();
    EXPECT_EQ(visit["samples"].toInt(), 150);
    EXPECT_EQ(visit["quantities"]["supply"]["min"].toDouble(), 9.5);
    EXPECT_EQ(visit["quantities"]["signal"]["max"].toDouble(), 70);
    EXPECT_EQ(visit["markers"][1]["number"].toInt(), 2);
    EXPECT_EQ(visit["ioChanges"].toInt(), 1);
    EXPECT_FALSE(visit["testCall"].isNull());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("visit.pdf"));
    QString error;
    ASSERT_TRUE(ReportPdf::Write(r, pdf, &error)) << error.toStdString();
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not on this machine";
    const QString flat = text.simplified();
    EXPECT_TRUE(flat.contains(r.Tx(2170))) << "no heading";
    EXPECT_TRUE(flat.contains(r.Tx(2037, {r.TimeText(*r.visit.testCall)}).simplified())) << flat.toStdString();
    EXPECT_TRUE(flat.contains(r.Tx(2045, {QStringLiteral("2")}))) << "no marker row";
    EXPECT_TRUE(flat.contains(QStringLiteral("9.50 V"))) << "no supply minimum";
    EXPECT_TRUE(flat.contains(QStringLiteral("70.0 %"))) << "no signal mean at position 2";
    EXPECT_TRUE(flat.contains(r.Tx(2185) + QStringLiteral(" (V)"))) << "no chart of the voltages";
    // Curves as vectors: the PDF holds no picture.
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_EQ(images.trimmed().split(QLatin1Char('\n')).size(), 2) << images.toStdString();

    // A call logged only before the recording started is no test call of this visit.
    device.Events().SetLog({{startUnit - 7200, 85, "+359888110001"}, {startUnit + 120, 3, {}}});
    const ServiceReport before = Make(o);
    ASSERT_TRUE(before.visit.eventsRead);
    EXPECT_FALSE(before.visit.testCall.has_value());
    EXPECT_TRUE(ReportPdf::Html(before).contains(before.Tx(2175).toHtmlEscaped()));

    // Nothing recorded: the section says so and the JSON holds only that.
    const ServiceReport none = Make();
    EXPECT_FALSE(none.visit.recorded);
    EXPECT_EQ(none.ToJson()["visit"].toObject(), (QJsonObject{{QStringLiteral("recorded"), false}}));
    EXPECT_TRUE(ReportPdf::Html(none).contains(none.Tx(2171).toHtmlEscaped()));
}

// A report of the same minute never replaces an earlier one, however many there are.
TEST(ReportFiles, FreePathNeverReplacesAReport) {
    QTemporaryDir dir;
    const QString wanted = dir.filePath(QStringLiteral("CVX1_20261214-1030.pdf"));
    QStringList made;
    for (int i = 0; i < 4; ++i) {
        const QString path = ReportBuilder::FreePath(wanted);
        EXPECT_FALSE(made.contains(path)) << path.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        made.append(path);
    }
    EXPECT_EQ(QFileInfo(made[2]).fileName(), QStringLiteral("CVX1_20261214-1030_3.pdf"));
}

}  // namespace
}  // namespace corvex::test
