// The live status against the in-process unit: "Read Status" under the busy guard, output
// buttons chosen by the reported state, frames the unit sends on its own.
#include <QSignalSpy>

#include "FeatureFixture.h"
#include "sim/SimStatus.h"
#include "status/LiveStatus.h"

namespace corvex::test {
namespace {

using StatusSessionTest = FeatureFixture;

TEST_F(StatusSessionTest, ReadStatusRunsUnderTheBusyGuardAndAppliesTheReply) {
    ConnectTo(3.5, 2.2);
    device.Status().GetState().inputs = 0b0010;
    device.Status().GetState().supply = 7.5;
    QList<bool> busy;
    QObject::connect(session, &Session::operationInProgressChanged, [&busy](bool b) { busy.append(b); });
    QSignalSpy notices(&tool->Status(), &LiveStatus::templateNoticesHideRequested);
    ASSERT_TRUE(tool->Status().ReadStatusBtnClick());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(Sent(), QList<quint16>{41});
    // The unit before 4.00 sends its bits inverted; the tool turns them back.
    EXPECT_EQ(tool->Status().State().inputs, 0b0010);
    EXPECT_TRUE(tool->Status().State().supplyRed);
}

TEST_F(StatusSessionTest, ReadStatusWithoutAnswerReleasesTheGuard) {
    device.Options().silentCommands.insert(41);
    ConnectTo(4.21);
    session->Channel().SetTimeoutMs(200);
    EXPECT_FALSE(tool->Status().ReadStatusBtnClick());
    EXPECT_FALSE(session->OperationInProgress());
}

TEST_F(StatusSessionTest, OutputButtonSendsByStateAndTheUnitReportsTheSwitch) {
    ConnectTo(4.21);
    LiveStatus& st = tool->Status();
    ASSERT_TRUE(st.ReadStatusBtnClick());
    ASSERT_FALSE(st.State().OutputOn(2));
    ASSERT_TRUE(st.SetActionOutsBtnClick(2));
    // The caption (state) changes with the unit's next frame, not with the click.
    Pump(100);
    EXPECT_TRUE(st.State().OutputOn(2));
    EXPECT_TRUE(device.Status().GetState().outputs & 0b010);
    // A language switch between two frames does not change which command goes out.
    session->GetTexts().SetLanguageIndex(Texts::Bulgarian);
    ASSERT_TRUE(st.SetActionOutsBtnClick(2));
    Pump(100);
    EXPECT_FALSE(st.State().OutputOn(2));
    EXPECT_EQ(Sent(), (QList<quint16>{41, 399, 402}));
}

TEST_F(StatusSessionTest, InputChangeOnTheUnitArrivesUnasked) {
    ConnectTo(4.21);
    QSignalSpy frames(&tool->Status(), &LiveStatus::frameReceived);
    device.Status().SetInput(3, true);
    Pump(100);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_TRUE(tool->Status().State().InputActive(3));
    EXPECT_TRUE(Sent().isEmpty());
    // Frames that come on their own stay out of the monitor.
    for (const QString& l : MonitorLines()) EXPECT_FALSE(l.contains(QLatin1String("$$40,"))) << l.toStdString();
}

TEST_F(StatusSessionTest, UnitsBefore400SendNothingUnasked) {
    ConnectTo(3.5, 2.2);
    QSignalSpy frames(&tool->Status(), &LiveStatus::frameReceived);
    device.Status().SetInput(1, true);
    device.Status().SetInterval(10);
    Pump(100);
    EXPECT_EQ(frames.count(), 0);
}

TEST_F(StatusSessionTest, LanguageChangeRederivesTheHintsFromTheIndicators) {
    ConnectTo(4.21, 4.2);
    // A frame that stops at its step-up field leaves the hints of the previous frame.
    FromUnit("$$40,3,0,0,50,12.0,4.0,13.0,4.0,*1");
    FromUnit("$$40,3,3,1,50,12.0,4.0,*1");
    EXPECT_EQ(tool->Status().State().hintInputs, 0);
    tool->Status().Retranslate();
    EXPECT_EQ(tool->Status().State().hintInputs, 3);
    EXPECT_EQ(tool->Status().State().hintOutputs, 1);
}

}  // namespace
}  // namespace corvex::test
