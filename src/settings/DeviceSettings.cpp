/*
 * Gathers the setup and in/out group declarations into one list and keeps three sets about them:
 * groups whose values are known (read, replayed from a file or set by the user), groups edited
 * since then, and fields read from the unit on this connection. One dispatcher handler per group
 * fills these sets, and the connect steps added to the session read the groups. From firmware 4
 * the steps use a dump callback and then read whatever the dump left out; below firmware 4 they
 * read group by group. The read-all and upload-all buttons run under a busy guard and an
 * Operation, count progress over the groups and the phone-table callbacks, and describe how far
 * they got when stopped.
 */
#include "settings/DeviceSettings.h"

#include <QIODevice>
#include <QScopeGuard>
#include <QSet>

#include <tuple>

#include "settings/InOutGroups.h"
#include "settings/SetupGroups.h"
#include "session/Operation.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {
namespace {

// The groups of the setup read-all after the identifiers and slot 1, and of its upload-all after
// the name and the phone table; each where the unit has it. Every group the upload writes is
// read too: one never read would go out with the window's default.
constexpr GroupId kSetupReads[] = {GroupId::CallDuration,  GroupId::CallAttempts, GroupId::AutomaticReport,
                                   GroupId::DialingMode,   GroupId::PowerSupply,  GroupId::AcknowledgeSms,
                                   GroupId::MobileNetwork, GroupId::Sound,        GroupId::VoiceFileAttachment};
// Same groups as kSetupReads. A group listed here but not there would only become known when the
// user sets it, so UploadCounted would otherwise skip it.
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

// Always sent with reply 0, so only the acknowledgement is waited for and its result is not
// checked.
constexpr quint16 kRecorderQuery = 456;

}  // namespace

DeviceSettings::DeviceSettings(Session& session, QObject* parent)
    : QObject(parent),
      session_(session),
      setup_(new SetupGroups([&session] { return session.GetDispatcher().DispatchIdle(); }, this)),
      inOut_(new InOutGroups(this)) {
    // The handlers below capture positions in groups_, so this list must not be reordered or
    // resized after registration.
    groups_ = setup_->Declarations() + inOut_->Declarations();
    for (SettingField* f : setup_->findChildren<SettingField*>()) fields_.insert(f->ControlName(), f);
    for (SettingField* f : inOut_->findChildren<SettingField*>()) fields_.insert(f->ControlName(), f);

    for (qsizetype i = 0; i < groups_.size(); ++i) {
        // Each group's report command gets one handler. The captured index i picks the group that
        // applies the reply.
        session_.GetDispatcher().RegisterPair(groups_[i].report, [this, i](const FrameFields& f) {
            groups_[i].ApplyReply(f, session_.Identity().GetVersions());
            // The page now shows what the unit holds, or a file's value.
            known_.insert(groups_[i].id);
            edited_.remove(groups_[i].id);
            for (const SettingField* field : FieldsOf(groups_[i].id)) {
                // A reply replayed from a file makes the group known but takes its fields out of
                // readFields_, so ReadThisConnection counts only values that came from the unit.
                if (replayingFile_)
                    readFields_.remove(field);
                else
                    readFields_.insert(field);
            }
        });
        // A group the user set is known too, and edited until it is read or uploaded again.
        QSet<SettingField*> own;
        // A field can appear in several write forms, one per version. The set makes sure each
        // field gets a single connection.
        for (const WriteForm& w : groups_[i].writeForms)
            for (const WireValue& v : w.values)
                if (v.field) own.insert(v.field);
        for (SettingField* field : own)
            connect(field, &SettingField::userEdited, this, [this, id = groups_[i].id] {
                known_.insert(id);
                edited_.insert(id);
            });
    }
    // What a previous unit reported is not this unit's.
    connect(&session_, &Session::linkStateChanged, this, [this](Session::LinkState state) {
        // Cleared on Connecting rather than on disconnect, so the pages stay marked until a new
        // unit is being opened.
        if (state == Session::LinkState::Connecting) {
            known_.clear();
            edited_.clear();
            readFields_.clear();
        }
    });

    // Which texts the unit takes in Latin letters, so that their check counts what is sent.
    const auto markLatinNames = [this] {
        const Versions v = session_.Identity().GetVersions();
        for (const SettingsGroup& g : groups_)
            for (const WriteForm& form : g.writeForms)
                for (const WireValue& w : form.values)
                    if (w.field && w.field->GetKind() == SettingField::Kind::Text) w.field->SetSentInLatin(false);
        for (const SettingsGroup& g : groups_)
            if (const WriteForm* form = g.AvailableOn(v) ? g.WriteFormFor(v) : nullptr)
                for (const WireValue& w : form->values)
                    if (w.as == WireValue::As::LatinName) w.field->SetSentInLatin(true);
    };
    // Run once with whatever versions the identity holds at construction, and again after each
    // applied identity.
    markLatinNames();
    // Gating and Latin marks both depend on the identity just applied, so they are redone
    // together.
    const auto applyGating = [this, markLatinNames] {
        const Gating& g = session_.Identity().CurrentGating();
        setup_->ApplyGating(g);
        inOut_->ApplyGating(g);
        markLatinNames();
    };
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this, applyGating);
    connect(setup_, &SetupGroups::focusRequested, this, &DeviceSettings::focusRequested);

    // Below firmware 4 the groups are read one by one around the basic phone slots; from
    // firmware 4 the settings come before the number list.
    session_.AddConnectStep(Session::kSetupStep, [this] {
        // Both branches cover the in/out groups as well: the dump path reads what the dump left
        // out, and the fallback reads both tabs.
        if (session_.Identity().FwAtLeast(4.0))
            ReadSettingsDump();
        else
            ReadAllSetup();
    });
    // Runs only below firmware 4, because at 4 and above the kSetupStep already covered in/out.
    session_.AddConnectStep(Session::kInOutStep, [this] {
        if (!session_.Identity().FwAtLeast(4.0)) ReadAllInOut();
    });
}

DeviceSettings::~DeviceSettings() = default;

// Linear search over the declared groups. An id that is not declared reaches Q_UNREACHABLE, which
// is undefined behaviour, so callers must pass only declared ids.
const SettingsGroup& DeviceSettings::Group(GroupId id) const {
    for (const SettingsGroup& g : groups_)
        if (g.id == id) return g;
    Q_UNREACHABLE();
}

bool DeviceSettings::Available(GroupId id) const {
    return Group(id).AvailableOn(session_.Identity().GetVersions());
}

// Returns an empty array when WriteValues gives no value, which happens when a question was
// declined. Otherwise the line is "$$", the write command, a comma, a fresh message id, then the
// values. A file gets that line with CRLF and no CRC. For the unit a trailing comma is added and
// AppendCrc is applied.
QByteArray DeviceSettings::BuildWriteLine(GroupId id, QIODevice* file) {
    const SettingsGroup& g = Group(id);
    const std::optional<QByteArray> values =
        g.WriteValues(session_.Identity().GetVersions(), session_.GetPrompts(), session_.GetTexts(), file != nullptr);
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

// An empty line means declined. This is reported through the optional out-parameter and also
// latched in declined_ for the upload-all outcome. Reply 0 waits for the acknowledgement only, and
// edited_ is cleared only after a successful send.
bool DeviceSettings::UploadGroup(GroupId id, bool* declined) {
    const QByteArray line = BuildWriteLine(id);
    if (declined) *declined = line.isEmpty();
    if (line.isEmpty()) {
        declined_ = true;
        return false;
    }
    if (!session_.Channel().SendRequest(line, 0)) return false;
    edited_.remove(id);
    return true;
}

// Records the user's cancel, so that Outcome names it instead of a failure of the unit.
bool DeviceSettings::Stopping() {
    if (!session_.CancelRequested()) return false;
    cancelled_ = true;
    return true;
}

// Groups and phone numbers are reported to the operation as one combined count. Only read-all and
// upload-all set operation_.
void DeviceSettings::ReportProgress() {
    if (operation_)
        operation_->SetProgress(progress_.groupsDone + progress_.numbersDone,
                                progress_.groupsTotal + progress_.numbersTotal);
}

// A no-op outside read-all or upload-all, so the table can report at any time.
void DeviceSettings::NumberTableProgress(int done, int total) {
    if (!operation_) return;
    progress_.numbersDone = done;
    progress_.numbersTotal = total;
    ReportProgress();
}

// Cancel is checked before each request, so a stop lands between groups and never mid-request.
bool DeviceSettings::ReadCounted(GroupId id) {
    if (Stopping() || !ReadGroup(id)) return false;
    emit groupProgress(++progress_.groupsDone, progress_.groupsTotal);
    ReportProgress();
    return true;
}

// The large upload writes only what it knows: a group never read from this unit nor set by
// the user would overwrite the unit's value with the window's default.
bool DeviceSettings::UploadCounted(GroupId id) {
    // An unavailable group counts as success and is left out of the count, in step with
    // UploadGroupCount.
    if (!Available(id)) return true;
    if (!known_.contains(id)) {
        session_.Monitor().Log(QStringLiteral("Not uploaded, never read from this unit: command %1")
                                   .arg(Group(id).WriteCommand()),
                               MonitorLog::kError, true);
        return true;
    }
    if (Stopping() || !UploadGroup(id)) return false;
    emit groupProgress(++progress_.groupsDone, progress_.groupsTotal);
    ReportProgress();
    return true;
}

// Must skip exactly what UploadCounted skips, or the total would never be reached. For example,
// with the device name and three available setup groups known, the total is 4.
int DeviceSettings::UploadGroupCount() const {
    int n = 0;
    for (GroupId id : kSetupUploads) n += Available(id) && known_.contains(id);
    for (GroupId id : kInOutSteps) n += Available(id) && known_.contains(id);
    return n + (known_.contains(GroupId::DeviceName) ? 1 : 0);
}

// Starts at 1 for the device name, which ReadAllSetup always reads. The three extra request pairs
// there are not counted. With all 9 setup and 12 in/out groups available the total is 22.
int DeviceSettings::ReadGroupCount() const {
    int n = 1;  // the device name
    for (GroupId id : kSetupReads) n += Available(id);
    for (GroupId id : kInOutSteps) n += Available(id);
    return n;
}

// For a read with 3 of 22 groups and 5 of 40 slots done, the result is "3 of 22 settings groups
// and 5 of 40 phone slots read".
QString DeviceSettings::HowFar(bool upload) const {
    const Progress& p = progress_;
    QStringList parts;
    parts.append(QStringLiteral("%1 of %2 settings groups").arg(p.groupsDone).arg(p.groupsTotal));
    if (p.numbersTotal > 0)
        parts.append(QStringLiteral("%1 of %2 %3").arg(p.numbersDone).arg(p.numbersTotal)
                         .arg(upload ? QStringLiteral("changed phone numbers") : QStringLiteral("phone slots")));
    return parts.join(QStringLiteral(" and ")) + (upload ? QStringLiteral(" written") : QStringLiteral(" read"));
}

// For an upload cut by a lost link after 1 of 10 groups and no numbers, the result is "Link lost
// during the upload: 1 of 10 settings groups was written; the unit holds a mix of old and new
// settings." "was" is chosen only when exactly one item was written in total.
QString DeviceSettings::Outcome(bool upload) const {
    const Progress& p = progress_;
    const QString cause = cancelled_ ? QStringLiteral("Stopped by the user") : session_.FailureCause();
    const QString when = upload ? QStringLiteral("the upload") : QStringLiteral("the read");
    QStringList parts;
    if (upload) {
        if (p.numbersTotal > 0)
            parts.append(QStringLiteral("%1 of %2 changed phone numbers").arg(p.numbersDone).arg(p.numbersTotal));
        parts.append(QStringLiteral("%1 of %2 settings groups").arg(p.groupsDone).arg(p.groupsTotal));
        const bool nothing = p.groupsDone == 0 && p.numbersDone == 0;
        return QStringLiteral("%1 during %2: %3 %4; %5")
            .arg(cause, when, parts.join(QStringLiteral(" and ")),
                 p.groupsDone + p.numbersDone == 1 ? QStringLiteral("was written") : QStringLiteral("were written"),
                 nothing ? QStringLiteral("the unit keeps its settings.")
                         : QStringLiteral("the unit holds a mix of old and new settings."));
    }
    parts.append(QStringLiteral("%1 of %2 settings groups").arg(p.groupsDone).arg(p.groupsTotal));
    if (p.numbersTotal > 0)
        parts.append(QStringLiteral("%1 of %2 phone slots").arg(p.numbersDone).arg(p.numbersTotal));
    return QStringLiteral("%1 during %2: %3 were read; what the pages show is partly from before.")
        .arg(cause, when, parts.join(QStringLiteral(" and ")));
}

// Returns the first group whose button name matches, or nullptr, in which case the click does
// nothing but hide the notices.
const SettingsGroup* DeviceSettings::GroupOfButton(const QString& button, bool upload) const {
    for (const SettingsGroup& g : groups_)
        if ((upload ? g.uploadButton : g.readButton) == button) return &g;
    return nullptr;
}

bool DeviceSettings::ReadBtnsClick(const QString& button) {
    bool ok = false;
    // The inputs button spans several groups, so it is handled before the single-group lookup.
    if (button == QLatin1String("ReadInputsBtn")) {
        ok = ReadInputs();
    } else if (const SettingsGroup* g = GroupOfButton(button, false)) {
        ok = ReadGroup(g->id);
        // ok reflects only the group read; the recorder query's result is ignored.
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
        // For the power-supply group a refused check leaves ok false and sends nothing.
        if (g->id != GroupId::PowerSupply || PowerSupplyCheck()) ok = UploadGroup(g->id);
    }
    emit templateNoticesHideRequested();
    return ok;
}

// Stops at the first failed read; unavailable groups are skipped.
bool DeviceSettings::ReadInputs() {
    for (GroupId id : kInputsSteps)
        if (Available(id) && !ReadGroup(id)) return false;
    return true;
}

// Not gated by known_: direct uploads write the inputs groups even if they were never read.
bool DeviceSettings::UploadInputs() {
    // A warning only: the user may have a reason, the lines go out as set.
    if (inOut_->DependencyConflict(session_.Identity().GetVersions()))
        session_.GetPrompts().Warning(session_.Tx(348));
    for (GroupId id : kInputsSteps)
        if (Available(id) && !UploadGroup(id)) return false;
    return true;
}

// The device name comes first. The three request/reply pairs after it must succeed but are not
// counted in progress.
bool DeviceSettings::ReadAllSetup() {
    // The conditions below use the versions this identity reply delivers.
    if (!session_.RequestIdentity()) return false;
    if (!ReadCounted(GroupId::DeviceName) || !Request(95, 94) || !Request(97, 96) || !Request(139, 138))
        return false;
    for (GroupId id : kSetupReads)
        if (Available(id) && !ReadCounted(id)) return false;
    // The voice controls are reset before the recorder reports its state again.
    if (Available(GroupId::VoiceFileAttachment)) {
        emit voiceControlsResetRequested();
        Request(kRecorderQuery, 0);
    }
    return true;
}

// Device name first, then the phone-table changes, then the setup groups. The table's progress is
// copied back even on failure, so Outcome can report how many numbers went out.
bool DeviceSettings::UploadAllSetup() {
    if (!UploadCounted(GroupId::DeviceName)) return false;
    if (numberTable_.uploadChanges) {
        const bool ok = numberTable_.uploadChanges();
        if (numberTable_.progress) std::tie(progress_.numbersDone, progress_.numbersTotal) = numberTable_.progress();
        if (!ok) {
            // A refusal by the table's own check is treated as a declined question, not as a link
            // failure.
            if (numberTable_.refusedByCheck && numberTable_.refusedByCheck()) declined_ = true;
            return false;
        }
    }
    for (GroupId id : kSetupUploads) {
        if (!Available(id)) continue;
        // A refused notification delay skips its line without failing the rest.
        if (id == GroupId::PowerSupply && !PowerSupplyCheck()) continue;
        if (!UploadCounted(id)) return false;
    }
    return true;
}

bool DeviceSettings::ReadAllInOut() {
    if (!session_.RequestIdentity() || !Request(41, 40)) return false;
    for (GroupId id : kInOutSteps)
        if (Available(id) && !ReadCounted(id)) return false;
    return true;
}

// No availability check here because UploadCounted does it.
bool DeviceSettings::UploadAllInOut() {
    for (GroupId id : kInOutSteps)
        if (!UploadCounted(id)) return false;
    return true;
}

// Refuses while another operation runs. Locals are destroyed in reverse: operation_ is cleared
// first, then the scope ends the operation (Done if still open), then the busy guard lifts.
bool DeviceSettings::ReadSetupBtnClick() {
    if (session_.OperationInProgress()) return false;
    Session::BusyGuard busy(session_);
    Operation operation(QStringLiteral("read all"));
    Session::OperationScope scope(session_, operation);
    operation_ = &operation;
    const auto end = qScopeGuard([this] { operation_ = nullptr; });
    emit templateNoticesHideRequested();
    // Progress is reset before the totals are computed, so nothing from a previous run leaks into
    // the counts.
    progress_ = {};
    cancelled_ = false;
    progress_.groupsTotal = ReadGroupCount();
    if (numberTable_.readAll && numberTable_.planned) progress_.numbersTotal = numberTable_.planned(false);
    ReportProgress();
    operation.SetStep(QStringLiteral("Device Setup"));
    bool ok = ReadAllSetup();
    if (ok && numberTable_.readAll) {
        operation.SetStep(QStringLiteral("phone table"));
        ok = numberTable_.readAll();
        if (numberTable_.progress) std::tie(progress_.numbersDone, progress_.numbersTotal) = numberTable_.progress();
        // If the table stopped because of a cancel, this records it. Otherwise the cause comes
        // from the session.
        if (!ok) Stopping();
    }
    if (ok) operation.SetStep(QStringLiteral("In/Out"));
    // Short-circuits, so a failed earlier stage skips the in/out read.
    ok = ok && ReadAllInOut();
    if (ok) {
        // A complete read leaves nothing edited.
        edited_.clear();
        outcome_.clear();
        operation.Finish(Operation::Outcome::Done);
    } else {
        outcome_ = Outcome(false);
        operation.Finish(cancelled_ ? Operation::Outcome::Cancelled : Operation::Outcome::Failed, outcome_,
                         HowFar(false));
        // Stopped on purpose: said as it is, not as an error of the unit.
        if (cancelled_)
            session_.GetPrompts().Warning(outcome_);
        else
            session_.GetPrompts().Error(session_.Tx(347) + QStringLiteral("\n\n") + outcome_);
    }
    return ok;
}

bool DeviceSettings::UploadSetupBtnClick() {
    if (session_.OperationInProgress()) return false;
    Session::BusyGuard busy(session_);
    Operation operation(QStringLiteral("upload all"));
    Session::OperationScope scope(session_, operation);
    operation_ = &operation;
    const auto end = qScopeGuard([this] { operation_ = nullptr; });
    emit templateNoticesHideRequested();
    progress_ = {};
    progress_.groupsTotal = UploadGroupCount();
    if (numberTable_.uploadChanges && numberTable_.planned) progress_.numbersTotal = numberTable_.planned(true);
    ReportProgress();
    declined_ = false;
    cancelled_ = false;
    outcome_.clear();
    // The question is asked before anything is written. Declining ends the operation as Cancelled
    // with no message box.
    if (!PowerSupplyCheck()) {
        declined_ = true;
        operation.Finish(Operation::Outcome::Cancelled, QStringLiteral("declined"), HowFar(true));
        return false;
    }
    operation.SetStep(QStringLiteral("Device Setup"));
    bool ok = UploadAllSetup();
    // A declined question is not checked for cancel, so it is reported as a stop at a question.
    if (!ok && !declined_) Stopping();
    if (ok) operation.SetStep(QStringLiteral("In/Out"));
    ok = ok && UploadAllInOut();
    if (ok) {
        operation.Finish(Operation::Outcome::Done);
        session_.GetPrompts().Information(session_.Tx(307));
    } else if (declined_) {
        outcome_ = QStringLiteral("The upload was stopped at a question: %1 of %2 settings groups were written.")
                       .arg(progress_.groupsDone)
                       .arg(progress_.groupsTotal);
        operation.Finish(Operation::Outcome::Cancelled, outcome_, HowFar(true));
    } else {
        // Told whatever ended it, so that nobody takes a half-written unit for a done one.
        outcome_ = Outcome(true);
        operation.Finish(cancelled_ ? Operation::Outcome::Cancelled : Operation::Outcome::Failed, outcome_,
                         HowFar(true));
        if (cancelled_)
            session_.GetPrompts().Warning(outcome_);
        else
            session_.GetPrompts().Error(outcome_);
    }
    return ok;
}

bool DeviceSettings::ReadSettingsDump() {
    // Without the dump, the groups are read one by one, so the pages never show factory
    // defaults as if they were the unit's settings.
    if (!dumpReader_) return ReadAllSetup() && ReadAllInOut();
    emit voiceControlsResetRequested();
    const bool dumped = dumpReader_();
    // A dump without some groups would leave their defaults on the pages as if the unit held them.
    if (dumped) ReadUnreadGroups();
    return dumped;
}

// Empty when the group has no write form for the current versions.
QList<const SettingField*> DeviceSettings::FieldsOf(GroupId id) const {
    QList<const SettingField*> out;
    if (const WriteForm* form = Group(id).WriteFormFor(session_.Identity().GetVersions()))
        for (const WireValue& w : form->values)
            if (w.field) out.append(w.field);
    return out;
}

// A group without fields is never counted as read, so while available it stays in UnreadGroups.
bool DeviceSettings::ReadThisConnection(GroupId id) const {
    const QList<const SettingField*> fields = FieldsOf(id);
    if (fields.isEmpty()) return false;
    for (const SettingField* f : fields)
        if (!readFields_.contains(f)) return false;
    return true;
}

QList<GroupId> DeviceSettings::UnreadGroups() const {
    QList<GroupId> out;
    for (const SettingsGroup& g : groups_)
        if (Available(g.id) && !ReadThisConnection(g.id)) out.append(g.id);
    return out;
}

// Unread groups minus those known from a file or set by the user: these still show only defaults.
QList<GroupId> DeviceSettings::UnknownGroups() const {
    QList<GroupId> out = UnreadGroups();
    out.removeIf([this](GroupId id) { return known_.contains(id); });
    return out;
}

// Each read's own result is ignored. Success is decided at the end by asking UnreadGroups again,
// and the loop gives up early on a cancel or a dropped link.
bool DeviceSettings::ReadUnreadGroups() {
    const QList<GroupId> missing = UnreadGroups();
    for (GroupId id : missing) {
        if (session_.CancelRequested() || !session_.LinkActive()) return false;
        session_.Monitor().Log(QStringLiteral("Not in the settings dump, asked for on its own: command %1")
                                   .arg(Group(id).ReadCommand()),
                               QString(), true);
        ReadGroup(id);  // one that stays silent is named by UnreadGroups
    }
    return UnreadGroups().isEmpty();
}

}  // namespace corvex
