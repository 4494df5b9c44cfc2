// The "SYSTEM STATUS" panel, the voice buttons and the clock in the window, against the
// simulated unit on a pseudo-terminal.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QTest>

#include "app/NamedControls.h"
#include "app/StatusIndicator.h"
#include "app/StatusPanel.h"
#include "gui/WindowFixture.h"
#include "i18n/Texts.h"
#include "sim/SimRecorder.h"
#include "sim/SimStatus.h"

namespace corvex::test {
namespace {

class StatusWindowTest : public WindowFixture {
protected:
    StatusIndicator* Lamp(const char* name) { return Find<StatusIndicator>(name); }
    // Waits until cond holds, pumping the event loop; false after ms.
    static bool WaitFor(const std::function<bool()>& cond, int ms = 2000) {
        // Polls cond while pumping events in slices of up to 5 ms; a cond that already holds
        // returns at once, and one still false after ms returns false.
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > ms) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
};

TEST_F(StatusWindowTest, InputToggledOnTheUnitTurnsItsIndicatorRed) {
    Make();
    ASSERT_TRUE(Connect());
    StatusIndicator* in2 = Lamp("StatusIn2P");
    ASSERT_TRUE(in2);
    device.Status().SetInput(2, false);
    device.Status().SendStatus();
    // SendStatus pushes one frame; Known turns true once a frame has reached the indicator, so the
    // colour check that follows is not run against an unknown lamp.
    ASSERT_TRUE(WaitFor([&] { return in2->Known(); }));
    EXPECT_EQ(in2->Colour(), QColor(0x32, 0xCD, 0x32));
    EXPECT_EQ(in2->toolTip(), Texts::Text(617, Texts::English));

    // Only input 2 changes on the unit, and its lamp turns red once the next frame has arrived.
    device.Status().ToggleInput(2);
    ASSERT_TRUE(WaitFor([&] { return in2->Colour() == QColor(Qt::red); }));
    EXPECT_EQ(in2->toolTip(), Texts::Text(616, Texts::English));
    // Input 1 stays out of red, so the toggle affected only the lamp it belongs to.
    EXPECT_NE(Lamp("StatusIn1P")->Colour(), QColor(Qt::red));
}

TEST_F(StatusWindowTest, OutputButtonSwitchesAndItsCaptionFollowsTheLanguage) {
    Make();
    ASSERT_TRUE(Connect());
    QAbstractButton* out1 = Button("SetActionOut1Btn");
    ASSERT_TRUE(out1 && Usable("SetActionOut1Btn"));
    EXPECT_EQ(out1->text(), QStringLiteral("SET"));
    QTest::mouseClick(out1, Qt::LeftButton);
    // The caption follows the unit's next frame, not the click itself, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return out1->text() == QLatin1String("RESTORE"); }));
    EXPECT_TRUE(device.Status().GetState().outputs & 1);
    EXPECT_EQ(Lamp("StatusOut1P")->Colour(), QColor(Qt::red));

    Find<QComboBox>("LanguageCBox")->setCurrentIndex(Texts::Bulgarian);
    // A language switch re-captions the button from the current state at once, without waiting for
    // a frame.
    EXPECT_EQ(out1->text(), Texts::Text(118, Texts::Bulgarian));
    EXPECT_EQ(Lamp("StatusOut1P")->toolTip(), Texts::Text(618, Texts::Bulgarian));
    QTest::mouseClick(out1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !(device.Status().GetState().outputs & 1); }));
    // Both the unit's bit and the new caption are awaited, because the caption changes only with
    // the frame that reports the switch.
    ASSERT_TRUE(WaitFor([&] { return out1->text() == Texts::Text(119, Texts::Bulgarian); }));
}

TEST_F(StatusWindowTest, VoltageOutsideItsLimitsIsRedAndChargerShows) {
    Make();
    ASSERT_TRUE(Connect());
    device.Status().GetState().supply = 7.5;
    device.Status().GetState().charger = true;
    device.Status().SendStatus();
    auto* supply = Find<QLabel>("PowerSupplySE");
    // Voltages print with two decimals, so 7.5 shows as "7.50 V".
    ASSERT_TRUE(WaitFor([&] { return supply->text() == QLatin1String("7.50 V"); }));
    // 7.5 V is below the 8.0 V supply limit, which the label marks through a dynamic property.
    EXPECT_TRUE(supply->property("outsideLimits").toBool());
    EXPECT_FALSE(Find<QLabel>("BattVoltageSE")->property("outsideLimits").toBool());
    EXPECT_TRUE(Find("BatteryChargerImg")->isVisibleTo(window.get()));
    // Hardware 4.3 has no step-up display.
    EXPECT_FALSE(Find("StepupVoltageSE")->isVisibleTo(window.get()));
    EXPECT_TRUE(Find("OnboardVoltageSE")->isVisibleTo(window.get()));
}

TEST_F(StatusWindowTest, AFloodOfFramesIsRepaintedCoalesced) {
    Make();
    ASSERT_TRUE(Connect());
    auto* panel = Find<StatusPanel>("StatusPanel");
    ASSERT_TRUE(panel);
    const int before = panel->Refreshes();
    for (int i = 0; i < 300; ++i) {
        // i % 100 gives the last frame, i = 299, a signal of 99.
        device.Status().GetState().signal = i % 100;
        device.Status().SendStatus();
    }
    // First waits until all 300 frames have been handled, then pumps two repaint periods so a
    // pending coalesced repaint has run.
    ASSERT_TRUE(WaitFor([&] { return panel->FramesSeen() >= 300; }, 10000));
    Pump(2 * StatusPanel::kRepaintMs);
    // Fewer than 60 repaints for 300 frames shows the frames were merged, and the "99 %" check
    // shows the last frame still won.
    EXPECT_LT(panel->Refreshes() - before, 60);
    EXPECT_EQ(Find<QLabel>("SignalLevelSE")->text(), QStringLiteral("99 %"));
}

TEST_F(StatusWindowTest, VoiceButtonsFollowTheRecorder) {
    // The recorder state is set before the window is built, so the first read already sees a
    // 52000-byte file.
    device.Recorder().GetState() = {1, 52000, 3000, sim::SimRecorder::Mode::Idle};
    Make();
    ASSERT_TRUE(Connect());
    // The settings read asks the recorder.
    window->GetTool().Settings().ReadSetupBtnClick();
    ASSERT_TRUE(WaitFor([&] { return Find<QLabel>("SndFileSizeL")->text() == QLatin1String("52000 bytes"); }));
    EXPECT_TRUE(Usable("PlayRecordBtn"));
    EXPECT_TRUE(Usable("DelRecordBtn"));
    EXPECT_FALSE(Usable("StopRecPlayBtn"));
    // The voice file's section of Device Setup in view.
    for (QWidget* p = Find("StartRecordingBtn"); p; p = p->parentWidget())
        if (QTabWidget* tabs = NamedControls::TabWidgetOf(p)) tabs->setCurrentWidget(p);
    // Queues a yes for the one confirmation the Start click raises.
    prompts.answers = {true};
    Button("StartRecordingBtn")->click();
    // While recording, Start is hidden, the recording image shows, and Stop becomes usable.
    EXPECT_FALSE(Find("StartRecordingBtn")->isVisibleTo(window.get()));
    EXPECT_TRUE(Find("SndRecordingImg")->isVisibleTo(window.get()));
    EXPECT_TRUE(Usable("StopRecPlayBtn"));
    Button("StopRecPlayBtn")->click();
    // Stop ends the recording; the size label changing shows the recorder was read again, after
    // which Start reappears.
    ASSERT_TRUE(WaitFor([&] { return Find<QLabel>("SndFileSizeL")->text().endsWith(QLatin1String(" bytes")); }));
    EXPECT_TRUE(Find("StartRecordingBtn")->isVisibleTo(window.get()));
}

TEST_F(StatusWindowTest, ClockEditAndEscapeCancel) {
    Make();
    ASSERT_TRUE(Connect());
    auto* edit = Find<QDateTimeEdit>("DeviceDateE");
    // Edit becomes usable only after the unit's clock has been read; until then the editor and
    // Upload stay off.
    ASSERT_TRUE(WaitFor([&] { return Usable("EditDeviceRtcBtn"); }));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(Usable("SetDeviceRtcBtn"));
    Button("EditDeviceRtcBtn")->click();
    EXPECT_TRUE(edit->isEnabled());
    // Closes the calendar that Edit opens, so the new value and the Escape key reach the editor
    // itself.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    edit->setDateTime(QDateTime(QDate(2030, 6, 7), QTime(8, 9, 10), Qt::UTC));
    EXPECT_TRUE(Usable("SetDeviceRtcBtn"));
    // Escape cancels the edit: the editor is disabled again, Upload turns off, and the unit's
    // clock is read back.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(Usable("SetDeviceRtcBtn"));
    // Cancel reads the unit's clock again at once.
    ASSERT_TRUE(WaitFor([&] { return edit->dateTime().date() != QDate(2030, 6, 7); }));
}

// Edit opens the editor (and its calendar) without touching the value; only a real change
// enables Upload.
TEST_F(StatusWindowTest, ClockEditKeepsTheValue) {
    Make();
    // The window is shown here so that the calendar popup's isVisible check can succeed.
    window->show();
    ASSERT_TRUE(Connect());
    auto* edit = Find<QDateTimeEdit>("DeviceDateE");
    ASSERT_TRUE(WaitFor([&] { return Usable("EditDeviceRtcBtn"); }));
    const QDateTime before = edit->dateTime();
    // A year of 2000 or later shows the editor holds a time read from the unit.
    ASSERT_TRUE(before.date().year() >= 2000);
    Button("EditDeviceRtcBtn")->click();
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->dateTime(), before);
    EXPECT_FALSE(Usable("SetDeviceRtcBtn"));
    EXPECT_TRUE(edit->calendarWidget() && edit->calendarWidget()->isVisible());
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    EXPECT_EQ(edit->dateTime(), before);
    EXPECT_FALSE(Usable("SetDeviceRtcBtn"));
    edit->setDateTime(before.addDays(1));
    EXPECT_TRUE(Usable("SetDeviceRtcBtn"));
    // Restoring the read value turns Upload off again, so the check compares with the read time
    // rather than keeping a changed flag.
    edit->setDateTime(before);
    EXPECT_FALSE(Usable("SetDeviceRtcBtn"));
}

// Every clock control follows the clock's gating: none of them on firmware before 4.14.
TEST_F(StatusWindowTest, ClockControlsHiddenBelow414) {
    // The firmware is set before the window is built and connected, so the gating applies from the
    // first read.
    device.Options().firmware = 4.11;
    Make();
    ASSERT_TRUE(Connect());
    for (const char* name : {"DeviceDateE", "DeviceDateNowBtn", "SetDevicePcTimeBtn", "DeviceClockDriftL",
                             "EditDeviceRtcBtn", "SetDeviceRtcBtn"}) {
        SCOPED_TRACE(name);
        // isVisibleTo checks against the window, so this holds whether the window is on screen or
        // not.
        EXPECT_FALSE(Find(name)->isVisibleTo(window.get()));
    }
}

// Values no unit can report are shown as "?", not as numbers; the next good frame shows again.
TEST_F(StatusWindowTest, ImplausibleValuesShowAQuestionMark) {
    Make();
    ASSERT_TRUE(Connect());
    auto* signal = Find<QLabel>("SignalLevelSE");
    auto* supply = Find<QLabel>("PowerSupplySE");
    // The frame is fed to the dispatcher as if received: a signal 50 above 2^32 and a 150.5 V
    // supply.
    window->GetSession().GetDispatcher().DispatchFrame("$$40,1,0,0,4294967346,150.5,3.9,12.0,4.0,*1", false);
    ASSERT_TRUE(WaitFor([&] { return signal->text() == QLatin1String("?"); }));
    EXPECT_EQ(supply->text(), QStringLiteral("?"));
    // An unknown supply is not marked outside limits, even though 150.5 is above 90.
    EXPECT_FALSE(supply->property("outsideLimits").toBool());
    EXPECT_EQ(Find<QLabel>("BattVoltageSE")->text(), QStringLiteral("3.90 V"));
    // The next good frame replaces both "?" labels with numbers again.
    window->GetSession().GetDispatcher().DispatchFrame("$$40,1,0,0,50,12.0,3.9,12.0,4.0,*1", false);
    ASSERT_TRUE(WaitFor([&] { return signal->text() == QLatin1String("50 %"); }));
    EXPECT_EQ(supply->text(), QStringLiteral("12.00 V"));
}

}  // namespace
}  // namespace corvex::test
