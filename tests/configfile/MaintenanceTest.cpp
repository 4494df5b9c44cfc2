/*
 * Tests Maintenance through the shared fixture, which connects a simulated device, records the
 * prompts shown and lets a test pump the event loop. The "EN8128MI" template edits the numbers
 * table, the in/out tab and the setup tab without sending anything to the unit, and raises a
 * notice that the next read clears. Factory reset asks a question and then waits for the unit's
 * announcements; each way that wait can end maps to one Outcome. Restart is written once and is
 * not awaited.
 */
#include "ConfigFixture.h"

#include "maintenance/Maintenance.h"

namespace corvex::test {

class MaintenanceTest : public ConfigFixture {
protected:
    // Short paths into the tool's maintenance part and the numbers table model.
    Maintenance& M() { return tool->GetMaintenance(); }
    NumbersMT& Table() { return tool->Numbers().Model(); }
    // Sets a row through the model and clears recIsChanged first, so any later change mark comes
    // from the template alone.
    void SetRow(int slot, const QString& number, int in1, int in2, int call) {
        NumbersMT::Row r = Table().At(Table().RowOfSlot(slot));
        r.number = number;
        r.actionIn1 = in1;
        r.actionIn2 = in2;
        r.incomingCall = call;
        r.recIsChanged = 0;
        Table().Update(Table().RowOfSlot(slot), r);
    }
    const NumbersMT::Row& Row(int slot) { return Table().At(Table().RowOfSlot(slot)); }
};

TEST_F(MaintenanceTest, TemplateSetsTheLiftAlarmAndTouchesOnlyTheBasicSlots) {
    ConnectTo(4.21, 4.3);
    SetRow(1, QString(), 2, 3, 2);                   // empty: only ACTION_IN1 changes
    SetRow(2, QStringLiteral("+4412"), 0, 1, 1);     // already so: marked all the same
    SetRow(3, QStringLiteral("  "), 0, 0, 0);        // blank counts as empty: untouched
    SetRow(6, QStringLiteral("+4499"), 0, 0, 2);
    Table().SetCurrentRow(3);
    QList<bool> notices;
    QObject::connect(&M(), &Maintenance::templateNoticesChanged, [&](bool shown) { notices.append(shown); });
    device.ClearReceived();

    M().SetEN8128MIClick();
    EXPECT_TRUE(device.Received().isEmpty());
    // Slot 1 has no number: actionIn1 goes from 2 to 0, while actionIn2 (3) and incomingCall (2)
    // keep their set values.
    EXPECT_EQ(Row(1).actionIn1, 0);
    EXPECT_EQ(Row(1).actionIn2, 3);
    EXPECT_EQ(Row(1).incomingCall, 2);
    EXPECT_EQ(Row(1).recIsChanged, 1);
    // Slot 2 already held the template values 1 and 1, yet it is still marked as changed.
    EXPECT_EQ(Row(2).actionIn2, 1);
    EXPECT_EQ(Row(2).incomingCall, 1);
    EXPECT_EQ(Row(2).recIsChanged, 1);
    EXPECT_EQ(Row(3).recIsChanged, 0);
    // Slot 6 holds a number but lies outside the basic slots, so it stays as set and unmarked.
    EXPECT_EQ(Row(6).incomingCall, 2);
    EXPECT_EQ(Row(6).recIsChanged, 0);
    EXPECT_EQ(Table().CurrentRow(), 3);

    const InOutGroups& io = InOutTab();
    EXPECT_EQ(io.In1TxtEdit->TextValue(), session->Tx(921));
    EXPECT_EQ(io.In2TxtEdit->TextValue(), session->Tx(922));
    EXPECT_EQ(io.Out1NumModeCBox->Value(), 1);
    EXPECT_EQ(io.Out2NumModeCBox->Value(), 3);
    EXPECT_EQ(io.Out1TimeSE->Value(), 10);
    EXPECT_EQ(io.Out1FromInCBox->SelectedIndex(), 9);
    EXPECT_EQ(io.In2FromIn1CBox->SelectedIndex(), 1);
    EXPECT_EQ(io.BypassAfterSE->Value(), 30);
    EXPECT_EQ(io.BypassInputCBox->SelectedIndex(), 2);
    EXPECT_TRUE(M().TemplateLoaded());
    // The notice signal fires once, with true.
    EXPECT_EQ(notices, QList<bool>{true});

    // The next read hides the notices.
    S().ReadBtnsClick(QStringLiteral("ReadDurationOfConversBtn"));
    EXPECT_FALSE(M().TemplateLoaded());
    EXPECT_EQ(notices, QList<bool>({true, false}));
}

TEST_F(MaintenanceTest, TemplateLeavesAHiddenReportTypeAndALockedPeriodAlone) {
    ConnectTo(4.12, 4.3);  // no report type on this unit
    // With the report type hidden on this unit, its group keeps 0 after the template runs.
    SetupTab().ReportTypeGB->SetValue(0);
    SetupTab().AutomaticReportSE->SetValue(5);
    SetupTab().AutomaticReportSE->SetEnabled(false);
    M().SetEN8128MIClick();
    EXPECT_EQ(SetupTab().ReportTypeGB->Value(), 0);
    EXPECT_EQ(SetupTab().AutomaticReportSE->Value(), 5);
    // The period is written only while its field is enabled: it stays 5 while locked, then becomes
    // 72.
    SetupTab().AutomaticReportSE->SetEnabled(true);
    M().SetEN8128MIClick();
    EXPECT_EQ(SetupTab().AutomaticReportSE->Value(), 72);
}

// Every ending of the wait: one or two announcements, silence, a refusal, a vanished link.
TEST_F(MaintenanceTest, FactoryResetEndings) {
    struct Case {
        int announcements;
        bool answer;
        Maintenance::Outcome outcome;
        QStringList infos, errors;
    };
    const Case cases[] = {
        // The unit is read again after the reset and the message says so.
        {1, true, Maintenance::Outcome::Done, {"343+1000"}, {}},
        {2, true, Maintenance::Outcome::Done, {"343+1000"}, {}},
        {0, true, Maintenance::Outcome::TimedOut, {}, {"345"}},
        {1, false, Maintenance::Outcome::Declined, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announcements);
        // Each case rebuilds the fixture and the prompt recorder, so counts do not carry over from
        // one case to the next.
        SetUp();
        prompts = FakePrompts{};
        device.Options().factoryResetAnnouncements = c.announcements;
        device.Options().factoryResetStepMs = 30;
        // callDuration starts at 25. On Done it must read 3 afterwards, which shows the unit was
        // read again after the reset.
        Unit().callDuration = 25;
        ConnectTo(4.21, 4.3);
        // The 400 ms wait is longer than the 30 ms announcement steps, so zero announcements is
        // the only case that times out.
        M().SetFactoryResetWaitMs(400);
        int shown = 0, closed = 0;
        QObject::connect(&M(), &Maintenance::factoryResetWaitShown, [&] { ++shown; });
        QObject::connect(&M(), &Maintenance::factoryResetWaitClosed, [&] { ++closed; });
        prompts.answers = {c.answer};
        EXPECT_EQ(M().FactorySettingsBtnClick(), c.outcome);
        // Turns an id list such as "343+1000" into the matching texts, joined by newlines, as one
        // message.
        const auto ids = [this](const QStringList& l) {
            QStringList out;
            for (const QString& joined : l) {
                QStringList texts;
                for (const QString& id : joined.split('+')) texts.append(session->Tx(id.toInt()));
                out.append(texts.join('\n'));
            }
            return out;
        };
        EXPECT_EQ(prompts.questions, QStringList{session->Tx(322)});
        EXPECT_EQ(prompts.infos, ids(c.infos));
        EXPECT_EQ(prompts.errors, ids(c.errors));
        // Command 62 goes out only when the question is answered yes, and the wait dialog opens
        // only then.
        EXPECT_EQ(device.ReceivedCommands().contains(62), c.answer);
        EXPECT_EQ(shown, c.answer ? 1 : 0);
        EXPECT_EQ(closed, shown);
        EXPECT_FALSE(session->OperationInProgress());
        EXPECT_FALSE(session->Channel().FactoryResetFlag());
        if (c.outcome == Maintenance::Outcome::Done) {
            EXPECT_EQ(Unit().callDuration, 3);
        }
        // Pumping once more proves that no message arrives after the outcome has been returned.
        Pump(100);  // nothing arrives late
        EXPECT_EQ(prompts.infos, ids(c.infos));
        session->CloseLink();
    }
}

TEST_F(MaintenanceTest, ClosingTheLinkEndsTheWait) {
    // With no announcements, only the link closing after 50 ms can end this wait, and it does so
    // without an error message.
    device.Options().factoryResetAnnouncements = 0;
    ConnectTo(4.21, 4.3);
    QTimer::singleShot(50, session, [this] { session->CloseLink(); });
    EXPECT_EQ(M().FactorySettingsBtnClick(), Maintenance::Outcome::LinkClosed);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(MaintenanceTest, RestartIsWrittenOnceWithoutWaiting) {
    ConnectTo(4.21, 4.3);
    M().SetEN8128MIClick();
    // The device ignores command 52, yet Done comes back at once, because the restart is not
    // awaited.
    device.Options().silentCommands.insert(52);
    EXPECT_EQ(M().RestartBtnClick(), Maintenance::Outcome::Done);
    Pump(50);
    EXPECT_EQ(Sent(), QList<quint16>{52});
    EXPECT_FALSE(M().TemplateLoaded());
    prompts.answers = {false};
    // A "no" sends nothing more: the log still holds one 52.
    EXPECT_EQ(M().RestartBtnClick(), Maintenance::Outcome::Declined);
    Pump(50);
    EXPECT_EQ(Sent(), QList<quint16>{52});
    // A unit that is gone: no message, the notices still go.
    session->CloseLink();
    M().SetEN8128MIClick();
    EXPECT_EQ(M().RestartBtnClick(), Maintenance::Outcome::NotSent);
    EXPECT_FALSE(M().TemplateLoaded());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

}  // namespace corvex::test
