#include "settings/DeviceSettings.h"

#include <QIODevice>

#include "settings/InOutGroups.h"
#include "settings/SetupGroups.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {
namespace {

// The groups of the setup read-all after the identifiers and slot 1, and of its upload-all after
// the name and the phone table; each where the unit has it. The voice-file attachment is written
// by the upload but read only by its own button.
constexpr GroupId kSetupReads[] = {GroupId::CallDuration,  GroupId::CallAttempts, GroupId::AutomaticReport,
                                   GroupId::DialingMode,   GroupId::PowerSupply,  GroupId::AcknowledgeSms,
                                   GroupId::MobileNetwork, GroupId::Sound};
constexpr GroupId kSetupUploads[] = {
    GroupId::CallDuration,  GroupId::CallAttempts, GroupId::AutomaticReport,
    GroupId::DialingMode,   GroupId::PowerSupply,  GroupId::AcknowledgeSms,
    GroupId::MobileNetwork, GroupId::Sound,        GroupId::VoiceFileAttachment};
// Read-all and upload-all of the in/out tab go through the same groups in the same order.
constexpr GroupId kInOutSteps[] = {GroupId::Input1,     GroupId::Input2,        GroupId::Input3,
                                   GroupId::Input4,     GroupId::Output1,       GroupId::Output2,
                                   GroupId::Output3,    GroupId::EN8128,        GroupId::Input1Name,
                                   GroupId::Input2Name, GroupId::Input1Restore, GroupId::Input2Restore};
// The inputs buttons take the EN 81-28 group along.
constexpr GroupId kInputsSteps[] = {GroupId::Input1, GroupId::Input2, GroupId::Input3, GroupId::Input4,
                                    GroupId::EN8128};

constexpr quint16 kRecorderQuery = 456;

}  // namespace

DeviceSettings::DeviceSettings(Session& session, QObject* parent)
    : QObject(parent),
      session_(session),
      setup_(new SetupGroups([&session] { return session.GetDispatcher().DispatchIdle(); }, this)),
      inOut_(new InOutGroups(this)) {
    groups_ = setup_->Declarations() + inOut_->Declarations();
    for (SettingField* f : setup_->findChildren<SettingField*>()) fields_.insert(f->ControlName(), f);
    for (SettingField* f : inOut_->findChildren<SettingField*>()) fields_.insert(f->ControlName(), f);

    for (qsizetype i = 0; i < groups_.size(); ++i)
        session_.GetDispatcher().RegisterPair(groups_[i].report, [this, i](const FrameFields& f) {
            groups_[i].ApplyReply(f, session_.Identity().GetVersions());
        });

    const auto applyGating = [this] {
        const Gating& g = session_.Identity().CurrentGating();
        setup_->ApplyGating(g);
        inOut_->ApplyGating(g);
    };
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this, applyGating);
    connect(setup_, &SetupGroups::focusRequested, this, &DeviceSettings::focusRequested);

    // Below firmware 4 the groups are read one by one around the basic phone slots; from
    // firmware 4 the settings come before the number list.
    session_.AddConnectStep(Session::kSetupStep, [this] {
        if (session_.Identity().FwAtLeast(4.0))
            ReadSettingsDump();
        else
            ReadAllSetup();
    });
    session_.AddConnectStep(Session::kInOutStep, [this] {
        if (!session_.Identity().FwAtLeast(4.0)) ReadAllInOut();
    });
}

DeviceSettings::~DeviceSettings() = default;

const SettingsGroup& DeviceSettings::Group(GroupId id) const {
    for (const SettingsGroup& g : groups_)
        if (g.id == id) return g;
    Q_UNREACHABLE();
}

bool DeviceSettings::Available(GroupId id) const {
    return Group(id).AvailableOn(session_.Identity().GetVersions());
}

QByteArray DeviceSettings::BuildWriteLine(GroupId id, QIODevice* file) {
    const SettingsGroup& g = Group(id);
    const std::optional<QByteArray> values =
        g.WriteValues(session_.Identity().GetVersions(), session_.GetPrompts(), session_.GetTexts());
    if (!values) return {};
    // Taken only now: a declined name takes no identifier.
    const quint16 msgId = session_.Channel().MsgIds().Next();
    const QByteArray line =
        "$$" + QByteArray::number(g.WriteCommand()) + ',' + QByteArray::number(msgId) + *values;
    if (file) {
        file->write(line + "\r\n");
        return line;
    }
    return AppendCrc(line + ',');
}

bool DeviceSettings::PowerSupplyCheck() {
    return setup_->PowerSupplyCheck(session_.GetPrompts(), session_.GetTexts());
}

bool DeviceSettings::Request(quint16 cmd, quint16 reply) {
    return session_.Channel().SendRequest(session_.Channel().BuildRequest(cmd), reply);
}

bool DeviceSettings::ReadGroup(GroupId id) {
    const SettingsGroup& g = Group(id);
    return Request(g.ReadCommand(), g.report);
}

bool DeviceSettings::UploadGroup(GroupId id) {
    const QByteArray line = BuildWriteLine(id);
    return !line.isEmpty() && session_.Channel().SendRequest(line, 0);
}

const SettingsGroup* DeviceSettings::GroupOfButton(const QString& button, bool upload) const {
    for (const SettingsGroup& g : groups_)
        if ((upload ? g.uploadButton : g.readButton) == button) return &g;
    return nullptr;
}

bool DeviceSettings::ReadBtnsClick(const QString& button) {
    bool ok = false;
    if (button == QLatin1String("ReadInputsBtn")) {
        ok = ReadInputs();
    } else if (const SettingsGroup* g = GroupOfButton(button, false)) {
        ok = ReadGroup(g->id);
        if (g->id == GroupId::VoiceFileAttachment) {
            // The recorder answers with its state on its own (454); only the acknowledgement counts.
            Request(kRecorderQuery, 0);
        }
    }
    emit templateNoticesHideRequested();
    return ok;
}

bool DeviceSettings::UploadBtnsClick(const QString& button) {
    bool ok = false;
    if (button == QLatin1String("UploadInputsBtn")) {
        ok = UploadInputs();
    } else if (const SettingsGroup* g = GroupOfButton(button, true)) {
        if (g->id != GroupId::PowerSupply || PowerSupplyCheck()) ok = UploadGroup(g->id);
    }
    emit templateNoticesHideRequested();
    return ok;
}

bool DeviceSettings::ReadInputs() {
    for (GroupId id : kInputsSteps)
        if (Available(id) && !ReadGroup(id)) return false;
    return true;
}

bool DeviceSettings::UploadInputs() {
    // A warning only: the user may have a reason, the lines go out as set.
    if (inOut_->DependencyConflict(session_.Identity().GetVersions()))
        session_.GetPrompts().Warning(session_.Tx(348));
    for (GroupId id : kInputsSteps)
        if (Available(id) && !UploadGroup(id)) return false;
    return true;
}

bool DeviceSettings::ReadAllSetup() {
    // The conditions below use the versions this identity reply delivers.
    if (!session_.RequestIdentity()) return false;
    if (!ReadGroup(GroupId::DeviceName) || !Request(95, 94) || !Request(97, 96) || !Request(139, 138))
        return false;
    for (GroupId id : kSetupReads)
        if (Available(id) && !ReadGroup(id)) return false;
    if (Available(GroupId::VoiceFileAttachment)) {
        emit voiceControlsResetRequested();
        Request(kRecorderQuery, 0);
    }
    return true;
}

bool DeviceSettings::UploadAllSetup() {
    if (!UploadGroup(GroupId::DeviceName)) return false;
    if (numberTable_.uploadChanges && !numberTable_.uploadChanges()) return false;
    for (GroupId id : kSetupUploads) {
        if (!Available(id)) continue;
        // A refused notification delay skips its line without failing the rest.
        if (id == GroupId::PowerSupply && !PowerSupplyCheck()) continue;
        if (!UploadGroup(id)) return false;
    }
    return true;
}

bool DeviceSettings::ReadAllInOut() {
    if (!session_.RequestIdentity() || !Request(41, 40)) return false;
    for (GroupId id : kInOutSteps)
        if (Available(id) && !ReadGroup(id)) return false;
    return true;
}

bool DeviceSettings::UploadAllInOut() {
    for (GroupId id : kInOutSteps)
        if (Available(id) && !UploadGroup(id)) return false;
    return true;
}

bool DeviceSettings::ReadSetupBtnClick() {
    if (session_.OperationInProgress()) return false;
    Session::BusyGuard busy(session_);
    emit templateNoticesHideRequested();
    const bool ok = ReadAllSetup() && (!numberTable_.readAll || numberTable_.readAll()) && ReadAllInOut();
    if (!ok) session_.GetPrompts().Error(session_.Tx(347));
    return ok;
}

bool DeviceSettings::UploadSetupBtnClick() {
    if (session_.OperationInProgress()) return false;
    Session::BusyGuard busy(session_);
    emit templateNoticesHideRequested();
    const bool ok = PowerSupplyCheck() && UploadAllSetup() && UploadAllInOut();
    if (ok) session_.GetPrompts().Information(session_.Tx(307));
    return ok;
}

bool DeviceSettings::ReadSettingsDump() {
    // Without the dump, the groups are read one by one, so the pages never show factory
    // defaults as if they were the unit's settings.
    if (!dumpReader_) return ReadAllSetup() && ReadAllInOut();
    emit voiceControlsResetRequested();
    return dumpReader_();
}

}  // namespace corvex
