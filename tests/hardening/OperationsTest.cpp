// Operations that cannot finish say why and how far they got; ports that do not open say why;
// a hung-up port is a lost link.
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "numbers/NumbersMT.h"
#include "settings/DeviceSettings.h"
#include "settings/SettingField.h"
#include "settings/SetupGroups.h"
#ifndef _WIN32
#include "sim/PtySimHost.h"
#endif
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"
#include "tool/SettingsJson.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class Operations : public SessionFixture {
protected:
    void ConnectAs(double fw, double hw) {
        device.Options().firmware = fw;
        device.Options().hardware = hw;
        device.Numbers().At(1).number = "+359888000001";
        ASSERT_TRUE(Connect());
        session->Channel().SetTimeoutMs(300);
    }
    // Four phone rows and the call duration changed by the user.
    void EditSome() {
        NumbersMT& m = tool->Numbers().Model();
        for (int slot = 2; slot <= 5; ++slot) {
            NumbersMT::Row r = m.At(m.RowOfSlot(slot));
            r.number = QStringLiteral("+35988800000%1").arg(slot);
            r.recIsChanged = 1;
            m.Update(m.RowOfSlot(slot), r);
        }
        ASSERT_TRUE(tool->Settings().Setup().DurationOfConversationSE->SetUserValue(7));
    }
    int UnitNumbersSet() {
        int n = 0;
        for (int slot = 2; slot <= 5; ++slot) n += !device.Numbers().At(slot).number.isEmpty();
        return n;
    }
};

}  // namespace

// The link goes in the middle of the large upload: the message names the cause and what the
// unit got, which is exactly what reached it.
TEST_F(Operations, InterruptedUploadSaysHowFarItGot) {
    ConnectAs(4.21, 4.3);
    EditSome();
    // The name, two phone rows, then the link drops at the third row.
    device.Options().loseLinkAtFrame = device.FrameCount() + 4;
    EXPECT_FALSE(tool->Settings().UploadSetupBtnClick());
    ASSERT_FALSE(prompts.errors.isEmpty());
    const QString message = prompts.errors.last();
    static const QRegularExpression kForm(
        QStringLiteral("^Link lost during the upload: (\\d+) of 4 changed phone numbers and (\\d+) of (\\d+) "
                       "settings groups were written; the unit holds a mix of old and new settings\\.$"));
    const auto m = kForm.match(message);
    ASSERT_TRUE(m.hasMatch()) << message.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), UnitNumbersSet());
    EXPECT_EQ(m.captured(1).toInt(), 2);
    EXPECT_EQ(m.captured(2).toInt(), 1);
    EXPECT_FALSE(prompts.infos.contains(session->Tx(307)));
    EXPECT_FALSE(session->OperationInProgress());
    EXPECT_FALSE(session->LinkActive());
    EXPECT_EQ(tool->Settings().LastOutcome(), message);
}

TEST_F(Operations, SilentUnitDuringTheUploadIsNamedAsSuch) {
    ConnectAs(4.21, 4.3);
    EditSome();
    device.Options().silentCommands = {381};  // the call duration's write
    EXPECT_FALSE(tool->Settings().UploadSetupBtnClick());
    ASSERT_FALSE(prompts.errors.isEmpty());
    EXPECT_TRUE(prompts.errors.last().startsWith(
        QStringLiteral("The unit stopped answering during the upload: 4 of 4 changed phone numbers and 1 of ")))
        << prompts.errors.last().toStdString();
    EXPECT_TRUE(session->LinkActive());
    EXPECT_FALSE(session->OperationInProgress());
}

TEST_F(Operations, InterruptedReadSaysHowFarItGot) {
    ConnectAs(4.21, 4.3);
    device.Options().loseLinkAtFrame = device.FrameCount() + 6;
    EXPECT_FALSE(tool->Settings().ReadSetupBtnClick());
    ASSERT_FALSE(prompts.errors.isEmpty());
    EXPECT_TRUE(prompts.errors.last().startsWith(session->Tx(347)));
    EXPECT_TRUE(prompts.errors.last().contains(QStringLiteral("Link lost during the read: 1 of ")))
        << prompts.errors.last().toStdString();
}

TEST_F(Operations, InterruptedPhoneUploadSaysHowFarItGot) {
    ConnectAs(4.21, 4.3);
    EditSome();
    device.Options().loseLinkAtFrame = device.FrameCount() + 3;
    EXPECT_FALSE(tool->Numbers().UploadAllNumsBtnClick());
    ASSERT_FALSE(prompts.errors.isEmpty());
    EXPECT_EQ(prompts.errors.last(),
              QStringLiteral("Link lost during the upload of the phone table: 2 of 4 changed phone numbers were written."));
    EXPECT_EQ(UnitNumbersSet(), 2);
}

// Each way a port fails to open gets its own cause under text 334; the session knows it was
// the port, not the unit.
TEST(OpenErrors, NameTheCause) {
    QTemporaryFile plain;
    ASSERT_TRUE(plain.open());
    struct Case {
        QString port;
        QString cause;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/no-such-port"), QStringLiteral("does not exist")},
        {QDir::tempPath(), QStringLiteral("is a folder, not a serial port")},
        {QStringLiteral("/dev/null"), QStringLiteral("is not a serial port")},
        {plain.fileName(), QStringLiteral("is a file, not a serial port")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        FakePrompts prompts;
        ServiceTool tool(prompts);
        Session& s = tool.GetSession();
        EXPECT_FALSE(s.OpenComLink(c.port, 300));
        EXPECT_EQ(s.LastOpenFailure(), Session::OpenFailure::Port);
        ASSERT_EQ(prompts.errors.size(), 1);
        // The cause alone: the general words of 334 would contradict it.
        EXPECT_FALSE(prompts.errors[0].startsWith(s.Tx(334)));
        EXPECT_TRUE(prompts.errors[0].contains(c.cause)) << prompts.errors[0].toStdString();
    }
}

// The lamp went green and the panel quietly returned to "Open": now the user is told that no
// unit answered, and what to check.
TEST_F(Operations, NoUnitAnsweringIsReported) {
    device.Options().silentCommands = {91};
    EXPECT_FALSE(Connect(300));
    EXPECT_EQ(session->LastOpenFailure(), Session::OpenFailure::NoAnswer);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith(QStringLiteral("No unit answered on SIM.")));
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("not powered")));
}

// A unit whose every answer fails its CRC check answers, garbled: the words send the technician
// to the cable and the line, not to the unit's power.
TEST_F(Operations, GarbledAnswersAreNamedAsSuch) {
    device.Options().corruptCrcEvery = 1;
    EXPECT_FALSE(Connect(300));
    EXPECT_EQ(session->LastOpenFailure(), Session::OpenFailure::NoAnswer);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith(
        QStringLiteral("A unit on SIM answered, but its answers failed their check (bad CRC).")))
        << prompts.errors[0].toStdString();

    device.Options().corruptCrcEvery = 0;
    ConnectAs(4.21, 4.3);
    EditSome();
    device.Options().corruptCrcEvery = 1;
    EXPECT_FALSE(tool->Settings().UploadSetupBtnClick());
    ASSERT_FALSE(prompts.errors.isEmpty());
    EXPECT_TRUE(prompts.errors.last().startsWith(
        QStringLiteral("The unit's answers failed their check (bad CRC) during the upload: ")))
        << prompts.errors.last().toStdString();
}

#ifndef _WIN32  // a pseudo-terminal whose far end goes away
// A hung-up port raised read errors in a tight loop and the link stayed "connected".
TEST(HungUpPort, IsALostLink) {
    FakePrompts prompts;
    sim::SimDevice device;
    auto host = std::make_unique<sim::PtySimHost>(device);
    QString error;
    ASSERT_TRUE(host->Start(&error));
    ServiceTool tool(prompts);
    Session& s = tool.GetSession();
    s.SetConfigurationLoader({});
    ASSERT_TRUE(s.OpenComLink(host->SlavePath(), 2000));
    host.reset();  // the far end goes away
    QElapsedTimer t;
    t.start();
    while (s.LinkActive() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(s.LinkActive());
    EXPECT_TRUE(s.LinkLost());
    EXPECT_EQ(s.State(), Session::LinkState::Disconnected);
    // Said as what happened to the port, not as the system's words for the failed read.
    EXPECT_TRUE(s.LinkLostReason().startsWith(QStringLiteral("the port went away"))) << s.LinkLostReason().toStdString();
}
#endif

// A unit with five slots has nowhere to put slot 6; the upload names the slots it refuses.
TEST_F(Operations, SlotsTheUnitDoesNotHaveAreRefused) {
    ConnectAs(2.10, 2.2);
    QString error;
    QStringList ignored;
    const auto doc = QJsonDocument::fromJson(
        R"({"numbers":[{"slot":1,"number":"+1"},{"slot":6,"number":"+2"},{"slot":7,"number":"+3"}]})");
    EXPECT_FALSE(SettingsJson::FromJson(*tool, doc.object(), &error, &ignored));
    EXPECT_TRUE(error.contains(QStringLiteral("slot 6, 7"))) << error.toStdString();
    EXPECT_EQ(tool->Numbers().Model().Count(), 5);
}

// An entry without "incomingCall" keeps the unit's value; zeros for the actions of slots 6-500
// say they have none and are accepted.
TEST_F(Operations, PhoneEntriesKeepWhatTheyLeaveOut) {
    device.Numbers().At(2) = {"+359888000002", 3};
    ConnectAs(4.21, 4.3);
    QString error;
    QStringList ignored;
    const auto doc = QJsonDocument::fromJson(
        R"({"numbers":[{"slot":2,"number":"+359888000022"},
                       {"slot":9,"number":"+359888000009","incomingCall":1,"actionIn":[0,0,0,0],"smsOut":[false,false,false]}]})");
    ASSERT_TRUE(SettingsJson::FromJson(*tool, doc.object(), &error, &ignored)) << error.toStdString();
    ASSERT_TRUE(tool->Settings().UploadSetupBtnClick());
    EXPECT_EQ(device.Numbers().At(2).number, "+359888000022");
    EXPECT_EQ(device.Numbers().At(2).incomingCall, 3);
    EXPECT_EQ(device.Numbers().At(9).incomingCall, 1);
    const auto bad = QJsonDocument::fromJson(R"({"numbers":[{"slot":9,"number":"+1","actionIn":[1]}]})");
    EXPECT_FALSE(SettingsJson::FromJson(*tool, bad.object(), &error, &ignored));
}
