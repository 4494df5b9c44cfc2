// The curve widget on a fixed series, and the commissioning page in the window against the
// simulated unit on a pseudo-terminal.
#include <QAction>
#include <QFile>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/CommissioningView.h"
#include "app/CurveWidget.h"
#include "gui/WindowFixture.h"
#include "i18n/Texts.h"
#include "sim/SimStatus.h"
#include "status/StatusFrame.h"

namespace corvex::test {
namespace {

const qint64 kT0 = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();

bool WaitFor(const std::function<bool()>& cond, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A minute of signal rising from 20 % to 80 %, supply 12 V dipping to 7 V in its middle, markers
// at 20 s and 40 s, and input 1 changing at 30 s.
void FillMinute(VisitRecord& r) {
    r.Start();
    for (int i = 0; i <= 60; ++i) {
        StatusState s;
        s.hasSignal = s.hasSupply = true;
        s.signal = 20 + i;
        s.supply = i >= 25 && i < 35 ? 7.0 : 12.0;
        s.lastFrameHadBits = true;
        s.inputs = i >= 30 ? 1 : 0;
        r.Take(s, kT0 + i * 1000);
        if (i == 20 || i == 40) r.Mark();
    }
}

TEST(CurveWidget, ScalesTheSeriesIntoItsPlotAndPlacesMarkersAndTicksAtTheirTimes) {
    VisitRecord record;
    FillMinute(record);
    CurveWidget signal(record, QStringLiteral("%"));
    signal.SetFixedRange(0, 100);
    signal.SetSeries({{Quantity::Signal, QStringLiteral("Signal"), Qt::blue, Qt::SolidLine}});
    signal.SetSpanMs(60000);
    signal.resize(400, 160);
    const QRectF plot = signal.PlotRect();
    EXPECT_EQ(signal.RightMs(), kT0 + 60000);  // the newest sample at the right edge
    EXPECT_DOUBLE_EQ(signal.XOf(kT0), plot.left());
    EXPECT_DOUBLE_EQ(signal.XOf(kT0 + 60000), plot.right());
    EXPECT_DOUBLE_EQ(signal.YOf(0), plot.bottom());
    EXPECT_DOUBLE_EQ(signal.YOf(100), plot.top());
    EXPECT_DOUBLE_EQ(signal.YOf(50), plot.center().y());

    const QList<double> markers = signal.MarkerXs();
    ASSERT_EQ(markers.size(), 2);
    EXPECT_DOUBLE_EQ(markers[0], plot.left() + plot.width() / 3);
    EXPECT_DOUBLE_EQ(markers[1], plot.left() + plot.width() * 2 / 3);
    ASSERT_EQ(signal.TickXs().size(), 1);
    EXPECT_DOUBLE_EQ(signal.TickXs()[0], plot.center().x());

    // The curve is drawn where the scale puts it: the pixel at 30 s, 50 % is the series' blue.
    const QImage image = signal.grab().toImage();
    const QPoint at(int(signal.XOf(kT0 + 30000)), int(signal.YOf(50)));
    bool blue = false;
    for (int dy = -2; dy <= 2 && !blue; ++dy) {
        const QColor c = image.pixelColor(at + QPoint(0, dy));
        blue = c.blue() > 150 && c.red() < 120 && c.green() < 120;
    }
    EXPECT_TRUE(blue) << "no curve at " << at.x() << "," << at.y();

    // Volts follow their values: the axis holds the dip and the supply in round steps.
    CurveWidget volts(record, QStringLiteral("V"));
    volts.SetSeries({{Quantity::Supply, QStringLiteral("Supply"), Qt::red, Qt::SolidLine}});
    volts.SetSpanMs(60000);
    volts.resize(400, 160);
    const CurveWidget::Axis a = volts.ValueAxis();
    EXPECT_LE(a.low, 7.0);
    EXPECT_GE(a.high, 12.0);
    EXPECT_GT(a.low, 0.0);
    EXPECT_DOUBLE_EQ(std::fmod(a.low, a.step), 0.0);
    EXPECT_LT(volts.YOf(12.0), volts.YOf(7.0));
}

TEST(CurveWidget, NiceAxisTakesRoundStepsAroundTheValues) {
    const struct {
        double low, high, expLow, expHigh, expStep;
    } cases[] = {
        {0, 100, 0, 100, 25},
        {11.83, 12.61, 11.8, 12.8, 0.2},
        {3.92, 4.08, 3.9, 4.1, 0.05},
        {12, 12, 11, 13, 0.5},  // a single value: room either side
    };
    for (const auto& c : cases) {
        const CurveWidget::Axis a = CurveWidget::NiceAxis(c.low, c.high);
        EXPECT_NEAR(a.low, c.expLow, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(a.high, c.expHigh, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(a.step, c.expStep, 1e-9) << c.low << ".." << c.high;
    }
}

class CommissioningWindowTest : public WindowFixture {
protected:
    CommissioningView* View() { return window->findChild<CommissioningView*>(QStringLiteral("CommissioningView")); }
    QString Result(const char* id) {
        auto* grid = Find<QTableWidget>("ChecksGrid");
        const qsizetype row = Checks::Ids().indexOf(QLatin1String(id));
        return grid->item(int(row), 1)->text();
    }
};

TEST_F(CommissioningWindowTest, CurvesRecordTheUnitsFramesAndTheChecksFollowThemLive) {
    Make();
    ASSERT_TRUE(Connect());
    window->show();
    EXPECT_FALSE(TabVisible("CommissioningTab"));  // shown from the View menu
    window->findChild<QAction*>(QStringLiteral("CommissioningMI"))->trigger();
    EXPECT_TRUE(TabVisible("CommissioningTab"));
    EXPECT_EQ(CurrentPage(), QStringLiteral("CommissioningTab"));
    CommissioningView* view = View();
    ASSERT_TRUE(view);
    ASSERT_TRUE(Usable("CurvesStartBtn"));
    EXPECT_FALSE(Usable("CurvesMarkBtn"));  // nothing to mark before the curves run
    Button("CurvesStartBtn")->click();

    device.Status().GetState().signal = 20;
    device.Status().SendStatus();
    ASSERT_TRUE(WaitFor([&] { return view->Record().FramesTaken() >= 1; }));
    Button("CurvesMarkBtn")->click();
    view->UpdateChecks();
    // Its word, not only its colour.
    EXPECT_EQ(Result("gsm-signal"), Texts::Text(2002, Texts::English));

    QTest::qWait(1100);
    device.Status().GetState().signal = 80;
    device.Status().SendStatus();
    ASSERT_TRUE(WaitFor([&] { return view->Record().Samples().size() >= 2; }));
    Button("CurvesMarkBtn")->click();
    view->UpdateChecks();
    EXPECT_EQ(Result("gsm-signal"), Texts::Text(2001, Texts::English));
    EXPECT_EQ(view->Record().Markers().size(), 2);
    EXPECT_TRUE(Find<QLabel>("CurveMarkersL")->text().contains(QStringLiteral("position 2: signal 80 %")))
        << Find<QLabel>("CurveMarkersL")->text().toStdString();

    // The page's texts in Lithuanian.
    window->findChild<QComboBox*>(QStringLiteral("LanguageCBox"))->setCurrentIndex(Texts::Lithuanian);
    EXPECT_EQ(Result("gsm-signal"), Texts::Text(2001, Texts::Lithuanian));
    EXPECT_EQ(Button("CurvesMarkBtn")->text(), Texts::Text(2044, Texts::Lithuanian));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("curves.csv"));
    ASSERT_TRUE(view->SaveCurvesTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(",20,")) << lines[1].toStdString();
    EXPECT_TRUE(lines.last().contains(",80,")) << lines.last().toStdString();
}

}  // namespace
}  // namespace corvex::test
