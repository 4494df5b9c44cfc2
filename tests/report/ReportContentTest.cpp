// The service report's content as read from the in-process unit: what a section holds when the
// unit answers, says when it does not, and leaves out what the unit does not have.
#include <QDir>
#include <QTemporaryDir>

#include "SessionFixture.h"
#include "events/EventLog.h"
#include "i18n/Texts.h"
#include "report/ReportBuilder.h"
#include "settings/DeviceSettings.h"
#include "settings/SetupGroups.h"
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"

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
    static QStringList Titles(const ServiceReport& r) {
        QStringList out;
        for (const ReportBlock& b : r.settingsBlocks) out.append(b.title);
        return out;
    }
};

TEST_F(ReportContent, ImplausibleStatusValueIsUnknownAndTheOthersStay) {
    device.Options().statusRewritten = true;
    device.Options().statusArguments = "1,0,150,12.10,3.90,12.00,4.00";  // signal 150 %: no unit says that
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    const ServiceReport r = Make();
    ASSERT_TRUE(r.status.Read());
    EXPECT_EQ(Value(r.statusRows, r.Tx(1714)), QStringLiteral("?"));
    EXPECT_EQ(Value(r.statusRows, r.Tx(1715)), QStringLiteral("12.10 V"));
    EXPECT_TRUE(Value(r.statusRows, r.Tx(1718)).startsWith(QStringLiteral("1: ") + r.Tx(1720)));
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

TEST_F(ReportContent, OldUnitLeavesOutWhatItDoesNotHave) {
    ASSERT_TRUE(ConnectAs(2.10, 2.2));
    const ServiceReport r = Make();
    EXPECT_TRUE(r.FailedSections().isEmpty()) << r.FailedSections().join(',').toStdString();
    const QStringList titles = Titles(r);
    EXPECT_FALSE(titles.contains(r.Tx(913)));  // no EN 81-28 group
    EXPECT_FALSE(titles.contains(r.Tx(205)));  // no outputs by inputs
    EXPECT_TRUE(titles.contains(r.Tx(1)));
    EXPECT_EQ(r.events.state, ReportSection::State::NotOnUnit);
    EXPECT_FALSE(r.values.contains(QStringLiteral("en8128")));
    for (const ReportBlock& b : r.settingsBlocks)
        for (const ReportRow& row : b.rows) EXPECT_FALSE(row.label.contains(r.Tx(51))) << row.label.toStdString();  // input 3
}

TEST_F(ReportContent, NewUnitPutsTheTestCallAndEn8128First) {
    device.Numbers().Fill(12);
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    ReportOptions o;
    o.language = Texts::Bulgarian;
    o.lastEvents = 7;
    const ServiceReport r = Make(o);
    ASSERT_TRUE(r.FailedSections().isEmpty()) << r.FailedSections().join(',').toStdString();
    ASSERT_GE(r.settingsBlocks.size(), 3);
    EXPECT_EQ(r.settingsBlocks[0].title, Texts::Text(1731, Texts::Bulgarian));
    EXPECT_EQ(r.settingsBlocks[1].title, Texts::Text(913, Texts::Bulgarian));
    EXPECT_TRUE(r.settingsBlocks[0].prominent && r.settingsBlocks[1].prominent);
    EXPECT_EQ(r.numberTable.rows.size(), 12);
    EXPECT_EQ(r.numberTable.rows.last().value(1), QStringLiteral("+359888110012"));
    EXPECT_EQ(r.eventTable.rows.size(), 7);
    int counted = 0;
    for (const QStringList& row : r.eventCounts.rows) counted += row.value(1).toInt();
    EXPECT_EQ(counted, 7);
    // The site is the unit's device name when none is given; the password is never in it.
    EXPECT_EQ(r.site, tool->Settings().Setup().DeviceNameEdit->TextValue());
    EXPECT_FALSE(r.values.value("setup").toObject().value("network").toObject().contains("password"));
}

TEST_F(ReportContent, ComparisonFindsChangesAndLeavesTheWindowAsTheUnitIs) {
    device.Numbers().Fill(6);
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    ASSERT_TRUE(tool->Settings().ReadSettingsDump());
    ASSERT_TRUE(tool->Numbers().ReadList());
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("earlier.txt"));
    ASSERT_EQ(tool->Config().SaveAllToFile(earlier), ConfigFile::SaveResult::Saved);
    // Since that visit: another call duration and a sixth... seventh number.
    device.Settings().GetState().callDuration = 7;
    device.Numbers().Fill(7);

    ReportOptions o;
    o.compareFile = earlier;
    const ServiceReport r = Make(o);
    ASSERT_TRUE(r.compared) << r.compareError.toStdString();
    QStringList what;
    for (const ReportChange& c : r.changes) what.append(c.what + QLatin1Char('=') + c.before + QStringLiteral("->") + c.now);
    const QStringList duration = what.filter(QStringLiteral("setup.callDuration="));
    ASSERT_EQ(duration.size(), 1) << what.join('\n').toStdString();
    EXPECT_TRUE(duration[0].endsWith(QStringLiteral("->7")) && !duration[0].contains(QStringLiteral("=7->")));
    EXPECT_EQ(what.filter(QStringLiteral("numbers[7].number=\"\"->\"+359888110007\"")).size(), 1)
        << what.join('\n').toStdString();
    // The window still shows the unit, and nothing waits to be uploaded.
    EXPECT_EQ(tool->Settings().Setup().DurationOfConversationSE->Value(), 7);
    EXPECT_FALSE(tool->Config().LoadPending());

    ReportOptions bad;
    bad.compareFile = dir.filePath(QStringLiteral("missing.txt"));
    const ServiceReport none = Make(bad);
    EXPECT_FALSE(none.compared);
    EXPECT_FALSE(none.compareError.isEmpty());
    EXPECT_TRUE(none.FailedSections().contains(QStringLiteral("changes")));
}

}  // namespace
}  // namespace corvex::test
