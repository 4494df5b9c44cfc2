#include "ConfigFixture.h"

#include "configfile/SettingsDump.h"
#include "session/Operation.h"

namespace corvex::test {

TEST(SettingsDumpBlocks, DecodeAndSplit) {
    struct Case {
        QByteArray piece;
        std::optional<QByteArray> text;
    };
    const Case cases[] = {
        {QByteArray("\x02\x1E\x1E" "140\x1F" "7\x03"), QByteArray("$$140,7")},
        {QByteArray("\x02\x03"), QByteArray("")},
        {QByteArray("\x02" "ab\x03" "zz\x03"), QByteArray("ab")},  // bytes after the ETX are ignored
        {QByteArray("ab\x03"), std::nullopt},
        {QByteArray("\x02" "ab"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsDump::DecodeBlock(c.piece), c.text) << c.piece.toHex().data();
    EXPECT_EQ(SettingsDump::SplitFrames("$$140,7,A,$$143,8,B"), QList<QByteArray>({"$$140,7,A,", "$$143,8,B"}));
}

class SettingsDumpTest : public ConfigFixture {
protected:
    void SetUnitApart() {
        Unit().deviceName = "Lift 3";
        Unit().callDuration = 25;
        Unit().voiceAttach = 2;
        Unit().inputs[0].name = "Door";
        Unit().outputs[2].time = 17;
        Unit().en8128 = {40, 1, 12, 2};
        device.Numbers().At(7).number = "+441234567";
    }
    int Count(quint16 cmd) const { return int(device.ReceivedCommands().count(cmd)); }
};

// Every setting after connecting, in one stream cut mid-frame, including the device name and
// the voice-file attachment that the group-by-group read leaves out.
TEST_F(SettingsDumpTest, ConnectingToGeneration4ReadsTheDumpBeforeTheList) {
    SetUnitApart();
    device.Options().dumpBlockSize = 7;
    ASSERT_TRUE(Connect());
    EXPECT_EQ(SetupTab().DeviceNameEdit->TextValue(), QStringLiteral("Lift 3"));
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 25);
    EXPECT_EQ(SetupTab().SndFileAttachToCB->Value(), 2);
    EXPECT_EQ(InOutTab().In1TxtEdit->TextValue(), QStringLiteral("Door"));
    EXPECT_EQ(InOutTab().Out3TimeSE->Value(), 17);
    EXPECT_EQ(InOutTab().BypassAfterSE->Value(), 40);
    const NumbersMT& table = tool->Numbers().Model();
    EXPECT_EQ(table.At(table.RowOfSlot(7)).number, QStringLiteral("+441234567"));

    const QList<quint16> cmds = device.ReceivedCommands();
    EXPECT_LT(cmds.lastIndexOf(16), cmds.indexOf(165));  // the dump ends before the list
    EXPECT_EQ(device.Received()[cmds.lastIndexOf(16)].pieces[2], "D");
    EXPECT_GT(Count(16), 30);  // seven bytes a block: frames are split across many
    EXPECT_FALSE(cmds.contains(381 - 1));  // no group read at all
    EXPECT_TRUE(prompts.errors.isEmpty());
    // The frames of the dump are reports of the unit: nothing is due for upload.
    for (int row = 0; row < table.Count(); ++row) ASSERT_EQ(table.At(row).recIsChanged, 0) << row;
}

TEST_F(SettingsDumpTest, ABlockWithoutEtxStopsWithTheMessageAndAppliesWhatCame) {
    SetUnitApart();
    device.Options().dumpBlockSize = 4096;
    ASSERT_TRUE(Connect());
    SetupTab().DurationOfConversationSE->SetValue(3);
    int calls = 0;
    device.Register(16, [&](const ParsedFrame& f) -> QList<QByteArray> {
        if (f.pieces[2] == "D") return {};
        if (calls++ == 0) return {device.Frame(15, {sim::SimConfig::EncodeBlock("$$381,1,25,")})};
        return {device.Frame(15, {"\x02$$broken"})};
    });
    device.ClearReceived();
    EXPECT_FALSE(tool->Dump().Read());
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("Error reading settings")});
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 25);
    EXPECT_EQ(device.Received().last().pieces[2], "D");
    EXPECT_FALSE(tool->Dump().Collecting());
}

TEST_F(SettingsDumpTest, AnUnansweredRequestAppliesNothingAndStillEndsTheDump) {
    ASSERT_TRUE(Connect());
    session->Channel().SetTimeoutMs(200);
    SetupTab().DurationOfConversationSE->SetValue(9);
    Unit().callDuration = 25;
    device.Options().noReplyCommands.insert(16);
    device.ClearReceived();
    EXPECT_FALSE(tool->Dump().Read());
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 9);
    EXPECT_EQ(device.Received().last().pieces[2], "D");
}

// The dump runs as an operation: its Stop is honoured between blocks, the part that came is
// not applied (it ends mid-frame) and the unit is still told that the dump is over.
TEST_F(SettingsDumpTest, AStopBetweenBlocksAppliesNothingAndEndsTheDump) {
    ASSERT_TRUE(Connect());
    SetupTab().DurationOfConversationSE->SetValue(9);
    Unit().callDuration = 25;
    int blocks = 0;
    QList<qint64> progress;
    QObject::connect(session, &Session::operationStarted, [&](Operation* op) {
        QObject::connect(op, &Operation::progressChanged, [&progress](qint64 done, qint64) { progress.append(done); });
        QObject::connect(op, &Operation::finished, [&](const Operation::Result& r) {
            EXPECT_EQ(r.outcome, Operation::Outcome::Cancelled);
            EXPECT_TRUE(r.howFar.contains(QStringLiteral("nothing applied"))) << r.howFar.toStdString();
        });
    });
    // A unit that would send blocks for ever; the Stop comes while the third is on its way.
    device.Register(16, [&](const ParsedFrame& f) -> QList<QByteArray> {
        if (f.pieces[2] == "D") return {};
        if (++blocks == 3) session->CurrentOperation()->Cancel();
        return {device.Frame(15, {sim::SimConfig::EncodeBlock("$$381,1,25,")})};
    });
    device.ClearReceived();
    EXPECT_FALSE(tool->Dump().Read());
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 9);
    EXPECT_EQ(device.Received().last().pieces[2], "D");
    EXPECT_EQ(blocks, 3);
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(session->CurrentOperation(), nullptr);
}

}  // namespace corvex::test
