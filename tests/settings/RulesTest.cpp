/*
 * Checks the rules the settings keep between fields and around uploads: report type locking the
 * period, output mode enabling the time, user-value ranges, a power-supply delay check that
 * refuses uploads, the Latin question, an input dependency warning, and single-group buttons.
 * Tests work through the fixture's tabs, its simulated unit and its recorded prompts. Sent() gives
 * the ids the unit received, and device.ClearReceived() empties that list, so calling it before a
 * step limits the later checks to that step.
 */
#include "SettingsFixture.h"
#include "i18n/Codec1251.h"

using namespace corvex;
using namespace corvex::test;

using RulesTest = SettingsFixture;

TEST_F(RulesTest, ReportTypeRule) {
    SettingField& period = *SetupTab().AutomaticReportSE;
    SettingField& type = *SetupTab().ReportTypeGB;
    // As built: "Off", period 0 and locked.
    EXPECT_EQ(type.Value(), 0);
    EXPECT_EQ(period.Value(), 0);
    EXPECT_FALSE(period.Enabled());

    session->Identity().SetVersions(4.21, 4.3, false);
    // Off from a reply keeps its period of 24 but locks it. A user choosing SMS replaces the
    // period with 12, and going back to Off sets it to 0.
    EXPECT_TRUE(Dispatch("$$382,1,24,0,"));
    EXPECT_EQ(period.Value(), 24);
    EXPECT_FALSE(period.Enabled());
    ASSERT_TRUE(type.SelectUserIndex(1));  // the user picks "SMS"
    EXPECT_EQ(period.Value(), 12);
    EXPECT_TRUE(period.Enabled());
    ASSERT_TRUE(type.SelectUserIndex(0));
    EXPECT_EQ(period.Value(), 0);
    EXPECT_FALSE(period.Enabled());
    // A reply that selects "SMS" keeps the period it carries.
    EXPECT_TRUE(Dispatch("$$382,1,48,1,"));
    EXPECT_EQ(period.Value(), 48);
    EXPECT_TRUE(period.Enabled());
}

TEST_F(RulesTest, PeriodIsEditableWhereTheUnitHasNoReportType) {
    session->Identity().SetVersions(4.15, 4.3, false);
    EXPECT_TRUE(SetupTab().AutomaticReportSE->Enabled());
    // At 4.15 a three-piece report line leaves the period editable, with no type there to lock it.
    EXPECT_TRUE(Dispatch("$$382,1,24,"));
    EXPECT_TRUE(SetupTab().AutomaticReportSE->Enabled());
}

TEST_F(RulesTest, ModeRule) {
    SettingField& mode = *InOutTab().Out2NumModeCBox;
    SettingField& time = *InOutTab().Out2TimeSE;
    EXPECT_EQ(mode.Value(), 3);  // built as Indicator
    EXPECT_EQ(time.Value(), 0);
    EXPECT_FALSE(time.Enabled());
    const struct {
        int index;
        int time;
        bool enabled;
    } picks[] = {{1, 5, true}, {2, 0, false}, {1, 5, true}, {0, 0, false}};
    for (const auto& p : picks) {
        ASSERT_TRUE(mode.SelectUserIndex(p.index));
        EXPECT_EQ(time.Value(), p.time) << p.index;
        EXPECT_EQ(time.Enabled(), p.enabled) << p.index;
    }
    // Replies run the rule too, before their own time.
    session->Identity().SetVersions(2.10, 2.2, false);
    // The rule runs first, then the line's own 30 replaces its result. With mode 1 the time is
    // stored as 30 but stays disabled.
    EXPECT_TRUE(Dispatch("$$240,1,2,30,"));
    EXPECT_EQ(time.Value(), 30);
    EXPECT_TRUE(time.Enabled());
    EXPECT_TRUE(Dispatch("$$240,1,1,30,"));
    EXPECT_EQ(time.Value(), 30);
    EXPECT_FALSE(time.Enabled());
}

TEST_F(RulesTest, UserValuesAreHeldToTheirRange) {
    // With no versions set yet, an input 1 filter of 61 is refused. At 4.00/4.2, input 1 takes
    // 6000 while input 3 still refuses 61.
    EXPECT_FALSE(InOutTab().In1FilterSE->SetUserValue(61));
    session->Identity().SetVersions(4.00, 4.2, false);
    EXPECT_TRUE(InOutTab().In1FilterSE->SetUserValue(6000));
    EXPECT_FALSE(InOutTab().In3FilterSE->SetUserValue(61));
    EXPECT_FALSE(SetupTab().AttemptsForCallSE->SetUserValue(6));
    EXPECT_FALSE(InOutTab().Out1NumModeCBox->SetUserValue(3));  // output 1 has no Indicator
    // A comma is refused in the password but accepted in the device name ("Lift 3, Door"), and "*"
    // is refused in an input name.
    EXPECT_FALSE(SetupTab().GprsPasswordEdit->SetUserText(QStringLiteral("a,b")));
    EXPECT_FALSE(InOutTab().In1TxtEdit->SetUserText(QStringLiteral("x*y")));
    EXPECT_FALSE(SetupTab().DeviceNameEdit->SetUserText(QString(41, QLatin1Char('a'))));
    EXPECT_TRUE(SetupTab().DeviceNameEdit->SetUserText(QStringLiteral("Lift 3, Door")));
    // A device value outside the range is kept, and may be shortened but not lengthened.
    EXPECT_TRUE(Dispatch("$$100,1," + QByteArray(45, 'n') + ","));
    EXPECT_EQ(SetupTab().DeviceNameEdit->TextValue().size(), 45);
    EXPECT_FALSE(SetupTab().DeviceNameEdit->SetUserText(QString(46, QLatin1Char('n'))));
    // The 45 received characters are kept. The user may go down to 44 but not up to 46, so the
    // unit's length acts as the new upper limit.
    EXPECT_TRUE(SetupTab().DeviceNameEdit->SetUserText(QString(44, QLatin1Char('n'))));
}

TEST_F(RulesTest, PowerSupplyCheck) {
    ConnectTo(2.10, 2.2);
    QStringList focus;
    QObject::connect(&S(), &DeviceSettings::focusRequested,
                     [&focus](const QString& name) { focus.append(name); });
    // Delays 0, 5 and 180 pass the check with no error prompt, while 4 is refused below.
    for (int delay : {0, 5, 180}) {
        SetupTab().PowerSupplyFilterSE->SetValue(delay);
        EXPECT_TRUE(S().PowerSupplyCheck()) << delay;
    }
    EXPECT_TRUE(prompts.errors.isEmpty());

    SetupTab().PowerSupplyFilterSE->SetValue(4);
    device.ClearReceived();
    // Each refused attempt returns false, sends nothing, records one Tx(335) error and one focus
    // request for PowerSupplyFilterSE, and no info.
    EXPECT_FALSE(S().UploadBtnsClick(QStringLiteral("UploadPowerFaultSMSBtn")));
    EXPECT_FALSE(S().UploadSetupBtnClick());
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(prompts.errors, QStringList(2, session->Tx(335)));
    EXPECT_EQ(focus, QStringList(2, QStringLiteral("PowerSupplyFilterSE")));
    EXPECT_TRUE(prompts.infos.isEmpty());

    // Alone, the setup upload skips the refused line and goes on.
    EXPECT_TRUE(S().UploadAllSetup());
    EXPECT_FALSE(Sent().contains(272));
    EXPECT_TRUE(Sent().contains(275));
}

TEST_F(RulesTest, LatinQuestionDuringUploadAll) {
    ConnectTo(2.10, 2.2);
    ASSERT_TRUE(SetupTab().DeviceNameEdit->SetUserText(QStringLiteral("Асансьор")));
    ASSERT_TRUE(InOutTab().In1TxtEdit->SetUserText(QStringLiteral("Вход")));

    // One answer per non-Latin text, device name first and then input name; both yes, so the unit
    // stores the transliterated forms.
    prompts.answers = {true, true};
    EXPECT_TRUE(S().UploadSetupBtnClick());
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(Unit().deviceName, "Asansyor");
    EXPECT_EQ(Unit().inputs[0].name, "Vhod");
    EXPECT_EQ(prompts.infos, QStringList{session->Tx(307)});

    // No for the device name: nothing at all is sent.
    prompts.answers = {false};
    device.ClearReceived();
    EXPECT_FALSE(S().UploadSetupBtnClick());
    EXPECT_TRUE(Sent().isEmpty());
    // The info count stays at the 1 from the first upload, so a declined upload adds no completion
    // message.
    EXPECT_EQ(prompts.infos.size(), 1);

    // No for an input name: the in/out upload stops there.
    prompts.answers = {true, false};
    device.ClearReceived();
    EXPECT_FALSE(S().UploadSetupBtnClick());
    // The setup part and the in/out lines up to 242 were sent before the declined input name
    // stopped the upload. Afterwards no operation is left in progress.
    EXPECT_EQ(Sent().last(), 242);
    EXPECT_FALSE(Sent().contains(263));
    EXPECT_FALSE(Sent().contains(278));
    EXPECT_EQ(prompts.infos.size(), 1);
    EXPECT_FALSE(session->OperationInProgress());
}

TEST_F(RulesTest, InputDependencyWarning) {
    ConnectTo(4.21, 4.3);
    // One input depending on another gives no warning on its own; the warning below comes only
    // once input 2 also depends on input 1.
    ASSERT_TRUE(InOutTab().In1FromIn2CBox->SelectUserIndex(1));
    ASSERT_TRUE(S().UploadBtnsClick(QStringLiteral("UploadInputsBtn")));
    EXPECT_TRUE(prompts.warnings.isEmpty());
    ASSERT_TRUE(InOutTab().In2FromIn1CBox->SelectUserIndex(2));
    device.ClearReceived();
    EXPECT_TRUE(S().UploadBtnsClick(QStringLiteral("UploadInputsBtn")));
    // The warning Tx(348) does not stop the upload: every listed id is still sent, and the unit
    // stores dependency 2.
    EXPECT_EQ(prompts.warnings, QStringList{session->Tx(348)});
    EXPECT_EQ(Sent(), (QList<quint16>{233, 236, 245, 249, 222}));
    EXPECT_EQ(Unit().inputs[1].dependency, 2);
    // Upload-all does not warn.
    EXPECT_TRUE(S().UploadAllInOut());
    EXPECT_EQ(prompts.warnings.size(), 1);
}

TEST_F(RulesTest, InputsButtonsOnSmallHardware) {
    ConnectTo(4.00, 4.2);
    EXPECT_TRUE(S().UploadBtnsClick(QStringLiteral("UploadInputsBtn")));
    EXPECT_TRUE(S().ReadBtnsClick(QStringLiteral("ReadInputsBtn")));
    // On 4.2 hardware each inputs button sends two ids, as listed.
    EXPECT_EQ(Sent(), (QList<quint16>{233, 236, 232, 235}));
}

TEST_F(RulesTest, SingleGroupButtons) {
    ConnectTo(4.21, 4.3);
    int notices = 0;
    // Counts hide requests: four are expected for four button calls, one of them to a button name
    // that does not exist.
    QObject::connect(&S(), &DeviceSettings::templateNoticesHideRequested, [&notices] { ++notices; });
    Unit().voiceAttach = 3;
    Unit().callDuration = 42;
    EXPECT_TRUE(S().ReadBtnsClick(QStringLiteral("ReadSndFileSettingsBtn")));
    EXPECT_TRUE(S().ReadBtnsClick(QStringLiteral("ReadDurationOfConversBtn")));
    EXPECT_EQ(SetupTab().SndFileAttachToCB->Value(), 3);
    EXPECT_EQ(SetupTab().DurationOfConversationSE->Value(), 42);
    ASSERT_TRUE(InOutTab().Out2NumModeCBox->SelectUserIndex(1));
    EXPECT_TRUE(S().UploadBtnsClick(QStringLiteral("UploadOut2Btn")));
    EXPECT_EQ(Unit().outputs[1].mode, 2);
    // The upload after choosing index 1 stores mode 2 and time 5 on the unit, the mode rule's time
    // sent unchanged.
    EXPECT_EQ(Unit().outputs[1].time, 5);
    EXPECT_FALSE(S().ReadBtnsClick(QStringLiteral("NoSuchBtn")));
    EXPECT_EQ(Sent(), (QList<quint16>{461, 456, 380, 242}));
    EXPECT_EQ(notices, 4);
    EXPECT_EQ(Unit().rejectedWrites, 0);
}
