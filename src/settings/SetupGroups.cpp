/*
 * Builds one SettingField model per Device Setup control, owned by this object. It declares each
 * group's command number, buttons, device test, write forms and reply forms against those models.
 * Declarations returns groups whose field pointers and customReply lambda refer to this object, so
 * it must outlive them. The report-type rule links two fields: a user's change of the type resets
 * the period and locks or unlocks it. A frame's change is told apart through dispatchIdle and left
 * to the reply handler.
 */
#include "settings/SetupGroups.h"

// The declarations name only the members they use; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "i18n/Texts.h"
#include "protocol/FrameFields.h"
#include "protocol/Gating.h"
#include "session/Prompts.h"

namespace corvex {
namespace {

using As = WireValue::As;
using Piece = PieceRule::As;

// The device name may hold commas: its Latin check turns them into blanks.
const QString kNameForbidden = QStringLiteral("*");


}  // namespace

// Every field is parented to this object, which therefore owns all the models the declarations
// point to.
SetupGroups::SetupGroups(std::function<bool()> dispatchIdle, QObject* parent)
    : QObject(parent),
      DeviceNameEdit(SettingField::Text(QStringLiteral("DeviceNameEdit"), 40, kNameForbidden, this)),
      DurationOfConversationSE(
          SettingField::Number(QStringLiteral("DurationOfConversationSE"), 1, 65535, 1, this)),
      AttemptsForCallSE(SettingField::Number(QStringLiteral("AttemptsForCallSE"), 1, 5, 2, this)),
      AutomaticReportSE(SettingField::Number(QStringLiteral("AutomaticReportSE"), 0, 720, 0, this)),
      ReportTypeGB(SettingField::IndexChoice(QStringLiteral("ReportTypeGB"), {628, 629, 630}, this)),
      DialingModeCBox(
          SettingField::CodeChoice(QStringLiteral("DialingModeCBox"), {{515, 0}, {516, 1}}, 0, this)),
      PowerSupplyFilterSE(SettingField::Number(QStringLiteral("PowerSupplyFilterSE"), 0, 180, 0, this)),
      AcknowledgeSMSCBox(
          SettingField::CodeChoice(QStringLiteral("AcknowledgeSMSCBox"), {{519, 0}, {520, 1}}, 1, this)),
      SmsReplyToUnknown(SettingField::Check(QStringLiteral("SmsReplyToUnknown"), false, this)),
      GprsEnableCB(SettingField::Check(QStringLiteral("GprsEnableCB"), false, this)),
      GprsApnEdit(SettingField::Text(QStringLiteral("GprsApnEdit"), 41, SettingField::kFrameBreaking, this)),
      GprsUserNameEdit(SettingField::Text(QStringLiteral("GprsUserNameEdit"), 21, SettingField::kFrameBreaking, this)),
      GprsPasswordEdit(SettingField::Text(QStringLiteral("GprsPasswordEdit"), 21, SettingField::kFrameBreaking, this)),
      GprsTypeNetworkCBox(
          SettingField::IndexChoice(QStringLiteral("GprsTypeNetworkCBox"), {529, 530, 531}, this)),
      MicrophoneGainTrB(SettingField::Number(QStringLiteral("MicrophoneGainTrB"), 1, 5, 1, this)),
      SpeakerVolumeTrB(SettingField::Number(QStringLiteral("SpeakerVolumeTrB"), 1, 5, 1, this)),
      SndFileAttachToCB(
          SettingField::IndexChoice(QStringLiteral("SndFileAttachToCB"), {62, 63, 64, 65}, this)),
      dispatchIdle_(std::move(dispatchIdle)) {
    // Connected before anything else can change the type, so every later change of ReportTypeGB,
    // from the user or from a reply, reaches the rule.
    connect(ReportTypeGB, &SettingField::valueChanged, this, &SetupGroups::ReportTypeGBPropertiesChange);
    // The rule ran once when the window was built: report type "Off", period 0 and disabled.
    AutomaticReportSE->SetValue(0);
    AutomaticReportSE->SetEnabled(false);
}

// g turns a pointer to a Gating flag into a version test that computes Gating afresh from the
// versions at each call; groups and forms without a test apply to every device.
QList<SettingsGroup> SetupGroups::Declarations() {
    const auto g = [](bool Gating::*flag) {
        return [flag](const Versions& v) { return Gating::Compute(v).*flag; };
    };
    QList<SettingsGroup> d;
    // The name is written through the Latin check and read back as plain text from piece 2.
    d.append({.id = GroupId::DeviceName,
              .report = 100,
              .readButton = QStringLiteral("ReadDevNameBtn"),
              .uploadButton = QStringLiteral("UploadDevNameBtn"),
              .writeForms = {{.values = {{As::LatinName, DeviceNameEdit}}}},
              .replyForms = {{.pieces = {{2, DeviceNameEdit, Piece::Text}}}}});
    // A piece rule given only piece and field reads a strict number, so a non-numeric duration
    // fails the line.
    d.append({.id = GroupId::CallDuration,
              .report = 379,
              .readButton = QStringLiteral("ReadDurationOfConversBtn"),
              .uploadButton = QStringLiteral("UploadDurationOfConversBtn"),
              .writeForms = {{.values = {{As::Number, DurationOfConversationSE}}}},
              .replyForms = {{.pieces = {{2, DurationOfConversationSE}}}}});
    d.append({.id = GroupId::CallAttempts,
              .report = 373,
              .readButton = QStringLiteral("ReadAttemptsForCallBtn"),
              .uploadButton = QStringLiteral("UploadAttemptsForCallBtn"),
              .writeForms = {{.values = {{As::Number, AttemptsForCallSE}}}},
              .replyForms = {{.pieces = {{2, AttemptsForCallSE}}}}});
    // The type is always sent, also where the unit has no report type.
    d.append({.id = GroupId::AutomaticReport,
              .report = 382,
              .readButton = QStringLiteral("ReadAutomaticReportBtn"),
              .uploadButton = QStringLiteral("UploadAutomaticReportBtn"),
              .writeForms = {{.values = {{As::Number, AutomaticReportSE}, {As::Number, ReportTypeGB}}}},
              .customReply = [this](const FrameFields& f) { HandleAutomaticReport(f); }});
    // Byte keeps the low eight bits of the reported mode before it selects the choice.
    d.append({.id = GroupId::DialingMode,
              .report = 267,
              .readButton = QStringLiteral("ReadDialingModeBtn"),
              .uploadButton = QStringLiteral("UploadDialingModeBtn"),
              .available = g(&Gating::dialingMode),
              .writeForms = {{.values = {{As::Number, DialingModeCBox}}}},
              .replyForms = {{.pieces = {{2, DialingModeCBox, Piece::Byte}}}}});
    d.append({.id = GroupId::PowerSupply,
              .report = 270,
              .readButton = QStringLiteral("ReadPowerFaultSMSBtn"),
              .uploadButton = QStringLiteral("UploadPowerFaultSMSBtn"),
              .available = g(&Gating::powerSupply),
              .writeForms = {{.values = {{As::Number, PowerSupplyFilterSE}}}},
              .replyForms = {{.pieces = {{2, PowerSupplyFilterSE}}}}});
    // Generation 4 asks the opposite question with a check box: checked is sent as 0.
    d.append({.id = GroupId::AcknowledgeSms,
              .report = 273,
              .readButton = QStringLiteral("ReadAcknowledgeSMSBtn"),
              .uploadButton = QStringLiteral("UploadAcknowledgeSMSBtn"),
              .available = g(&Gating::acknowledgeSmsButtons),
              .writeForms = {{.when = &Versions::Generation4, .values = {{As::InvertedFlag, SmsReplyToUnknown}}},
                             {.values = {{As::Number, AcknowledgeSMSCBox}}}},
              .replyForms = {{.when = &Versions::Generation4, .pieces = {{2, SmsReplyToUnknown, Piece::InvertedFlag}}},
                             {.pieces = {{2, AcknowledgeSMSCBox}}}}});
    // Where Gating::networkType holds, the first write form adds the network type as a fifth
    // value; other generation-4 devices send four. The reply is read in full before anything is
    // applied. The type rule (fallback 0, minPieces 8, absent 0) reads piece 6 only from lines of
    // at least 8 pieces, so a 7-piece line selects 0.
    d.append({.id = GroupId::MobileNetwork,
              .report = 600,
              .readButton = QStringLiteral("ReadGprsBtn"),
              .uploadButton = QStringLiteral("UploadGprsBtn"),
              .available = &Versions::Generation4,
              .writeForms = {{.when = g(&Gating::networkType),
                              .values = {{As::Flag, GprsEnableCB},
                                         {As::Text, GprsApnEdit},
                                         {As::Text, GprsUserNameEdit},
                                         {As::Text, GprsPasswordEdit},
                                         {As::Number, GprsTypeNetworkCBox}}},
                             {.values = {{As::Flag, GprsEnableCB},
                                         {As::Text, GprsApnEdit},
                                         {As::Text, GprsUserNameEdit},
                                         {As::Text, GprsPasswordEdit}}}},
              .replyForms = {{.pieces = {{2, GprsEnableCB, Piece::Flag},
                                         {3, GprsApnEdit, Piece::Text},
                                         {4, GprsUserNameEdit, Piece::Text},
                                         {5, GprsPasswordEdit, Piece::Text},
                                         {6, GprsTypeNetworkCBox, Piece::Number, 0, 8, 0}},
                              .readAllFirst = true}}});
    // NumberOr with fallback 3: a missing or non-numeric gain or volume shows 3 instead of failing
    // the line.
    d.append({.id = GroupId::Sound,
              .report = 610,
              .readButton = QStringLiteral("ReadSoundSetsBtn"),
              .uploadButton = QStringLiteral("UploadSoundSetsBtn"),
              .available = &Versions::Generation4,
              .writeForms = {{.values = {{As::Number, MicrophoneGainTrB}, {As::Number, SpeakerVolumeTrB}}}},
              .replyForms = {{.pieces = {{2, MicrophoneGainTrB, Piece::NumberOr, 3},
                                         {3, SpeakerVolumeTrB, Piece::NumberOr, 3}}}}});
    // Writes the selected index AND 3 plus the format's trailing comma, so index 1 gives ",1,".
    // The reply keeps two bits with fallback 0, so 7 selects 3 and a missing piece selects 0.
    d.append({.id = GroupId::VoiceFileAttachment,
              .report = 460,
              .readButton = QStringLiteral("ReadSndFileSettingsBtn"),
              .uploadButton = QStringLiteral("UploadSndFileSettingsBtn"),
              .available = g(&Gating::voiceFile),
              .writeForms = {{.values = {{As::Mask3, SndFileAttachToCB}}, .trailingComma = true}},
              .replyForms = {{.pieces = {{2, SndFileAttachToCB, Piece::Mask3Or, 0}}}}});
    return d;
}

// The type travels only in lines of at least 5 pieces; a type "Off" locks the period.
void SetupGroups::HandleAutomaticReport(const FrameFields& f) {
    // type stays empty for lines under 5 pieces, and the report-type selector then keeps its
    // value.
    std::optional<int> type;
    if (f.Count() >= 5) type = f.Number(3);
    // The type is set before the period: its change signal runs the report-type rule, and even if
    // that rule acts, the next line overwrites the period with the reported one.
    if (type) ReportTypeGB->SetValue(*type);
    AutomaticReportSE->SetValue(f.Number(2));
    // A 5-piece line with type 0 disables the period; a shorter line, which carries no type,
    // enables it whatever the selector shows.
    AutomaticReportSE->SetEnabled(!type || *type != 0);
}

void SetupGroups::ReportTypeGBPropertiesChange() {
    // With no dispatchIdle given, the rule always runs.
    if (dispatchIdle_ && !dispatchIdle_()) return;  // a reply keeps the period it carries
    const int index = ReportTypeGB->SelectedIndex();
    // Index 1 or 2 enables the period and starts it at 12; any other index disables it and sets 0.
    const bool reporting = index == 1 || index == 2;
    AutomaticReportSE->SetEnabled(reporting);
    AutomaticReportSE->SetValue(reporting ? 12 : 0);
}

bool SetupGroups::PowerSupplyCheck(Prompts& prompts, const Texts& texts) {
    // A delay of 0 passes, as does any value from 5 up; only 1 through 4 is refused.
    const int delay = PowerSupplyFilterSE->Value();
    if (delay > 0 && delay < 5) {
        prompts.Error(texts.Text(335));
        emit focusRequested(PowerSupplyFilterSE->ControlName());
        return false;
    }
    return true;
}

void SetupGroups::ApplyGating(const Gating& gating) {
    // Only ever enables: with a report type present, the enabled state from the rule or the last
    // reply is left alone.
    if (!gating.reportType) AutomaticReportSE->SetEnabled(true);
}

}  // namespace corvex
