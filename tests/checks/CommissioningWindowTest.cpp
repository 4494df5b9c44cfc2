// The curve widget on a fixed series, and the commissioning page in the window against the
// simulated unit on a pseudo-terminal.
#include <QAction>
#include <QFile>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QScrollBar>
#include <QTest>

#include "app/CommissioningView.h"
#include "app/CurveWidget.h"
#include "app/TQVServMainF.h"
#include "gui/WindowFixture.h"
#include "i18n/Texts.h"
#include "sim/SimStatus.h"
#include "status/StatusFrame.h"

namespace corvex::test {
namespace {

// The fixed start of the recorded minute, so sample times and positions on the axis can be
// computed exactly.
const qint64 kT0 = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();

// Polls the condition while letting the event loop run in 5 ms slices. It returns false once ms
// milliseconds have passed without success.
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
    // 61 samples one second apart from kT0. The signal is 20 + i, so it reads 50 at 30 s. Supply
    // is 7 V for i from 25 to 34 and 12 V otherwise, and input 1 is on from 30 s.
    r.Start();
    for (int i = 0; i <= 60; ++i) {
        StatusState s;
        s.hasSignal = s.hasSupply = true;
        s.signal = 20 + i;
        s.supply = i >= 25 && i < 35 ? 7.0 : 12.0;
        s.lastFrameHadBits = true;
        s.inputs = i >= 30 ? 1 : 0;
        r.Take(s, kT0 + i * 1000);
        // Markers land on the samples at 20 s and 40 s.
        if (i == 20 || i == 40) r.Mark();
    }
}

TEST(CurveWidget, ScalesTheSeriesIntoItsPlotAndPlacesMarkersAndTicksAtTheirTimes) {
    VisitRecord record;
    FillMinute(record);
    CurveWidget signal(record, QStringLiteral("%"));
    signal.SetFixedRange(0, 100);
    signal.SetSeries({{Quantity::Signal, QStringLiteral("Signal"), Qt::blue, Qt::SolidLine}});
    // A 60 s span shows the whole minute, so the plot's left edge is kT0.
    signal.SetSpanMs(60000);
    signal.resize(400, 160);
    const QRectF plot = signal.PlotRect();
    EXPECT_EQ(signal.RightMs(), kT0 + 60000);  // the newest sample at the right edge
    EXPECT_DOUBLE_EQ(signal.XOf(kT0), plot.left());
    EXPECT_DOUBLE_EQ(signal.XOf(kT0 + 60000), plot.right());
    EXPECT_DOUBLE_EQ(signal.YOf(0), plot.bottom());
    EXPECT_DOUBLE_EQ(signal.YOf(100), plot.top());
    // On the fixed 0 to 100 range, 50 falls exactly halfway down the plot.
    EXPECT_DOUBLE_EQ(signal.YOf(50), plot.center().y());

    const QList<double> markers = signal.MarkerXs();
    ASSERT_EQ(markers.size(), 2);
    // 20 s and 40 s of a 60 s span lie at one third and two thirds of the width.
    EXPECT_DOUBLE_EQ(markers[0], plot.left() + plot.width() / 3);
    EXPECT_DOUBLE_EQ(markers[1], plot.left() + plot.width() * 2 / 3);
    // The single tick is the change of input 1 at 30 s, halfway across.
    ASSERT_EQ(signal.TickXs().size(), 1);
    EXPECT_DOUBLE_EQ(signal.TickXs()[0], plot.center().x());

    // The curve is drawn where the scale puts it: the pixel at 30 s, 50 % is the series' blue.
    const QImage image = signal.grab().toImage();
    // At 30 s the signal is 50, so the curve must pass through this point.
    const QPoint at(int(signal.XOf(kT0 + 30000)), int(signal.YOf(50)));
    bool blue = false;
    // A few pixels above and below are searched so the line's width and smoothing do not decide
    // the result.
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
    // With no fixed range, the axis is derived from the supply values, 7 V to 12 V. It must cover
    // both, stay above zero and start on a multiple of its step.
    const CurveWidget::Axis a = volts.ValueAxis();
    EXPECT_LE(a.low, 7.0);
    EXPECT_GE(a.high, 12.0);
    EXPECT_GT(a.low, 0.0);
    EXPECT_DOUBLE_EQ(std::fmod(a.low, a.step), 0.0);
    // Screen y grows downward, so the higher voltage has the smaller y.
    EXPECT_LT(volts.YOf(12.0), volts.YOf(7.0));
}

TEST(CurveWidget, NiceAxisTakesRoundStepsAroundTheValues) {
    const struct {
        double low, high, expLow, expHigh, expStep;
        // The number of decimals follows the step, so a 2.5 step shows 2.5 and not 3.
        int expDecimals;  // every label as it is: 2.5 V, never 3 V
    } cases[] = {
        {0, 100, 0, 100, 25, 0},
        {11.83, 12.61, 11.8, 12.8, 0.2, 1},
        {3.92, 4.08, 3.9, 4.1, 0.05, 2},
        {12, 12, 11, 13, 0.5, 1},  // a single value: room either side
        {3.9, 12.1, 2.5, 12.5, 2.5, 1},
    };
    for (const auto& c : cases) {
        // In the second case, 11.83 to 12.61 gets a 0.2 step and is widened outward to 11.8 and
        // 12.8. A single value of 12 gets a 0.5 step and one unit of room on each side.
        const CurveWidget::Axis a = CurveWidget::NiceAxis(c.low, c.high);
        EXPECT_NEAR(a.low, c.expLow, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(a.high, c.expHigh, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(a.step, c.expStep, 1e-9) << c.low << ".." << c.high;
        EXPECT_EQ(a.Decimals(), c.expDecimals) << c.low << ".." << c.high;
    }
}

class CommissioningWindowTest : public WindowFixture {
protected:
    CommissioningView* View() { return window->findChild<CommissioningView*>(QStringLiteral("CommissioningView")); }
    // The grid's rows follow Checks::Ids(), so the row index is the id's place in that list.
    // Column 1 holds the result word.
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
    // The commissioning tab stays hidden until the View menu's action shows it.
    EXPECT_FALSE(TabVisible("CommissioningTab"));  // shown from the View menu
    window->findChild<QAction*>(QStringLiteral("CommissioningMI"))->trigger();
    EXPECT_TRUE(TabVisible("CommissioningTab"));
    EXPECT_EQ(CurrentPage(), QStringLiteral("CommissioningTab"));
    CommissioningView* view = View();
    ASSERT_TRUE(view);
    ASSERT_TRUE(Usable("CurvesStartBtn"));
    // Marking needs a running record, so the button is off before Start is pressed.
    EXPECT_FALSE(Usable("CurvesMarkBtn"));  // nothing to mark before the curves run
    Button("CurvesStartBtn")->click();

    device.Status().GetState().signal = 20;
    device.Status().SendStatus();
    // Waits until the first frame has been recorded; otherwise the marker would have no sample to
    // attach to.
    ASSERT_TRUE(WaitFor([&] { return view->Record().FramesTaken() >= 1; }));
    Button("CurvesMarkBtn")->click();
    // The checks grid is refreshed explicitly here rather than waiting for its own update.
    view->UpdateChecks();
    // Its word, not only its colour.
    EXPECT_EQ(Result("gsm-signal"), Texts::Text(2002, Texts::English));

    // More than a second passes before the next frame, and the wait below is on a second sample,
    // not on a second frame.
    QTest::qWait(1100);
    device.Status().GetState().signal = 80;
    device.Status().SendStatus();
    ASSERT_TRUE(WaitFor([&] { return view->Record().Samples().size() >= 2; }));
    Button("CurvesMarkBtn")->click();
    view->UpdateChecks();
    EXPECT_EQ(Result("gsm-signal"), Texts::Text(2001, Texts::English));
    // One marker per click of the mark button.
    EXPECT_EQ(view->Record().Markers().size(), 2);
    EXPECT_TRUE(Find<QLabel>("CurveMarkersL")->text().contains(QStringLiteral("position 2: signal 80 %")))
        << Find<QLabel>("CurveMarkersL")->text().toStdString();

    // The page's texts in Lithuanian.
    window->findChild<QComboBox*>(QStringLiteral("LanguageCBox"))->setCurrentIndex(Texts::Lithuanian);
    // Changing the language retranslates the grid's result text and the button label straight
    // away.
    EXPECT_EQ(Result("gsm-signal"), Texts::Text(2001, Texts::Lithuanian));
    EXPECT_EQ(Button("CurvesMarkBtn")->text(), Texts::Text(2044, Texts::Lithuanian));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("curves.csv"));
    // The CSV starts with a header, so lines[1] is the first sample, at 20 %, and the last line is
    // the one at 80 %.
    ASSERT_TRUE(view->SaveCurvesTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(",20,")) << lines[1].toStdString();
    EXPECT_TRUE(lines.last().contains(",80,")) << lines.last().toStdString();
}

// At the window's smallest size the page shows every check whole (the sentence wraps, no row
// hides behind a scroll bar) and the curves' legends whole, in every language.
TEST_F(CommissioningWindowTest, PageShowsEveryCheckAndLegendWholeAtTheSmallestSize) {
    Make();
    ASSERT_TRUE(Connect());
    window->show();
    // The smallest size the main window allows.
    window->resize(TQVServMainF::kMinWidth, TQVServMainF::kMinHeight);
    window->findChild<QAction*>(QStringLiteral("CommissioningMI"))->trigger();
    CommissioningView* view = View();
    ASSERT_TRUE(view);
    // The record is started and fed one sample directly, with all five quantities present, so both
    // curves draw every series in their legends.
    view->Record().Start();
    StatusState s;
    s.hasSignal = s.hasSupply = s.hasBattery = s.hasStepup = s.hasOnboard = true;
    s.signal = 55;
    s.supply = 12.2;
    s.battery = 4.1;
    s.stepup = 13.5;
    s.onboard = 3.3;
    view->Record().Take(s, QDateTime::currentMSecsSinceEpoch());
    auto* grid = Find<QTableWidget>("ChecksGrid");
    // The page takes the status panel's room: its curves show the same values.
    EXPECT_FALSE(Find<QGroupBox>("SysStatusGB")->isVisible());
    // Each of the three language indices.
    for (int lang : {0, 1, 2}) {
        SCOPED_TRACE(lang);
        window->findChild<QComboBox*>(QStringLiteral("LanguageCBox"))->setCurrentIndex(lang);
        view->UpdateChecks();
        QTest::qWait(150);  // wrapped rows take a layout pass for their height
        // A vertical scroll range of zero means every row fits in the grid.
        EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << "checks hidden below the grid";
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int col = 0; col < 2; ++col) {
                const QString text = grid->item(row, col)->text();
                // The first two columns must fit their text on one line.
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(text), grid->columnWidth(col)) << text.toStdString();
            }
            const QString sentence = grid->item(row, 2)->text();
            // The sentence column wraps, so the row must be at least as tall as the wrapped text.
            const int need = grid->fontMetrics()
                                 .boundingRect(QRect(0, 0, grid->columnWidth(2) - 8, 10000), Qt::TextWordWrap, sentence)
                                 .height();
            EXPECT_GE(grid->rowHeight(row), need) << sentence.toStdString();
        }
        for (CurveWidget* curve : {view->SignalCurve(), view->VoltsCurve()}) {
            const QList<CurveWidget::LegendItem> legend = curve->Legend();
            ASSERT_FALSE(legend.isEmpty());
            // The legend must begin inside the plot and not over the value axis labels.
            EXPECT_GE(legend.first().x - 22, curve->PlotRect().left()) << "the legend runs over the axis";
            for (const CurveWidget::LegendItem& item : legend)
                EXPECT_EQ(item.name, item.series->name) << "shortened at the smallest size";
        }
        // The volts curve carries four series: supply, battery, step-up and on-board.
        EXPECT_EQ(view->VoltsCurve()->Legend().size(), 4);
        for (const char* name : {"CurveStatsL", "CurveMarkersL", "TestCallPollL"}) {
            auto* l = Find<QLabel>(name);
            if (l->isVisible() && !l->text().isEmpty()) {
                // A label shorter than its height for its width would cut off its wrapped text.
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << name;
            }
        }
        EXPECT_GE(view->SignalCurve()->PlotRect().height(), 60) << "the curves squeezed flat";
    }
    // Leaving the commissioning page brings the status panel back.
    window->findChild<QTabWidget*>(QStringLiteral("Tabset"))->setCurrentIndex(0);
    EXPECT_TRUE(Find<QGroupBox>("SysStatusGB")->isVisible());
}

}  // namespace
}  // namespace corvex::test
