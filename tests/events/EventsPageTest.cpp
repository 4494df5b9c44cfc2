// The "Events" page of the window against the in-process unit.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/EventsPage.h"
#include "events/EventLog.h"
#include "events/EventsExport.h"
#include "gui/WindowFixture.h"
#include "i18n/Texts.h"
#include "sim/SimEvents.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class EventsPageTest : public WindowFixture {
protected:
    void Open() {
        Make();
        UseInProcessDevice();
        ASSERT_TRUE(window->OpenComPort(QStringLiteral("SIM")));
        window->GetSession().Channel().SetTimeoutMs(300);
    }
    EventsPage* Page() const { return Find<EventsPage>("EventsPage"); }
    EventsMT& Model() { return window->GetTool().Events().Model(); }
    QString Text(const char* name) const { return Find<QLabel>(name)->text(); }
};

}  // namespace

TEST_F(EventsPageTest, LoadShowsTheLogCopiesAndExports) {
    device.Options().eventCount = 1234;
    Open();
    Button("GetEvetsExecBtn")->click();
    EXPECT_EQ(Model().Count(), 1234);
    EXPECT_EQ(Text("EventsFooterL"), QStringLiteral("1,234"));
    EXPECT_TRUE(Usable("GetEvetsExecBtn"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(prompts.warnings.isEmpty());

    // Ctrl+C in the table copies every row, not the current cell.
    QApplication::clipboard()->clear();
    window->show();
    Tabs()->setCurrentWidget(window->TabPage(QStringLiteral("EventsTab")));
    Page()->Grid()->setFocus();
    QTest::keyClick(Page()->Grid(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QStringLiteral("Timestamp\tDescription\tCode\tPhone number"));
    EXPECT_EQ(lines[1], QStringLiteral("03/1/2024 00:00:00\tSystem is Started\t1\t"));
    EXPECT_EQ(lines.size(), 1234 + 2);  // the last line ends with a line break too

    // No extension typed: the chosen filter gives the format.
    QTemporaryDir dir;
    EXPECT_TRUE(Page()->ExportTo(dir.filePath(QStringLiteral("log")), EventsExport::DialogFilters()[2]));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("log.csv"))));
    EXPECT_TRUE(Page()->ExportTo(dir.filePath(QStringLiteral("log.xlsx")), EventsExport::DialogFilters()[0]));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("log.xlsx"))));
}

// The unit goes silent after the first page: the download ends, Load is usable again, the
// cursor is back and the message says how many events arrived.
TEST_F(EventsPageTest, SilentUnitEndsTheDownloadCleanly) {
    device.Options().eventCount = 1000;
    device.Register(EventLog::kPageRead, [this](const ParsedFrame& f) {
        QList<sim::SimEvents::Event>& log = device.Events().Log();
        QList<QByteArray> args{"200", "200"};
        for (int i = 0; i < 200; ++i) args.append(QByteArray::number(log[i].seconds) + '|' + QByteArray::number(log[i].code));
        device.Options().silentCommands.insert(EventLog::kPageRead);  // nothing after this page
        Q_UNUSED(f);
        return QList<QByteArray>{device.Frame(470, args)};
    });
    Open();
    Button("GetEvetsExecBtn")->click();
    EXPECT_EQ(Model().Count(), 200);
    EXPECT_EQ(Text("EventsFooterL"), QStringLiteral("200"));
    EXPECT_TRUE(Usable("GetEvetsExecBtn"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(QStringLiteral("200 events")));
    EXPECT_TRUE(Text("EventsProgressL").isEmpty());
}

TEST_F(EventsPageTest, ColumnWidthsKeptBetweenRuns) {
    Make();
    QTableView* grid = Page()->Grid();
    grid->setColumnWidth(EventsMT::EvTS, 171);
    grid->setColumnWidth(EventsMT::EvText, 333);
    grid->setColumnWidth(EventsMT::EvCode, 44);
    window.reset();
    Make();
    grid = Page()->Grid();
    EXPECT_EQ(grid->columnWidth(EventsMT::EvTS), 171);
    EXPECT_EQ(grid->columnWidth(EventsMT::EvText), 333);
    EXPECT_EQ(grid->columnWidth(EventsMT::EvCode), 44);
}

// Only the rows on screen get a description: a long log costs no more to show than a short one.
TEST_F(EventsPageTest, DescriptionsOnlyForRowsOnScreen) {
    Make();
    window->resize(900, 700);
    window->show();
    int asked = 0;
    Model().SetNameSource([&asked] {
        ++asked;
        return EventNames{};
    });
    QList<EventsMT::Event> rows;
    for (int i = 0; i < 100000; ++i) rows.append({1700000000 + i, quint16(11), {}});
    Model().Append(rows);
    Tabs()->setCurrentWidget(window->TabPage(QStringLiteral("EventsTab")));
    Tabs()->setEnabled(true);
    Page()->Grid()->viewport()->repaint();
    Pump(50);
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 500);
}

// "old" typed while old.xls exists: the question comes after the extension is added, a "no"
// leaves the file as it was, a "yes" replaces it; the folder is remembered for the next time.
TEST_F(EventsPageTest, ExportOverAnExistingFileAsksFirst) {
    device.Options().eventCount = 10;
    Open();
    Button("GetEvetsExecBtn")->click();
    ASSERT_EQ(Model().Count(), 10);
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.xls"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    prompts.answers = {false};
    EXPECT_FALSE(Page()->ExportTo(dir.filePath(QStringLiteral("old")), EventsExport::DialogFilters()[0]));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("old.xls"))) << prompts.questions[0].toStdString();
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    kept.close();
    prompts.answers = {true};
    EXPECT_TRUE(Page()->ExportTo(dir.filePath(QStringLiteral("old")), EventsExport::DialogFilters()[0]));
    EXPECT_GT(QFileInfo(old).size(), 100);
    EXPECT_EQ(QDir(EventsPage::ExportFolder()), QDir(dir.path()));
    // A new name asks nothing.
    EXPECT_TRUE(Page()->ExportTo(dir.filePath(QStringLiteral("new.csv"))));
    EXPECT_EQ(prompts.questions.size(), 2);
}

// Stop ends the download after the page under way; the rows stay, Load is usable again, and
// the export of what arrived is offered.
TEST_F(EventsPageTest, StopKeepsTheRowsAndOffersTheExport) {
    device.Options().eventCount = 5000;
    Open();
    EXPECT_FALSE(Usable("StopEventsBtn"));
    bool stopUsable = false;
    QObject::connect(&window->GetTool().Events(), &EventLog::progress, [&](int n) {
        if (n < 400) return;
        stopUsable = Usable("StopEventsBtn");
        if (stopUsable) Button("StopEventsBtn")->click();
    });
    prompts.answers = {false};
    Button("GetEvetsExecBtn")->click();
    EXPECT_TRUE(stopUsable);
    EXPECT_EQ(Model().Count(), 400);
    EXPECT_TRUE(Usable("GetEvetsExecBtn"));
    EXPECT_FALSE(Usable("StopEventsBtn"));
    EXPECT_TRUE(prompts.warnings.isEmpty());
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("400 events"))) << prompts.questions[0].toStdString();
    EXPECT_TRUE(prompts.questions[0].contains(Texts::Text(1207, Texts::English)));
}
