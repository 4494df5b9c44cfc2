/*
 * Checks, per firmware and hardware pair, the exact order of command numbers the settings code
 * sends for read-all and upload-all of the setup and in/out tabs, then for the large buttons that
 * chain them. It also checks the order of the after-connect load, that an unanswered group stops a
 * read with text 347, and that every value survives an upload and a fresh read in both layouts.
 * Each step clears the simulated unit's log first, so Sent, which drops command 30, holds only
 * that step's traffic.
 */
#include "SettingsFixture.h"

using namespace corvex;
using namespace corvex::test;

namespace {

using Cmds = QList<quint16>;

// What each operation sends, per unit.
struct SequenceCase {
    // Versions handed to ConnectTo; each list is compared as a whole QList, so the order of
    // commands matters as much as their presence.
    double fw, hw;
    Cmds readSetup, readInOut, uploadSetup, uploadInOut;
};

const SequenceCase kCases[] = {
    {1.18,
     2.0,
     {91, 101, 95, 97, 139, 380, 374, 383, 268, 274},
     {91, 41, 232, 235, 238, 241, 262, 265},
     {102, 381, 375, 384, 269, 275},
     {233, 236, 239, 242, 263, 266}},
    {2.04,
     2.2,
     {91, 101, 95, 97, 139, 380, 374, 383, 268, 271},
     {91, 41, 232, 235, 238, 241, 262, 265},
     {102, 381, 375, 384, 269, 272},
     {233, 236, 239, 242, 263, 266}},
    {2.10,
     2.2,
     {91, 101, 95, 97, 139, 380, 374, 383, 268, 271, 274},
     {91, 41, 232, 235, 238, 241, 262, 265, 277, 280},
     {102, 381, 375, 384, 269, 272, 275},
     {233, 236, 239, 242, 263, 266, 278, 281}},
    {4.00,
     4.2,
     {91, 101, 95, 97, 139, 380, 374, 383, 268, 271, 274, 601, 611},
     {91, 41, 232, 235, 238, 241},
     {102, 381, 375, 384, 269, 272, 275, 602, 612},
     {233, 236, 239, 242}},
    {4.21,
     4.3,
     {91, 101, 95, 97, 139, 380, 374, 383, 268, 271, 274, 601, 611, 461, 456},
     {91, 41, 232, 235, 244, 248, 238, 241, 258, 221},
     {102, 381, 375, 384, 269, 272, 275, 602, 612, 462},
     {233, 236, 245, 249, 239, 242, 259, 222}},
};

}  // namespace

using SequenceTest = SettingsFixture;

// One TEST_F walks every row and calls SetUp again for each, so no connection or counter carries
// over from the previous firmware.
TEST_F(SequenceTest, ReadAllAndUploadAllPerFirmware) {
    for (const SequenceCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "fw " << c.fw << " hw " << c.hw);
        SetUp();
        ConnectTo(c.fw, c.hw);
        int resets = 0;
        QObject::connect(&S(), &DeviceSettings::voiceControlsResetRequested, [&resets] { ++resets; });

        EXPECT_TRUE(S().ReadAllSetup());
        EXPECT_EQ(Sent(), c.readSetup);
        EXPECT_EQ(resets, c.readSetup.contains(456) ? 1 : 0);
        device.ClearReceived();
        EXPECT_TRUE(S().ReadAllInOut());
        EXPECT_EQ(Sent(), c.readInOut);
        device.ClearReceived();
        EXPECT_TRUE(S().UploadAllSetup());
        EXPECT_EQ(Sent(), c.uploadSetup);
        device.ClearReceived();
        EXPECT_TRUE(S().UploadAllInOut());
        EXPECT_EQ(Sent(), c.uploadInOut);
        // The unit's own count of refused upload lines; zero means it accepted every line sent
        // above.
        EXPECT_EQ(Unit().rejectedWrites, 0);

        // The large buttons: the setup, the whole number table, then the in/out tab.
        device.ClearReceived();
        // The button's output is pinned only at its ends: the first readSetup.size() commands and
        // the last readInOut.size(). The number-table reads in between are not compared.
        EXPECT_TRUE(S().ReadSetupBtnClick());
        const Cmds all = Sent();
        EXPECT_EQ(all.mid(0, c.readSetup.size()), c.readSetup);
        EXPECT_EQ(all.mid(all.size() - c.readInOut.size()), c.readInOut);
        device.ClearReceived();
        EXPECT_TRUE(S().UploadSetupBtnClick());
        // The upload button sends the setup lines and then the in/out lines, with nothing else in
        // between once command 30 is filtered out.
        EXPECT_EQ(Sent(), c.uploadSetup + c.uploadInOut);
        EXPECT_TRUE(prompts.errors.isEmpty());
        EXPECT_EQ(prompts.infos.last(), session->Tx(307));
        EXPECT_EQ(Unit().rejectedWrites, 0);
    }
}

// The after-connect load: group by group before generation 4, the number list from then on.
TEST_F(SequenceTest, AfterConnect) {
    // Input index 1 feeds In2FilterSE. Both values are set on the unit before connecting, so they
    // can only reach the tabs through the after-connect load.
    device.Options().firmware = 2.10;
    device.Options().hardware = 2.2;
    Unit().callDuration = 9;
    Unit().inputs[1].filter = 17;
    ASSERT_TRUE(Connect());
    const Cmds old = device.ReceivedCommands();
    // On 2.10, 91 comes back as the fifth command, after 105.
    EXPECT_EQ(old.mid(0, 5), (Cmds{91, 95, 97, 105, 91}));
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 9);
    EXPECT_EQ(InOutTab().In2FilterSE->Value(), 17);

    SetUp();
    device.ClearReceived();
    device.Options().firmware = 4.21;
    device.Options().hardware = 4.3;
    ASSERT_TRUE(Connect());
    const Cmds g4 = device.ReceivedCommands();
    EXPECT_EQ(g4.mid(0, 4), (Cmds{91, 95, 97, 105}));
    // The settings dump replaces the group-by-group reads and comes before the list.
    ASSERT_TRUE(g4.contains(16) && g4.contains(165));
    EXPECT_LT(g4.lastIndexOf(16), g4.indexOf(165));
    EXPECT_FALSE(g4.contains(380));
    // Checked against the unit's current state rather than 9, because SetUp ran again before this
    // connect.
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), Unit().callDuration);
}

// A group that does not answer ends the read with error 347 and leaves what was read.
TEST_F(SequenceTest, FailedReadStopsTheChain) {
    ConnectTo(4.21, 4.3);
    // 274 comes after 268 and 271 in the 4.21 setup read. The 50 ms timeout keeps the wait short.
    // Dialing mode set on the unit shows that groups answered before the silent one stay in the
    // tab.
    device.Options().silentCommands.insert(274);
    session->Channel().SetTimeoutMs(50);
    Unit().dialingMode = 1;
    EXPECT_FALSE(S().ReadSetupBtnClick());
    // Text 347, then how far the read got.
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith(session->Tx(347)));
    EXPECT_EQ(SetupTab().DialingModeCBox->Value(), 1);
    EXPECT_FALSE(Sent().contains(601));
    EXPECT_FALSE(Sent().contains(41));
    // The failed chain must also release the session's operation flag.
    EXPECT_FALSE(session->OperationInProgress());
}

// Every value travels to the unit and back unchanged, in both generations' layouts.
TEST_F(SequenceTest, RoundTripThroughTheUnit) {
    // gen4 below is fw >= 4, so 4.21 takes the generation-4 branch and 2.10 takes the earlier
    // layout.
    for (const auto& [fw, hw] : {std::pair{4.21, 4.3}, std::pair{2.10, 2.2}}) {
        SCOPED_TRACE(fw);
        SetUp();
        ConnectTo(fw, hw);
        const bool gen4 = fw >= 4;
        ASSERT_TRUE(SetupTab().DeviceNameEdit->SetUserText(QStringLiteral("Lift 7")));
        ASSERT_TRUE(SetupTab().DurationOfConversationSE->SetUserValue(15));
        ASSERT_TRUE(SetupTab().AttemptsForCallSE->SetUserValue(4));
        ASSERT_TRUE(SetupTab().PowerSupplyFilterSE->SetUserValue(30));
        ASSERT_TRUE(SetupTab().DialingModeCBox->SetUserValue(1));
        ASSERT_TRUE(InOutTab().In1FilterSE->SetUserValue(gen4 ? 600 : 20));
        ASSERT_TRUE(InOutTab().In2TxtEdit->SetUserText(QStringLiteral("Door")));
        ASSERT_TRUE(InOutTab().In2RestoreCB->SetUserValue(1));
        ASSERT_TRUE(InOutTab().Out2NumModeCBox->SelectUserIndex(1));
        ASSERT_TRUE(InOutTab().Out2TimeSE->SetUserValue(9));
        if (gen4) {
            ASSERT_TRUE(SetupTab().ReportTypeGB->SelectUserIndex(2));
            ASSERT_TRUE(SetupTab().AutomaticReportSE->SetUserValue(36));
            ASSERT_TRUE(SetupTab().SmsReplyToUnknown->SetUserValue(1));
            ASSERT_TRUE(SetupTab().GprsEnableCB->SetUserValue(1));
            ASSERT_TRUE(SetupTab().GprsApnEdit->SetUserText(QStringLiteral("iot.apn")));
            ASSERT_TRUE(SetupTab().GprsPasswordEdit->SetUserText(QStringLiteral("pa ss")));
            ASSERT_TRUE(SetupTab().GprsTypeNetworkCBox->SetUserValue(1));
            ASSERT_TRUE(SetupTab().SpeakerVolumeTrB->SetUserValue(5));
            ASSERT_TRUE(SetupTab().SndFileAttachToCB->SetUserValue(3));
            ASSERT_TRUE(InOutTab().Out1TxtEdit->SetUserText(QStringLiteral("Siren")));
            ASSERT_TRUE(InOutTab().Out1FromInCBox->SetUserValue(10));
            ASSERT_TRUE(InOutTab().In4TxtEdit->SetUserText(QStringLiteral("Pit")));
            ASSERT_TRUE(InOutTab().AlarmSignalTimeoutSE->SetUserValue(40));
        }
        ASSERT_TRUE(S().UploadSetupBtnClick());
        EXPECT_EQ(Unit().rejectedWrites, 0);

        // A fresh session reads it all back.
        const auto values = [this] {
            QStringList out;
            for (SettingField* f : S().Fields())
                out << f->ControlName() + QLatin1Char('=') +
                           (f->GetKind() == SettingField::Kind::Text ? f->TextValue()
                                                                     : QString::number(f->Value()));
            out.sort();
            return out.join(QLatin1Char('\n')).toStdString();
        };
        const std::string uploaded = values();
        // Connect rather than ConnectTo, so the unit's settings from the upload are what gets
        // read.
        SetUp();
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(S().ReadSetupBtnClick());
        // The voice-file attachment is uploaded by the large button but read only by its own.
        if (gen4) {
            ASSERT_TRUE(S().ReadBtnsClick(QStringLiteral("ReadSndFileSettingsBtn")));
        }
        EXPECT_EQ(values(), uploaded);
    }
}
