/*
 * Feeds single protocol lines to the settings dispatcher and checks what they leave in the setting
 * fields. For each ReplyCase, Check rebuilds the fixture, sets the unit's versions, writes marker
 * values (1 or "old") into a set of fields, dispatches the line, then compares named fields with
 * expected numbers or texts. The markers let a case tell a piece that was never applied from one
 * applied as zero or empty. A second test keeps a selector value that matches no item and shows it
 * written back unchanged.
 */
#include "SettingsFixture.h"
#include "i18n/Codec1251.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// A value report (or replayed write request) and what it leaves in the models. Lines get their
// CRC trailer unless `fileLine`; `values` lists control: number (or text) after the line.
struct ReplyCase {
    // Passed to SCOPED_TRACE, so a failing expectation names its case.
    const char* what;
    double fw, hw;
    QByteArray line;
    // The dispatcher's verdict. It can be false while some fields still changed, as the
    // piece-by-piece cases show.
    bool handled;
    QList<QPair<const char*, QVariant>> values;
    bool fileLine = false;
};

}  // namespace

class ReplyHandlerTest : public SettingsFixture {
protected:
    void Check(const ReplyCase& c) {
        SCOPED_TRACE(c.what);
        SetUp();  // a fresh session for every case
        session->Identity().SetVersions(c.fw, c.hw, false);
        // Marks so that an untouched control shows.
        for (const char* n :
             {"AutomaticReportSE", "DurationOfConversationSE", "In1FilterSE", "Out1TimeSE",
              "AlarmSignalTimeoutSE", "BypassInputCBox", "Out2FromInCBox", "MicrophoneGainTrB"})
            S().Field(QLatin1String(n))->SetValue(1);
        S().Field(QStringLiteral("In1TxtEdit"))->SetText(QStringLiteral("old"));
        S().Field(QStringLiteral("GprsApnEdit"))->SetText(QStringLiteral("old"));
        const bool handled =
            c.fileLine ? session->GetDispatcher().DispatchFrame(c.line, false).handled : Dispatch(c.line);
        EXPECT_EQ(handled, c.handled);
        for (const auto& [name, expected] : c.values) {
            const SettingField* f = S().Field(QLatin1String(name));
            ASSERT_TRUE(f) << name;
            // A string expectation is compared as text and anything else as an integer, so "old"
            // checks that a text field stayed untouched.
            if (expected.typeId() == QMetaType::QString)
                EXPECT_EQ(f->TextValue(), expected.toString()) << name;
            else
                EXPECT_EQ(f->Value(), expected.toInt()) << name;
        }
    }
};

// Where a piece cannot be read, a case expects the field to keep its marker, not to be zeroed. For
// example, "1x5" and a missing value both leave the duration at 1 and report the line as not
// handled.
TEST_F(ReplyHandlerTest, PiecesMissingOrMalformed) {
    const QString old = QStringLiteral("old");
    // Worked readings: dialing mode 257 is 256 + 1 and arrives as 1. Acknowledge 0 goes to the
    // selector as it stands at 2.10, but checks the box at 4.00, where 1 unchecks it. Any bad
    // network piece leaves enable at 0 and the APN at "old". Bad or missing sound pieces give 3
    // and still count as handled. Voice attachment 6 arrives as 2, and a non-number as 0. The
    // 4-piece file line takes period 24 while the type stays 0.
    const ReplyCase cases[] = {
        {"call duration", 4.21, 4.3, "$$379,1,15,", true, {{"DurationOfConversationSE", 15}}},
        {"call duration as its write form",
         4.21,
         4.3,
         "$$381,1,16,",
         true,
         {{"DurationOfConversationSE", 16}}},
        {"call duration not a number", 4.21, 4.3, "$$379,1,1x5,", false, {{"DurationOfConversationSE", 1}}},
        {"call duration missing: the trailer is no number",
         4.21,
         4.3,
         "$$379,1,",
         false,
         {{"DurationOfConversationSE", 1}}},
        {"device name as received",
         4.21,
         4.3,
         "$$100,1," + cp1251::Encode(u"Лифт 2") + ",",
         true,
         {{"DeviceNameEdit", QStringLiteral("Лифт 2")}}},
        {"report without type (4 pieces)",
         4.21,
         4.3,
         "$$382,1,24,",
         true,
         {{"AutomaticReportSE", 24}, {"ReportTypeGB", 0}}},
        {"report with type Off",
         4.21,
         4.3,
         "$$382,1,24,0,",
         true,
         {{"AutomaticReportSE", 24}, {"ReportTypeGB", 0}}},
        {"report with type Call",
         4.21,
         4.3,
         "$$382,1,36,2,",
         true,
         {{"AutomaticReportSE", 36}, {"ReportTypeGB", 2}}},
        // The type is applied before the period is read.
        {"report with a bad period",
         4.21,
         4.3,
         "$$382,1,x,2,",
         false,
         {{"AutomaticReportSE", 1}, {"ReportTypeGB", 2}}},
        {"report file line with type: 4 pieces, the type stays",
         4.21,
         4.3,
         "$$384,5,24,2",
         true,
         {{"AutomaticReportSE", 24}, {"ReportTypeGB", 0}},
         true},
        {"dialing mode taken as one byte", 2.10, 2.2, "$$267,1,257,", true, {{"DialingModeCBox", 1}}},
        {"acknowledge, earlier: the selector",
         2.10,
         2.2,
         "$$273,1,0,",
         true,
         {{"AcknowledgeSMSCBox", 0}, {"SmsReplyToUnknown", 0}}},
        {"acknowledge, generation 4: 0 checks the box",
         4.00,
         4.2,
         "$$273,1,0,",
         true,
         {{"SmsReplyToUnknown", 1}, {"AcknowledgeSMSCBox", 1}}},
        {"acknowledge, generation 4: 1 unchecks it",
         4.00,
         4.2,
         "$$275,1,1,",
         true,
         {{"SmsReplyToUnknown", 0}}},
        {"network, 7 pieces: type Automatic",
         4.21,
         4.3,
         "$$600,1,1,apn,usr,pw,",
         true,
         {{"GprsEnableCB", 1},
          {"GprsApnEdit", QStringLiteral("apn")},
          {"GprsPasswordEdit", QStringLiteral("pw")},
          {"GprsTypeNetworkCBox", 0}}},
        {"network, 8 pieces: LTE Only",
         4.21,
         4.3,
         "$$600,1,1,apn,usr,pw,2,",
         true,
         {{"GprsEnableCB", 1}, {"GprsTypeNetworkCBox", 2}}},
        {"network: a bad flag changes nothing",
         4.21,
         4.3,
         "$$600,1,x,apn,usr,pw,2,",
         false,
         {{"GprsEnableCB", 0}, {"GprsApnEdit", old}, {"GprsTypeNetworkCBox", 0}}},
        {"network: a bad type changes nothing",
         4.21,
         4.3,
         "$$600,1,1,apn,usr,pw,LTE,",
         false,
         {{"GprsEnableCB", 0}, {"GprsApnEdit", old}}},
        {"network: texts missing",
         4.21,
         4.3,
         "$$600,1,1,apn,",
         false,
         {{"GprsEnableCB", 0}, {"GprsApnEdit", old}}},
        {"sound: a bad piece gives 3",
         4.21,
         4.3,
         "$$610,1,x,4,",
         true,
         {{"MicrophoneGainTrB", 3}, {"SpeakerVolumeTrB", 4}}},
        {"sound: both missing give 3",
         4.21,
         4.3,
         "$$610,1,",
         true,
         {{"MicrophoneGainTrB", 3}, {"SpeakerVolumeTrB", 3}}},
        {"voice attachment masked", 4.21, 4.3, "$$460,1,6,", true, {{"SndFileAttachToCB", 2}}},
        {"voice attachment not a number: 0", 4.21, 4.3, "$$462,1,x,", true, {{"SndFileAttachToCB", 0}}},
        {"input 1, generation 4",
         4.21,
         4.3,
         "$$231,1,10,Door,1,1,",
         true,
         {{"In1FilterSE", 10},
          {"In1TxtEdit", QStringLiteral("Door")},
          {"In1RestoreCB", 1},
          {"In1FromIn2CBox", 1}}},
        {"input 1, generation 4, no dependency: the trailer gives 0",
         4.21,
         4.3,
         "$$231,1,10,Door,1,",
         true,
         {{"In1FilterSE", 10}, {"In1FromIn2CBox", 0}}},
        {"input 1, generation 4: a bad flag changes nothing",
         4.21,
         4.3,
         "$$231,1,10,Door,x,1,",
         false,
         {{"In1FilterSE", 1}, {"In1TxtEdit", old}}},
        {"input 1, earlier: only the filter",
         2.10,
         2.2,
         "$$231,1,10,Door,1,1,",
         true,
         {{"In1FilterSE", 10}, {"In1TxtEdit", old}, {"In1RestoreCB", 0}}},
        {"input 3 without a firmware test",
         2.10,
         4.3,
         "$$243,1,7,Gate,1,",
         true,
         {{"In3FilterSE", 7}, {"In3TxtEdit", QStringLiteral("Gate")}, {"In3RestoreCB", 1}}},
        {"output 2, earlier: mode 3 is Indicator",
         2.10,
         2.2,
         "$$240,1,3,30,",
         true,
         {{"Out2NumModeCBox", 3}, {"Out2TimeSE", 30}}},
        {"output 1, generation 4: the received time wins over the rule",
         4.21,
         4.3,
         "$$239,1,2,30,Lamp,1,3,",
         true,
         {{"Out1NumModeCBox", 2},
          {"Out1TimeSE", 30},
          {"Out1TxtEdit", QStringLiteral("Lamp")},
          {"Out1RestoreCB", 1},
          {"Out1FromInCBox", 3}}},
        {"output 1, generation 4: a bad trigger changes nothing",
         4.21,
         4.3,
         "$$237,1,2,30,Lamp,1,x,",
         false,
         {{"Out1NumModeCBox", 1}, {"Out1TimeSE", 1}}},
        {"output 3 without a firmware test",
         2.10,
         4.3,
         "$$257,1,2,9,Fan,1,",
         true,
         {{"Out3NumModeCBox", 2},
          {"Out3TimeSE", 9},
          {"Out3TxtEdit", QStringLiteral("Fan")},
          {"Out3RestoreCB", 1}}},
        // EN 81-28 and the triggers apply piece by piece.
        {"EN 81-28 with a bad piece",
         4.21,
         4.3,
         "$$222,1,10,1,x,2,",
         false,
         {{"BypassAfterSE", 10}, {"SoundAlarmCBox", 1}, {"AlarmSignalTimeoutSE", 1}, {"BypassInputCBox", 1}}},
        {"triggers with a bad second piece",
         4.21,
         4.3,
         "$$250,1,4,x,",
         false,
         {{"Out1FromInCBox", 4}, {"Out2FromInCBox", 1}}},
        {"name of input 2", 2.10, 2.2, "$$264,1,Exit,", true, {{"In2TxtEdit", QStringLiteral("Exit")}}},
        {"restore of input 1", 2.10, 2.2, "$$276,1,5,", true, {{"In1RestoreCB", 1}}},
        {"restore of input 1 not a number", 2.10, 2.2, "$$278,1,on,", false, {{"In1RestoreCB", 0}}},
    };
    // More readings: at 2.10/2.2, input 1 gets only its filter, but input 3 at 2.10/4.3 also gets
    // name and restore. Output 1 with mode 2 would take time 5 from the mode rule, yet the
    // received 30 wins. In the EN 81-28 and trigger lines, pieces before the bad one are applied
    // and the rest keep their markers, while the line reports unhandled.
    for (const ReplyCase& c : cases) Check(c);
}

// A value outside a selector's items is kept as the device gave it and shows no item.
TEST_F(ReplyHandlerTest, SelectorValuesOutsideTheItems) {
    session->Identity().SetVersions(4.21, 4.3, false);
    // Output 1 has no item for 3, yet Value keeps 3, no item is selected and the time is disabled
    // while still holding 30.
    EXPECT_TRUE(Dispatch("$$237,1,3,30,,0,0,"));  // output 1 offers only Trigger and Pulse
    EXPECT_EQ(InOutTab().Out1NumModeCBox->Value(), 3);
    EXPECT_EQ(InOutTab().Out1NumModeCBox->SelectedIndex(), -1);
    EXPECT_FALSE(InOutTab().Out1TimeSE->Enabled());
    EXPECT_EQ(InOutTab().Out1TimeSE->Value(), 30);
    EXPECT_TRUE(Dispatch("$$267,1,7,"));
    EXPECT_EQ(SetupTab().DialingModeCBox->SelectedIndex(), -1);
    // With the message ids reset, the second piece of the built line is known in advance, so the
    // check can compare the line's prefix.
    session->Channel().MsgIds().Reset(1);
    // The write line carries the held 3 and 30, so a value with no item is sent back as the unit
    // gave it, not replaced by a default.
    const QByteArray line = S().BuildWriteLine(GroupId::Output1);
    EXPECT_TRUE(line.startsWith("$$239,2,3,30,")) << line.constData();
}
