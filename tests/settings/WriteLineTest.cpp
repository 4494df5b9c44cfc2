/*
 * Checks the exact line DeviceSettings::BuildWriteLine makes for each setting group on given
 * versions, without any connection. A ServiceTool with FakePrompts gets its versions through the
 * session identity. Without a device, BuildWriteLine returns the frame with a trailing comma and a
 * "*" CRC trailer. With a QIODevice, it returns the plain line and writes it plus CR LF. Both
 * forms take their message identifier from the session's single counter, which the tests reset to
 * pin it. A final test checks the device name's Latin conversion and its confirmation question.
 */
#include <QBuffer>

#include "SettingsFixture.h"
#include "tool/ServiceTool.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// The line of one group, byte for byte, as sent (with "," and the CRC trailer) and as written
// to a configuration file (plain, CR LF), for the versions of the case.
struct LineCase {
    // Label shown by SCOPED_TRACE when a case fails.
    const char* what;
    GroupId group;
    double fw, hw;
    // User edits applied before building. The empty lambdas check what preselected controls send.
    std::function<void(DeviceSettings&)> set;
    // Compared with the frame cut at its first "*", so the CRC itself is checked separately by
    // CheckLineCrc.
    QByteArray sent;  // everything before "*"
    // In every case this is sent without its final comma: "$$462,7,2,," gives "$$462,7,2,". It is
    // compared both as returned and, with "\r\n" added, as written to the buffer.
    QByteArray file;
};

// The fatal assertion only leaves this helper, but the failure still marks the test and names the
// control.
void Name(DeviceSettings& s, const char* control, const QString& text) {
    ASSERT_TRUE(s.Field(QLatin1String(control))->SetUserText(text)) << control;
}
void Value(DeviceSettings& s, const char* control, int value) {
    ASSERT_TRUE(s.Field(QLatin1String(control))->SetUserValue(value)) << control << " " << value;
}

}  // namespace

TEST(WriteLine, EveryGroupByteForByte) {
    // Each expected line starts with "$$", then the write command, then 7, then the fields. In the
    // acknowledge cases, generation 4 inverts its checkbox (SmsReplyToUnknown 1 sends 0, unchecked
    // sends 1). Earlier units send AcknowledgeSMSCBox as is, preselected On giving 1.
    const LineCase cases[] = {
        {"device name", GroupId::DeviceName, 4.21, 4.3,
         [](DeviceSettings& s) { Name(s, "DeviceNameEdit", "Lift A"); }, "$$102,7,Lift A,", "$$102,7,Lift A"},
        {"call duration", GroupId::CallDuration, 4.21, 4.3,
         [](DeviceSettings& s) { Value(s, "DurationOfConversationSE", 15); }, "$$381,7,15,", "$$381,7,15"},
        {"call attempts", GroupId::CallAttempts, 2.10, 2.2,
         [](DeviceSettings& s) { Value(s, "AttemptsForCallSE", 3); }, "$$375,7,3,", "$$375,7,3"},
        {"automatic report with type", GroupId::AutomaticReport, 4.21, 4.3,
         [](DeviceSettings& s) {
             // The report type is set first but travels after the value: 24 then 2. A 2.10 unit,
             // with no type control set, still gets a 0 in that place.
             Value(s, "ReportTypeGB", 2);
             Value(s, "AutomaticReportSE", 24);
         },
         "$$384,7,24,2,", "$$384,7,24,2"},
        {"automatic report, type sent where the unit has none", GroupId::AutomaticReport, 2.10, 2.2,
         [](DeviceSettings& s) { Value(s, "AutomaticReportSE", 48); }, "$$384,7,48,0,", "$$384,7,48,0"},
        {"dialing mode", GroupId::DialingMode, 2.10, 2.2,
         [](DeviceSettings& s) { Value(s, "DialingModeCBox", 1); }, "$$269,7,1,", "$$269,7,1"},
        {"dialing mode preselected", GroupId::DialingMode, 2.10, 2.2, [](DeviceSettings&) {}, "$$269,7,0,",
         "$$269,7,0"},
        {"power supply", GroupId::PowerSupply, 2.10, 2.2,
         [](DeviceSettings& s) { Value(s, "PowerSupplyFilterSE", 30); }, "$$272,7,30,", "$$272,7,30"},
        {"acknowledge, generation 4 checked", GroupId::AcknowledgeSms, 4.21, 4.3,
         [](DeviceSettings& s) { Value(s, "SmsReplyToUnknown", 1); }, "$$275,7,0,", "$$275,7,0"},
        {"acknowledge, generation 4 unchecked", GroupId::AcknowledgeSms, 4.00, 4.2, [](DeviceSettings&) {},
         "$$275,7,1,", "$$275,7,1"},
        {"acknowledge, earlier: On preselected", GroupId::AcknowledgeSms, 2.10, 2.2, [](DeviceSettings&) {},
         "$$275,7,1,", "$$275,7,1"},
        {"acknowledge, earlier: Off", GroupId::AcknowledgeSms, 1.18, 2.0,
         [](DeviceSettings& s) { Value(s, "AcknowledgeSMSCBox", 0); }, "$$275,7,0,", "$$275,7,0"},
        {"mobile network with type", GroupId::MobileNetwork, 4.21, 4.3,
         [](DeviceSettings& s) {
             // On 4.21/4.3 the line carries enable, APN, user, password and type; the password's
             // space goes out as typed. In the next two cases, 4.00 and hardware 5.0 omit the type
             // yet keep an empty last field. The fourth case shows the untouched type sends 0.
             Value(s, "GprsEnableCB", 1);
             Name(s, "GprsApnEdit", "internet.iot");
             Name(s, "GprsUserNameEdit", "user");
             Name(s, "GprsPasswordEdit", "s3cr3t pw");
             Value(s, "GprsTypeNetworkCBox", 2);
         },
         "$$602,7,1,internet.iot,user,s3cr3t pw,2,", "$$602,7,1,internet.iot,user,s3cr3t pw,2"},
        {"mobile network without type on 4.00", GroupId::MobileNetwork, 4.00, 4.3,
         [](DeviceSettings& s) { Name(s, "GprsApnEdit", "apn"); }, "$$602,7,0,apn,,,", "$$602,7,0,apn,,"},
        {"mobile network without type on hardware 5", GroupId::MobileNetwork, 4.21, 5.0,
         [](DeviceSettings& s) { Value(s, "GprsTypeNetworkCBox", 1); }, "$$602,7,0,,,,", "$$602,7,0,,,"},
        {"mobile network type preselected", GroupId::MobileNetwork, 4.21, 4.3, [](DeviceSettings&) {},
         "$$602,7,0,,,,0,", "$$602,7,0,,,,0"},
        {"sound", GroupId::Sound, 4.00, 4.2,
         [](DeviceSettings& s) {
             // Gain comes before volume in the line: 2 then 4.
             Value(s, "MicrophoneGainTrB", 2);
             Value(s, "SpeakerVolumeTrB", 4);
         },
         "$$612,7,2,4,", "$$612,7,2,4"},
        {"voice-file attachment: two commas", GroupId::VoiceFileAttachment, 4.21, 4.3,
         [](DeviceSettings& s) { Value(s, "SndFileAttachToCB", 2); }, "$$462,7,2,,", "$$462,7,2,"},
        {"voice-file attachment preselected", GroupId::VoiceFileAttachment, 4.21, 4.3, [](DeviceSettings&) {},
         "$$462,7,0,,", "$$462,7,0,"},
        {"input 1, generation 4", GroupId::Input1, 4.21, 4.3,
         [](DeviceSettings& s) {
             // The generation-4 order is filter, text, restore and the from-input-2 choice. The
             // 2.10 case below sends only the filter and an empty field, although "Door" was
             // typed. Input 2's 6000 on 4.00 goes out unchanged.
             Value(s, "In1FilterSE", 10);
             Name(s, "In1TxtEdit", "Door");
             Value(s, "In1RestoreCB", 1);
             Value(s, "In1FromIn2CBox", 1);
         },
         "$$233,7,10,Door,1,1,", "$$233,7,10,Door,1,1"},
        {"input 2, generation 4, filter above 60", GroupId::Input2, 4.00, 4.2,
         [](DeviceSettings& s) { Value(s, "In2FilterSE", 6000); }, "$$236,7,6000,,0,0,", "$$236,7,6000,,0,0"},
        {"input 1, earlier: two commas", GroupId::Input1, 2.10, 2.2,
         [](DeviceSettings& s) {
             Value(s, "In1FilterSE", 10);
             Name(s, "In1TxtEdit", "Door");
         },
         "$$233,7,10,,", "$$233,7,10,"},
        {"input 3, generation 4", GroupId::Input3, 4.21, 4.3,
         [](DeviceSettings& s) {
             // Input 3 on generation 4 fills its restore and input fields with 0. The untouched
             // input 4 on 2.10 sends 3 and an empty field.
             Value(s, "In3FilterSE", 5);
             Name(s, "In3TxtEdit", "Gate");
         },
         "$$245,7,5,Gate,0,0,", "$$245,7,5,Gate,0,0"},
        {"input 4, earlier", GroupId::Input4, 2.10, 4.3, [](DeviceSettings&) {}, "$$249,7,3,,", "$$249,7,3,"},
        {"output 1, generation 4: two commas", GroupId::Output1, 4.21, 4.3,
         [](DeviceSettings& s) {
             // The generation-4 order is mode, time, text, restore, from-input, then an empty
             // field; 2.10 sends mode and time only. Untouched, output 2 sends mode 3 with time 0,
             // and output 3 sends mode 1.
             Value(s, "Out1NumModeCBox", 2);
             Value(s, "Out1TimeSE", 30);
             Name(s, "Out1TxtEdit", "Lamp");
             Value(s, "Out1RestoreCB", 1);
             Value(s, "Out1FromInCBox", 3);
         },
         "$$239,7,2,30,Lamp,1,3,,", "$$239,7,2,30,Lamp,1,3,"},
        {"output 1, earlier", GroupId::Output1, 2.10, 2.2,
         [](DeviceSettings& s) {
             Value(s, "Out1NumModeCBox", 2);
             Value(s, "Out1TimeSE", 30);
         },
         "$$239,7,2,30,", "$$239,7,2,30"},
        {"output 2 as built: indicator, time 0 by the mode rule", GroupId::Output2, 4.21, 4.3,
         [](DeviceSettings&) {}, "$$242,7,3,0,,0,0,,", "$$242,7,3,0,,0,0,"},
        {"output 3, generation 4", GroupId::Output3, 4.21, 4.3,
         [](DeviceSettings& s) { Name(s, "Out3TxtEdit", "Fan"); }, "$$259,7,1,0,Fan,0,0,,",
         "$$259,7,1,0,Fan,0,0,"},
        {"output 3, earlier", GroupId::Output3, 2.10, 4.3, [](DeviceSettings&) {}, "$$259,7,1,0,",
         "$$259,7,1,0"},
        {"EN 81-28", GroupId::EN8128, 4.21, 4.3,
         [](DeviceSettings& s) {
             // The fields go out in the order set here; untouched, the first is 1 and the other
             // three are 0.
             Value(s, "BypassAfterSE", 10);
             Value(s, "SoundAlarmCBox", 1);
             Value(s, "AlarmSignalTimeoutSE", 20);
             Value(s, "BypassInputCBox", 2);
         },
         "$$222,7,10,1,20,2,", "$$222,7,10,1,20,2"},
        {"EN 81-28 as built: selectors preselected", GroupId::EN8128, 4.21, 4.3, [](DeviceSettings&) {},
         "$$222,7,1,0,0,0,", "$$222,7,1,0,0,0"},
        {"outputs triggered by inputs: two commas", GroupId::OutputTriggers, 4.21, 4.3,
         [](DeviceSettings& s) {
             // The same two selectors appear in the output lines too: Out1FromInCBox 3 is the
             // fifth field of the 239 line.
             Value(s, "Out1FromInCBox", 4);
             Value(s, "Out2FromInCBox", 10);
         },
         "$$252,7,4,10,,", "$$252,7,4,10,"},
        {"name of input 1, earlier", GroupId::Input1Name, 2.10, 2.2,
         [](DeviceSettings& s) { Name(s, "In1TxtEdit", "Entrance"); }, "$$263,7,Entrance,",
         "$$263,7,Entrance"},
        {"restore of input 2, earlier", GroupId::Input2Restore, 2.10, 2.2,
         [](DeviceSettings& s) { Value(s, "In2RestoreCB", 1); }, "$$281,7,1,", "$$281,7,1"},
    };
    // A fresh ServiceTool per case, so no edit or identifier leaks between cases.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakePrompts prompts;
        ServiceTool sessionTool(prompts);
        Session& session = sessionTool.GetSession();
        session.Identity().SetVersions(c.fw, c.hw, false);
        DeviceSettings& s = sessionTool.Settings();
        c.set(s);
        // The next identifier taken is 7, the second field of every expected line.
        session.Channel().MsgIds().Reset(6);
        const QByteArray frame = s.BuildWriteLine(c.group);
        EXPECT_EQ(frame.left(frame.indexOf('*')), c.sent);
        EXPECT_TRUE(CheckLineCrc(frame)) << frame.constData();

        // The first build took 7, so the counter is reset again for the file form to match the
        // same 7.
        session.Channel().MsgIds().Reset(6);
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        EXPECT_EQ(s.BuildWriteLine(c.group, &file), c.file);
        EXPECT_EQ(file.data(), c.file + "\r\n");
        // None of these names needs Latin conversion, so no question may be asked.
        EXPECT_TRUE(prompts.questions.isEmpty());
    }
}

// Every builder takes the next identifier of the session's one counter, in both modes.
TEST(WriteLine, TakesTheNextMessageIdentifier) {
    FakePrompts prompts;
    ServiceTool sessionTool(prompts);
    Session& session = sessionTool.GetSession();
    // The first build takes 65535; the file-mode build then wraps to 0 and starts "$$375,0,".
    // Current reports the last identifier taken.
    session.Channel().MsgIds().Reset(65534);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    EXPECT_TRUE(sessionTool.Settings().BuildWriteLine(GroupId::CallDuration).startsWith("$$381,65535,"));
    EXPECT_TRUE(sessionTool.Settings().BuildWriteLine(GroupId::CallAttempts, &file).startsWith("$$375,0,"));
    EXPECT_EQ(session.Channel().MsgIds().Current(), 0);
}

// The device name goes out in Latin letters; the user is asked whenever that changes the text.
TEST(WriteLine, LatinCheckOfTheDeviceName) {
    // Each case resets the counter to 7, so an accepted name is sent with identifier 8.
    const struct {
        QString typed;
        bool answer;
        QByteArray sent;   // empty: nothing
        QString question;  // the Latin form shown; empty: no question
    } cases[] = {
        {QStringLiteral("Lift 3"), true, "$$102,8,Lift 3,", {}},
        {QStringLiteral("Асансьор"), true, "$$102,8,Asansyor,", QStringLiteral("Asansyor?")},
        {QStringLiteral("Асансьор"), false, "", QStringLiteral("Asansyor?")},
        {QStringLiteral("Lift 3, Door"), true, "$$102,8,Lift 3  Door,", QStringLiteral("Lift 3  Door?")},
    };
    for (const auto& c : cases) {
        FakePrompts prompts;
        prompts.defaultAnswer = c.answer;
        ServiceTool sessionTool(prompts);
        Session& session = sessionTool.GetSession();
        session.Channel().MsgIds().Reset(7);
        ASSERT_TRUE(sessionTool.Settings().Field(QStringLiteral("DeviceNameEdit"))->SetUserText(c.typed));
        const QByteArray frame = sessionTool.Settings().BuildWriteLine(GroupId::DeviceName);
        EXPECT_EQ(frame.left(frame.indexOf('*')), c.sent) << c.typed.toStdString();
        if (c.question.isEmpty()) {
            EXPECT_TRUE(prompts.questions.isEmpty());
        } else {
            // Exactly one question, ending in the Latin form followed by "?".
            ASSERT_EQ(prompts.questions.size(), 1);
            EXPECT_TRUE(prompts.questions.first().endsWith(c.question))
                << prompts.questions.first().toStdString();
        }
        // A declined name takes no identifier; the editor keeps what was typed.
        EXPECT_EQ(session.Channel().MsgIds().Current(), c.sent.isEmpty() ? 7 : 8);
        // Even an accepted conversion only changes the sent frame, never the editor's text.
        EXPECT_EQ(sessionTool.Settings().Field(QStringLiteral("DeviceNameEdit"))->TextValue(), c.typed);
    }
}
