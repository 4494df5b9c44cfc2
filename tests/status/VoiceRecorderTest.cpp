// The voice recorder's buttons and state reports against the in-process unit.
#include "FeatureFixture.h"
#include "sim/SimRecorder.h"
#include "voice/VoiceRecorder.h"

namespace corvex::test {
namespace {

using Controls = VoiceRecorder::Controls;
using Running = VoiceRecorder::Running;

class VoiceRecorderTest : public FeatureFixture {
protected:
    void SetUp() override {
        FeatureFixture::SetUp();
        ConnectTo(4.21);
    }
    VoiceRecorder& V() { return tool->Voice(); }
    const Controls& C() { return V().GetControls(); }
    // The state the recorder reports after a query.
    void Query() {
        ASSERT_TRUE(V().QueryStatus(VoiceRecorder::kStatusReport));
        Pump(20);
        device.ClearReceived();
    }
};

TEST_F(VoiceRecorderTest, RecordWithoutRecordingAsksNothingThenStopReportsTheSize) {
    Query();
    EXPECT_EQ(C().sizeText, QStringLiteral("no file"));
    EXPECT_FALSE(C().playEnabled);
    ASSERT_TRUE(V().StartRecordingBtnClick());
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(SentArgs(455), QList<QByteArray>{"1,1,"});
    EXPECT_TRUE(C().recordingShown);
    EXPECT_FALSE(C().startVisible);
    EXPECT_TRUE(C().stopEnabled);
    EXPECT_FALSE(C().playEnabled || C().deleteEnabled);
    EXPECT_EQ(C().running, Running::Recording);

    Pump(120);
    V().StopRecPlayBtnClick();
    EXPECT_EQ(SentArgs(455), (QList<QByteArray>{"1,1,", "2,"}));
    EXPECT_FALSE(C().stopEnabled);  // a second Stop is impossible
    Pump(50);
    const int bytes = device.Recorder().GetState().bytes;
    EXPECT_GT(bytes, 6);
    EXPECT_EQ(C().sizeText, QString::number(bytes) + QStringLiteral(" bytes"));
    EXPECT_TRUE(C().playEnabled && C().deleteEnabled && C().startEnabled);
}

TEST_F(VoiceRecorderTest, RecordOverAnExistingRecordingAsksAndADeclineSendsNothing) {
    device.Recorder().GetState() = {1, 52000, 3000, sim::SimRecorder::Mode::Idle};
    Query();
    EXPECT_EQ(C().sizeText, QStringLiteral("52000 bytes"));
    prompts.answers = {false};
    const Controls before = C();
    EXPECT_FALSE(V().StartRecordingBtnClick());
    EXPECT_EQ(prompts.questions, QStringList{session->Tx(70)});
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(C(), before);
}

TEST_F(VoiceRecorderTest, PlayThenStopSendsStopPlaybackAndPlaybackEndsOnItsOwn) {
    device.Recorder().GetState() = {1, 4806, 150, sim::SimRecorder::Mode::Idle};
    Query();
    ASSERT_TRUE(V().PlayRecordBtnClick());
    EXPECT_FALSE(C().startEnabled || C().playEnabled || C().deleteEnabled);
    EXPECT_TRUE(C().stopEnabled);
    V().StopRecPlayBtnClick();
    EXPECT_EQ(SentArgs(455), (QList<QByteArray>{"4,1,", "5,"}));

    // Played to its end: the unit says "+CREC: 0".
    ASSERT_TRUE(V().PlayRecordBtnClick());
    Pump(400);
    EXPECT_TRUE(C().playEnabled && C().startEnabled);
    EXPECT_FALSE(C().stopEnabled);
}

TEST_F(VoiceRecorderTest, DeleteAsksAndClearsTheSize) {
    device.Recorder().GetState() = {1, 52000, 3000, sim::SimRecorder::Mode::Idle};
    Query();
    ASSERT_TRUE(V().DelRecordBtnClick());
    EXPECT_EQ(prompts.questions, QStringList{session->Tx(71)});
    EXPECT_EQ(SentArgs(455), QList<QByteArray>{"3,1,"});
    EXPECT_TRUE(C().sizeText.isEmpty());
    EXPECT_FALSE(C().playEnabled || C().deleteEnabled);
    EXPECT_EQ(device.Recorder().GetState().recordings, 0);
}

TEST_F(VoiceRecorderTest, UnacknowledgedCommandLeavesTheControls) {
    Query();
    device.Options().silentCommands.insert(455);
    session->Channel().SetTimeoutMs(100);
    const Controls before = C();
    EXPECT_FALSE(V().StartRecordingBtnClick());
    EXPECT_EQ(C(), before);
}

TEST_F(VoiceRecorderTest, ResetBeforeTheReadAllDisablesEverything) {
    device.Recorder().GetState() = {1, 52000, 3000, sim::SimRecorder::Mode::Idle};
    Query();
    emit tool->Settings().voiceControlsResetRequested();
    EXPECT_FALSE(C().startEnabled || C().playEnabled || C().stopEnabled || C().deleteEnabled);
    EXPECT_TRUE(C().startVisible);
    EXPECT_TRUE(C().sizeText.isEmpty());
}

// State reports as the unit writes them: piece 2 the status, then what it carries.
struct ReportCase {
    const char* line;
    bool changes;
    bool play;
    const char* size;
};

TEST_F(VoiceRecorderTest, StatusReports) {
    const ReportCase cases[] = {
        {"$$454,1,+CREC: 7,0,*1", true, false, "no file"},
        {"$$454,1,+CREC: 7,1,52000,*1", true, true, "52000 bytes"},
        {"$$454,1,+CREC: 7,0,52000,*1", true, false, "no file"},  // a count of 0 wins
        {"$$454,1,+CREC: 7,1", true, true, "no file"},             // no size piece
        {"$$454,1,+CREC: 7,x,52000,*1", true, false, "no file"},  // a count that is no number is 0
        {"$$454,1,+CREC: 2,1,3,2,3206,*1", true, true, "3206 bytes"},
        {"$$454,1,+CREC: 2,1,3,2,3206*1", true, true, "3206 bytes"},  // trailer on the size piece
        {"$$454,1,+CREC: 70,1,52000,*1", false, false, ""},        // whole-piece comparison
        {"$$454,1,+CREC: 7 ,1,52000,*1", false, false, ""},
        {"$$454,1,,*1", false, false, ""},                          // empty status: nothing
        // A size no recorder can have is unknown, and nothing is offered to play or delete.
        {"$$454,1,+CREC: 7,1,-5,*1", true, false, "?"},
        {"$$454,1,+CREC: 7,1,abc,*1", true, false, "?"},
        {"$$454,1,+CREC: 7,1,,*1", true, false, "?"},
        {"$$454,1,+CREC: 7,1,2147483648,*1", true, false, "?"},
        {"$$454,1,+CREC: 7,1,2147483647,*1", true, true, "2147483647 bytes"},
        {"$$454,1,+CREC: 2,1,3,2,1e3,*1", true, false, "?"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.line);
        V().ResetControls();
        const Controls before = C();
        FromUnit(c.line);
        if (!c.changes) {
            EXPECT_EQ(C(), before);
            continue;
        }
        EXPECT_EQ(C().playEnabled, c.play);
        EXPECT_EQ(C().deleteEnabled, c.play);
        EXPECT_TRUE(C().startEnabled && C().startVisible);
        EXPECT_EQ(C().sizeText, QLatin1String(c.size));
    }
}

// A recording whose size made no sense may still exist: recording over it asks first.
TEST_F(VoiceRecorderTest, RecordOverARecordingOfUnknownSizeAsks) {
    V().ResetControls();
    FromUnit("$$454,1,+CREC: 7,1,-5,*1");
    prompts.answers = {false};
    EXPECT_FALSE(V().StartRecordingBtnClick());
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_FALSE(Sent().contains(455));
}

// Firmware 4 sends its settings in the dump, which says nothing of the recorder: its state is
// asked for on connecting, so the buttons do not wait for "Read from device".
TEST_F(VoiceRecorderTest, RecorderStateAskedForAfterTheDump) {
    session->CloseLink();
    V().ResetControls();
    device.ClearReceived();
    device.Recorder().GetState().recordings = 1;
    device.Recorder().GetState().bytes = 52000;
    ASSERT_TRUE(Connect());
    Pump(30);
    const QList<quint16> sent = device.ReceivedCommands();
    ASSERT_TRUE(sent.contains(456));
    EXPECT_TRUE(C().playEnabled && C().deleteEnabled && C().startEnabled);
    EXPECT_EQ(C().sizeText, QStringLiteral("52000 bytes"));
}

TEST_F(VoiceRecorderTest, EndedAnywhereInThePieceAndErrorResets) {
    V().ResetControls();
    FromUnit("$$454,1,xx+CREC: 0yy,*1");
    EXPECT_TRUE(C().playEnabled && C().deleteEnabled && C().startEnabled);
    EXPECT_FALSE(C().stopEnabled || C().recordingShown);
    FromUnit("$$454,1,+CME ERROR: 3,*1");
    EXPECT_FALSE(C().startEnabled || C().playEnabled || C().deleteEnabled || C().stopEnabled);
}

}  // namespace
}  // namespace corvex::test
