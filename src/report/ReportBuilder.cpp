/*
 * Builds a service report of a linked unit. Make reads identity, settings with phone numbers, live
 * status, clock and event log in that order; each read first tests Stopped and ends in Conclude,
 * which sets its section's state and note. It can then compare the readings with a saved
 * configuration file, and evaluates checks from what this visit read. It also attaches a recorded
 * visit when one is given. File checks and comparisons load the file into an unlinked ServiceTool
 * copy whose prompts show nothing, so the linked tool's settings stay as they were. slotsRead_
 * carries the number of slots read from the list read into the partial note, the summary and the
 * checks.
 */
#include "report/ReportBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

#include "checks/Checks.h"
#include "clock/DeviceClock.h"
#include "configfile/ConfigFile.h"
#include "events/EventLog.h"
#include "events/EventsMT.h"
#include "i18n/Texts.h"
#include "link/CommandChannel.h"
#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "protocol/DeviceIdentity.h"
#include "session/Operation.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "settings/SetupGroups.h"
#include "status/LiveStatus.h"
#include "tool/ServiceTool.h"
#include "tool/SettingsJson.h"

namespace corvex {
namespace {

// The unit of a comparison is never linked: nothing is asked and nothing is shown.
class QuietPrompts : public Prompts {
public:
    // Every question is answered no, so any step of a load on the copy that asks first does not go
    // ahead.
    bool Confirm(const QString&) override { return false; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
};

// Text ids given to ServiceReport::Tx for the yes, no and off values.
constexpr int kYes = 1729, kNo = 1730, kOff = 1723;
// The window's number patterns: seconds, minutes, hours.
constexpr int kSeconds = 200, kMinutes = 201, kHours = 202;

// Choice fields fall through to the code below the switch. A choice with no selected index, or
// whose selected item has no text id, shows its raw value as a number instead of a caption.
QString FieldText(const SettingField* f, const ServiceReport& r) {
    switch (f->GetKind()) {
        case SettingField::Kind::Number:
            return QString::number(f->Value());
        case SettingField::Kind::Text:
            return ServiceReport::Shown(f->TextValue());
        case SettingField::Kind::Check:
            return r.Tx(f->Checked() ? kYes : kNo);
        case SettingField::Kind::Choice:
            break;
    }
    const int index = f->SelectedIndex();
    if (index < 0 || f->Items()[index].textId == 0) return QString::number(f->Value());
    return r.Tx(f->Items()[index].textId);
}

// has is whether the unit reports this voltage, ok whether the value is plausible, and red whether
// it is flagged. A flagged 11.8 becomes "11.80 V (!)".
QString Volts(bool has, bool ok, bool red, double v, const ServiceReport& r) {
    if (!has) return r.Tx(1750);
    // A value no unit can report is unknown, never a number that is not true.
    if (!ok) return QStringLiteral("?");
    return QStringLiteral("%1 V%2").arg(v, 0, 'f', 2).arg(red ? QStringLiteral(" (!)") : QString());
}

// The sign is written here, so a drift of 0 gets "+" and a negative drift always leads with "-".
QString Drift(qint64 seconds, const ServiceReport& r) {
    return (seconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) + r.DurationText(seconds);
}

// The settings of a copy of the unit, for a comparison with a file: same versions, same
// language, never linked.
std::unique_ptr<ServiceTool> UnlinkedCopy(Prompts& prompts, double firmware, double hardware, int language) {
    // The lookups are retranslated after the language is set, as Make does for the linked tool, so
    // the copy's choice texts come out in that language.
    auto copy = std::make_unique<ServiceTool>(prompts);
    copy->GetSession().Identity().SetVersions(firmware, hardware, false);
    copy->GetSession().GetTexts().SetLanguageIndex(language);
    copy->Numbers().RetranslateLookups();
    return copy;
}

}  // namespace

// True once a cancel was asked, or the link is lost or not active. Each read tests it before
// sending, so a stopped report sends no further requests.
bool ReportBuilder::Stopped() const {
    const Session& s = tool_.GetSession();
    return s.CancelRequested() || s.LinkLost() || !s.LinkActive();
}

// A cancel takes precedence over a link problem, which takes precedence over answers that failed
// their check; any other failure gets the general text.
QString ReportBuilder::Why(const ServiceReport& r) const {
    const Session& session = tool_.GetSession();
    if (session.CancelRequested()) return r.Tx(1758);
    return r.Tx(session.LinkLost() || !session.LinkActive() ? 1757
                : session.AnswersFailedCheck()                ? 2150
                                                              : 1756);
}

// A success stamps the section Read with the current time and clears its note. A failure becomes
// Stopped when a cancel was asked, otherwise Failed, with Why's reason as note. Callers may still
// downgrade a Read section to Partial afterwards.
void ReportBuilder::Conclude(ServiceReport& r, ReportSection& s, bool ok) {
    if (ok) {
        s.state = ReportSection::State::Read;
        s.readAt = QDateTime::currentDateTime();
        s.note.clear();
        return;
    }
    s.state = tool_.GetSession().CancelRequested() ? ReportSection::State::Stopped : ReportSection::State::Failed;
    s.note = Why(r);
}

ServiceReport ReportBuilder::Make(const ReportOptions& o) {
    Session& session = tool_.GetSession();
    ServiceReport r;
    r.language = o.language;
    r.toolVersion = QStringLiteral(CORVEX_VERSION);
    r.madeAt = QDateTime::currentDateTime();
    r.technician = o.technician;
    r.company = o.company;
    r.notes = o.notes;
    // Every text of the tables (phone actions, event descriptions) in the report's language.
    if (session.GetTexts().LanguageIndex() != o.language) {
        session.GetTexts().SetLanguageIndex(o.language);
        tool_.Numbers().RetranslateLookups();
    }

    // The scope and the busy guard live until Make returns, so all five reads and everything after
    // them run as one operation with the session busy.
    Operation operation(QStringLiteral("service report"));
    Session::OperationScope scope(session, operation);
    Session::BusyGuard busy(session);
    operation.SetStatus(r.Tx(1765));
    // Each read takes the busy guard of its own and gives it back at its end; the report stays
    // busy from its first request to its last.
    const auto step = [&](const QString& name, int done) {
        // Set again before every read because a read may clear the flag at its end. Progress
        // counts the reads started so far out of 5.
        session.SetOperationInProgress(true);
        operation.SetStep(name);
        operation.SetProgress(done, 5);
    };

    // Identity goes first: its versions and gating decide how settings are read, which status
    // fields and which sections exist, and its serial is used by the comparison.
    step(QStringLiteral("unit"), 0);
    ReadUnit(r);
    step(QStringLiteral("settings"), 1);
    ReadSettings(r);
    step(QStringLiteral("status"), 2);
    ReadStatus(r);
    step(QStringLiteral("clock"), 3);
    ReadClock(r);
    step(QStringLiteral("events"), 4);
    ReadEvents(r, o);
    // Set once more after the last read, so that the comparison and the checks below also run with
    // the session busy.
    session.SetOperationInProgress(true);

    r.site = o.site;
    // Without a given site, the device name from the settings just read is used. When settings
    // were not read, site stays empty.
    if (r.site.isEmpty() && r.settings.Read()) r.site = tool_.Settings().Setup().DeviceNameEdit->TextValue();

    // The comparison needs the settings, numbers and serial read above. Check and FillVisit need
    // the status, clock and event sections already concluded.
    if (!o.compareFile.isEmpty()) CompareWithFile(r, o.compareFile);
    Check(r, o.limits);
    FillVisit(r, o);

    // How far it got, section by section: a report stopped in its phone table is not "done".
    QStringList read, partial, missing;
    // The six sections in report order. Numbers has no read of its own; it is concluded inside
    // ReadSettings.
    const struct {
        const char* key;
        const ReportSection* section;
    } all[] = {{"unit", &r.unit},         {"settings", &r.settings}, {"numbers", &r.numbers},
               {"status", &r.status},     {"clock", &r.clock},       {"events", &r.events}};
    for (const auto& s : all) {
        const QString key = QLatin1String(s.key);
        // Each section lands in one list: Read first, then Partial, then Incomplete. A section in
        // none of these states is left out of the summary. A partial number list names the slot it
        // reached, e.g. "numbers up to slot 37".
        if (s.section->Read())
            read.append(key);
        else if (s.section->state == ReportSection::State::Partial)
            partial.append(s.section == &r.numbers ? QStringLiteral("numbers up to slot %1").arg(slotsRead_) : key + QStringLiteral(" in part"));
        else if (s.section->Incomplete())
            missing.append(key);
    }
    QStringList howFar;
    if (!read.isEmpty()) howFar.append(QStringLiteral("read: ") + read.join(QStringLiteral(", ")));
    if (!partial.isEmpty()) howFar.append(partial.join(QStringLiteral(", ")));
    if (!missing.isEmpty()) howFar.append(QStringLiteral("not read: ") + missing.join(QStringLiteral(", ")));
    // A cancel is reported as cancelled even when sections failed. Progress reaches 5 of 5 only
    // when nothing failed and nothing was cancelled.
    const QStringList failed = r.FailedSections();
    if (session.CancelRequested()) {
        operation.Finish(Operation::Outcome::Cancelled, r.Tx(1758), howFar.join(QStringLiteral("; ")));
    } else if (!failed.isEmpty()) {
        operation.Finish(Operation::Outcome::Failed, r.Tx(1767, {failed.join(QStringLiteral(", "))}),
                         howFar.join(QStringLiteral("; ")));
    } else {
        operation.SetProgress(5, 5);
    }
    return r;
}

void ReportBuilder::ReadUnit(ServiceReport& r) {
    Session& session = tool_.GetSession();
    // Stopped is tested first, so a stopped session sends no request. A failed identity request
    // leaves the section with no rows and no identity values.
    const bool ok = !Stopped() && session.RequestIdentity();
    Conclude(r, r.unit, ok);
    if (!ok) return;
    DeviceIdentity& id = session.Identity();
    // The serial number, SIM and operator come with the connection; what did not come then is
    // asked again, so that "not read" means the unit does not give it.
    CommandChannel& ch = session.Channel();
    // Only the facts still unknown are asked for, and each request has its own Stopped test, so a
    // cancel between them skips the rest.
    if (!id.SerialNumberKnown() && !Stopped()) ch.SendRequest(ch.BuildRequest(95), 94);
    if (!id.SimIdKnown() && !Stopped()) ch.SendRequest(ch.BuildRequest(97), 96);
    if (!id.OperatorIdKnown() && !Stopped()) ch.SendRequest(ch.BuildRequest(105), 104);

    // An unknown fact shows a fixed text instead of an empty or stale value.
    const auto known = [&r](bool k, const QString& v) { return k ? ServiceReport::Shown(v) : r.Tx(1750); };
    // r.serial stays empty when the serial is unknown. The file comparison then skips its serial
    // match, and the suggested file name uses "unit".
    r.serial = id.SerialNumberKnown() ? id.SerialNumber() : QString();
    r.identity.identity = id.IdentityText().simplified();
    r.identity.firmware = id.FirmwareVersion();
    r.identity.hardware = id.HardwareVersion();
    if (id.SerialNumberKnown()) r.identity.serial = id.SerialNumber();
    if (id.SimIdKnown()) r.identity.sim = id.SimId();
    if (id.OperatorIdKnown()) r.identity.operatorId = id.OperatorId();
    r.unitRows = {{r.Tx(1707), ServiceReport::Shown(id.IdentityText())},
                  {r.Tx(1708), QString::number(id.FirmwareVersion(), 'f', 2)},
                  {r.Tx(1709), QString::number(id.HardwareVersion(), 'f', 2)},
                  {r.Tx(1710), known(id.SerialNumberKnown(), id.SerialNumber())},
                  {r.Tx(1711), known(id.SimIdKnown(), id.SimId())},
                  {r.Tx(1712), known(id.OperatorIdKnown(), id.OperatorId())}};
    // A fact still unknown after the second request makes the section Partial, and its note lists
    // their labels. The rows are filled either way.
    QStringList missing;
    if (!id.SerialNumberKnown()) missing.append(r.Tx(1710));
    if (!id.SimIdKnown()) missing.append(r.Tx(1711));
    if (!id.OperatorIdKnown()) missing.append(r.Tx(1712));
    if (!missing.isEmpty()) {
        r.unit.state = ReportSection::State::Partial;
        r.unit.note = r.Tx(1853, {missing.join(QStringLiteral(", "))});
    }
}

void ReportBuilder::ReadSettings(ServiceReport& r) {
    Session& session = tool_.GetSession();
    DeviceSettings& settings = tool_.Settings();
    PhoneNumbers& numbers = tool_.Numbers();
    // From firmware 4 the settings come in one stream and the number list in another; before
    // it, group by group with every slot.
    bool settingsOk = false, numbersOk = false, numbersTried = false;
    if (!Stopped()) {
        if (session.Identity().FwAtLeast(4)) {
            settingsOk = settings.ReadSettingsDump();
            if (!Stopped()) {
                numbersTried = true;
                // A lost link empties the table: the slots read so far are kept page by page.
                const QMetaObject::Connection keep =
                    QObject::connect(&numbers, &PhoneNumbers::progress, [this, &r](int done, int) {
                        slotsRead_ = done;
                        FillNumbers(r, done);
                    });
                // The connection is removed right after ReadList, so progress from any later read
                // cannot write into this report.
                numbersOk = numbers.ReadList();
                QObject::disconnect(keep);
            }
        } else {
            // The large read refuses to start while another operation runs: the report is that
            // operation, so it hands its busy state to the read.
            session.SetOperationInProgress(false);
            // Here settings and numbers come from the same read, so both succeed or fail together.
            settingsOk = numbersOk = settings.ReadSetupBtnClick();
        }
    }
    // Numbers are concluded apart from settings, so a list that fails after a good dump still
    // leaves settings Read.
    Conclude(r, r.settings, settingsOk);
    if (settingsOk) FillSettings(r);
    Conclude(r, r.numbers, numbersOk);
    if (numbersOk) {
        // On success the whole table counts: the model's row count becomes slotsRead_ and is
        // passed as the last slot.
        slotsRead_ = numbers.Model().Count();
        FillNumbers(r, slotsRead_);
    } else if (numbersTried && slotsRead_ > 0) {
        // What came before the failure is the unit's: kept, and the section says how far.
        r.numbers.state = ReportSection::State::Partial;
        // The note gets the slots read, the list's end and the reason, e.g. 40 slots before a lost
        // link.
        r.numbers.note = r.Tx(1854, {QString::number(slotsRead_), QString::number(PhoneNumbers::kListEnd), Why(r)});
    } else {
        // Clears whatever the progress callback may have filled, so a section that is neither Read
        // nor Partial carries no number values.
        r.numberTable = ReportTable();
        r.numberValues = QJsonArray();
    }
}

// Takes the tool as a parameter, so the same code renders the linked tool and a compare copy. That
// lets CompareWithFile match rows by block title and label. Which rows appear follows the groups
// settings.Available reports and, for several rows, a gating flag as well.
QList<ReportBlock> ReportBuilder::SettingsBlocks(ServiceTool& tool, const ServiceReport& r) {
    DeviceSettings& settings = tool.Settings();
    const SetupGroups& s = settings.Setup();
    const InOutGroups& io = settings.InOut();
    const Gating& g = tool.GetSession().Identity().CurrentGating();
    // row shows a field through FieldText; timed shows its number with a seconds, minutes or hours
    // pattern.
    const auto row = [&r](int labelId, const SettingField* f) { return ReportRow{r.Tx(labelId), FieldText(f, r)}; };
    const auto timed = [&r](int labelId, const SettingField* f, int patternId) {
        return ReportRow{r.Tx(labelId), r.WithUnit(f->Value(), patternId)};
    };
    QList<ReportBlock> blocks;

    // What an inspector looks for first: the periodic test call and the EN 81-28 group.
    if (settings.Available(GroupId::AutomaticReport)) {
        // The third member marks the block prominent; CompareWithFile lists changes in prominent
        // blocks first.
        ReportBlock test{r.Tx(1731), {}, true, {}};
        const qint64 hours = s.AutomaticReportSE->Value();
        // An interval of 0 hours shows the off text instead of a number. The label comes from the
        // gating, so it can differ between generations.
        test.rows.append({r.Tx(g.automaticReportLabelId), hours == 0 ? r.Tx(kOff) : r.WithUnit(hours, kHours)});
        if (g.reportType) test.rows.append({r.Tx(631), FieldText(s.ReportTypeGB, r)});
        blocks.append(test);
    }
    if (settings.Available(GroupId::EN8128)) {
        ReportBlock en{r.Tx(913), {}, true, {}};
        en.rows = {row(644, io.BypassAfterSE), row(650, io.SoundAlarmCBox), row(651, io.AlarmSignalTimeoutSE),
                   row(649, io.BypassInputCBox)};
        blocks.append(en);
    } else {
        // An inspector asks for it on every unit: one without it says so.
        blocks.append(ReportBlock{r.Tx(913), {}, true, r.Tx(1869)});
    }

    // Setup rows are appended in a fixed order. Each needs its group to be available, and several
    // also need a gating flag.
    ReportBlock setup{r.Tx(1), {}, false, {}};
    if (settings.Available(GroupId::DeviceName)) setup.rows.append(row(13, s.DeviceNameEdit));
    if (settings.Available(GroupId::CallDuration)) setup.rows.append(timed(30, s.DurationOfConversationSE, kMinutes));
    if (settings.Available(GroupId::CallAttempts)) setup.rows.append(row(31, s.AttemptsForCallSE));
    if (settings.Available(GroupId::DialingMode) && g.dialingMode) setup.rows.append(row(41, s.DialingModeCBox));
    if (settings.Available(GroupId::PowerSupply) && g.powerSupply)
        setup.rows.append(timed(42, s.PowerSupplyFilterSE, kSeconds));
    if (settings.Available(GroupId::AcknowledgeSms)) {
        // Generation 4 shows a check box captioned "SMS to unknown number" in place of the
        // selector; the selector carries the caption of its label.
        if (g.generation4)
            setup.rows.append(row(43, s.SmsReplyToUnknown));
        else if (g.acknowledgeSms)
            setup.rows.append(row(g.acknowledgeCaptionId, s.AcknowledgeSMSCBox));
    }
    if (settings.Available(GroupId::MobileNetwork) && g.mobileNetwork) {
        const QString net = r.Tx(915) + QStringLiteral(": ");
        // Each network row carries the group's caption as a prefix, e.g. "<caption>: APN", so that
        // labels stay unique within the setup block.
        setup.rows.append({net + QStringLiteral("IoT Cloud"), FieldText(s.GprsEnableCB, r)});
        setup.rows.append({net + QStringLiteral("APN"), ServiceReport::Shown(s.GprsApnEdit->TextValue())});
        setup.rows.append({net + r.Tx(1415), ServiceReport::Shown(s.GprsUserNameEdit->TextValue())});
        // A report is handed to customers: the password only says whether there is one.
        setup.rows.append({net + r.Tx(1416), ServiceReport::Shown(s.GprsPasswordEdit->TextValue().isEmpty() ? QString()
                                                                                                         : QStringLiteral("***"))});
        if (g.networkType) setup.rows.append({net + r.Tx(925), FieldText(s.GprsTypeNetworkCBox, r)});
    }
    if (settings.Available(GroupId::Sound)) {
        setup.rows.append(row(1417, s.MicrophoneGainTrB));
        setup.rows.append(row(1418, s.SpeakerVolumeTrB));
    }
    if (settings.Available(GroupId::VoiceFileAttachment) && g.voiceFile) setup.rows.append(row(61, s.SndFileAttachToCB));
    blocks.append(setup);

    ReportBlock inOut{r.Tx(2), {}, false, {}};
    const GroupId inputGroups[] = {GroupId::Input1, GroupId::Input2, GroupId::Input3, GroupId::Input4};
    const int inputLabels[] = {14, 15, 51, 52};
    // Inputs()[i] follows the group order, so Input3 reads Inputs()[2]. Inputs 3 and 4 always show
    // their name and restore rows; for inputs 1 and 2 these depend on gating flags.
    for (int i = 0; i < 4; ++i) {
        if (!settings.Available(inputGroups[i])) continue;
        const InOutGroups::Input& in = io.Inputs()[i];
        const QString name = r.Tx(inputLabels[i]) + QStringLiteral(": ");
        inOut.rows.append({name + r.Tx(35), r.WithUnit(in.filter->Value(), kSeconds)});
        if (i >= 2 || g.inputNames) inOut.rows.append({name + r.Tx(40), FieldText(in.name, r)});
        if (i >= 2 || g.restoreSms) inOut.rows.append({name + r.Tx(45), FieldText(in.restore, r)});
    }
    // Shown by gating alone, with no group availability check.
    if (g.inputDependency) {
        inOut.rows.append(row(633, io.In1FromIn2CBox));
        inOut.rows.append(row(634, io.In2FromIn1CBox));
    }
    const GroupId outputGroups[] = {GroupId::Output1, GroupId::Output2, GroupId::Output3};
    const int outputLabels[] = {18, 19, 20};
    for (int i = 0; i < 3; ++i) {
        if (!settings.Available(outputGroups[i])) continue;
        const InOutGroups::Output& out = io.Outputs()[i];
        const QString name = r.Tx(outputLabels[i]) + QStringLiteral(": ");
        inOut.rows.append({name + r.Tx(37), FieldText(out.mode, r)});
        inOut.rows.append({name + r.Tx(38), r.WithUnit(out.time->Value(), kSeconds)});
        inOut.rows.append({name + r.Tx(47), FieldText(out.name, r)});
        // Only outputs that have a restore field show it: a null restore pointer means the row is
        // left out.
        if (out.restore) inOut.rows.append({name + r.Tx(45), FieldText(out.restore, r)});
    }
    blocks.append(inOut);

    if (settings.Available(GroupId::OutputTriggers))
        blocks.append(ReportBlock{r.Tx(205), {row(206, io.Out1FromInCBox), row(207, io.Out2FromInCBox)}, false, {}});
    return blocks;
}

// The rows are for reading, the JSON for the report's data. Device and numbers are dropped from
// the JSON, and numbers reach the report as numberValues instead. The network password is removed,
// in line with the masked row.
void ReportBuilder::FillSettings(ServiceReport& r) {
    r.settingsBlocks = SettingsBlocks(tool_, r);
    QJsonObject values = SettingsJson::ToJson(tool_);
    values.remove(QStringLiteral("device"));
    values.remove(QStringLiteral("numbers"));
    // QJsonObject values are copies, so the edited network object is written back into setup, and
    // setup back into values.
    QJsonObject setupJson = values.value(QStringLiteral("setup")).toObject();
    if (setupJson.contains(QStringLiteral("network"))) {
        QJsonObject network = setupJson.value(QStringLiteral("network")).toObject();
        network.remove(QStringLiteral("password"));
        setupJson.insert(QStringLiteral("network"), network);
        values.insert(QStringLiteral("setup"), setupJson);
    }
    r.values = values;
}

// Lists the slots that hold a number, up to lastSlot, in a fixed column order. The input 3 and 4
// action columns and the output 3 SMS column appear only on hardware with those inputs.
ReportTable ReportBuilder::NumberTable(ServiceTool& tool, const ServiceReport& r, int lastSlot) {
    const NumbersMT& table = tool.Numbers().Model();
    const bool inputs34 = tool.GetSession().Identity().HasInputs34();
    QList<int> columns{NumbersMT::NAME, NumbersMT::NUMBER, NumbersMT::INCOMING_CALL, NumbersMT::ACTION_IN1,
                       NumbersMT::ACTION_IN2};
    if (inputs34) columns << NumbersMT::ACTION_IN3 << NumbersMT::ACTION_IN4;
    columns << NumbersMT::SMS_OUT1 << NumbersMT::SMS_OUT2;
    if (inputs34) columns << NumbersMT::SMS_OUT3;

    ReportTable t;
    for (int c : columns) {
        QString caption = table.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString band = table.headerData(c, Qt::Horizontal, NumbersMT::BandRole).toString();
        // The band is prefixed so that two columns with the same caption under different bands can
        // be told apart in the header.
        if (!band.isEmpty()) caption = band + QLatin1Char(' ') + caption;
        t.header.append(c == NumbersMT::NAME ? r.Tx(1753) : caption);
    }
    for (int row = 0; row < table.Count(); ++row) {
        const NumbersMT::Row& slot = table.At(row);
        // lastSlot is compared with the slot id, not the row index. Slots beyond it, and slots
        // whose number is blank, are left out.
        if (slot.id > lastSlot || slot.number.trimmed().isEmpty()) continue;
        // Only slots up to kBasicSlots carry action and SMS values; other slots get empty cells in
        // those columns.
        const bool basic = slot.id <= NumbersMT::kBasicSlots;
        QStringList cells;
        for (int c : columns) {
            const QModelIndex index = table.index(row, c);
            if (c == NumbersMT::NAME) {
                // The first cell is the slot id, not a name; CompareWithFile keys its rows on it.
                cells.append(QString::number(slot.id));
            } else if (NumbersMT::IsSmsColumn(c)) {
                // SMS cells show yes or no from the cell's check state.
                cells.append(basic ? r.Tx(table.data(index, Qt::CheckStateRole).toInt() == Qt::Checked ? kYes : kNo)
                                   : QString());
            } else if (NumbersMT::IsActionColumn(c) && !basic) {
                cells.append(QString());
            } else {
                cells.append(table.data(index, Qt::DisplayRole).toString());
            }
        }
        t.rows.append(cells);
    }
    return t;
}

// The JSON values are cut at the same slot as the table, by their "slot" key.
void ReportBuilder::FillNumbers(ServiceReport& r, int lastSlot) {
    r.numberTable = NumberTable(tool_, r, lastSlot);
    r.numberValues = QJsonArray();
    for (const QJsonValue& v : tool_.Numbers().ToJson())
        if (v.toObject().value(QStringLiteral("slot")).toInt() <= lastSlot) r.numberValues.append(v);
}

void ReportBuilder::ReadStatus(ServiceReport& r) {
    Session& session = tool_.GetSession();
    const Gating& g = session.Identity().CurrentGating();
    // Every generation answers the status request, also those that send status frames unasked.
    LiveStatus& live = tool_.Status();
    // Comparing the frame counters before and after the read proves that a reply arrived during
    // it. A true return with no new frame, applied or broken, still counts as a failure.
    const int before = live.State().framesApplied + live.State().framesBroken;
    const bool ok = !Stopped() && live.ReadStatusBtnClick() &&
                    live.State().framesApplied + live.State().framesBroken > before;
    Conclude(r, r.status, ok);
    if (!ok) return;
    const StatusState& s = live.State();
    // A reply without the input and output fields is no status at all.
    if (!s.lastFrameHadBits) {
        r.status.state = ReportSection::State::Failed;
        r.status.note = r.Tx(1850);
        return;
    }
    const bool inputs34 = session.Identity().HasInputs34();
    QStringList implausible;
    // A signal is stored only when it is reported and plausible. An implausible one is shown as
    // "?" and listed for the note.
    if (s.hasSignal && s.signalOk) r.statusValues.signal = s.signal;
    if (s.hasSignal && !s.signalOk) implausible.append(r.Tx(1714));
    r.statusRows.append({r.Tx(1714), !s.hasSignal  ? r.Tx(1750)
                                     : !s.signalOk ? QStringLiteral("?")
                                                   : QStringLiteral("%1 %").arg(s.signal)});
    // Each voltage appends its row, stores a plausible value for the checks and lists an
    // implausible one.
    const auto volts = [&](int label, bool has, bool okValue, bool red, double v, std::optional<double>& out) {
        r.statusRows.append({r.Tx(label), Volts(has, okValue, red, v, r)});
        if (has && okValue) out = v;
        if (has && !okValue) implausible.append(r.Tx(label));
    };
    volts(1715, s.hasSupply, s.supplyOk, s.supplyRed, s.supply, r.statusValues.supply);
    volts(1716, s.hasBattery, s.batteryOk, s.batteryRed, s.battery, r.statusValues.battery);
    if (g.onboardVoltage) volts(1717, s.hasOnboard, s.onboardOk, s.onboardRed, s.onboard, r.statusValues.onboard);
    // Builds text such as "1: x, 2: y" for inputs or outputs, calling the state getters with 1 to
    // count, and records each state in that order.
    const auto bits = [&](int count, bool inputs) {
        QStringList parts;
        for (int i = 1; i <= count; ++i) {
            const bool on = inputs ? s.InputActive(i) : s.OutputOn(i);
            (inputs ? r.statusValues.inputs : r.statusValues.outputs).append(on);
            parts.append(QStringLiteral("%1: %2").arg(i).arg(r.Tx(inputs ? (on ? 1720 : 1721) : (on ? 1722 : 1723))));
        }
        return parts.join(QStringLiteral(", "));
    };
    // Four inputs and three outputs on hardware with inputs 3 and 4, otherwise two of each.
    r.statusRows.append({r.Tx(1718), bits(inputs34 ? 4 : 2, true)});
    r.statusRows.append({r.Tx(1719), bits(inputs34 ? 3 : 2, false)});
    // Rows are already filled; implausible values only downgrade the section to Partial, with a
    // note naming them.
    if (!implausible.isEmpty()) {
        r.status.state = ReportSection::State::Partial;
        r.status.note = r.Tx(1851, {implausible.join(QStringLiteral(", "))});
    }
}

void ReportBuilder::ReadClock(ServiceReport& r) {
    Session& session = tool_.GetSession();
    // A unit whose gating has no clock gets NotOnUnit, and no request is sent.
    if (!session.Identity().CurrentGating().deviceClock) {
        r.clock.state = ReportSection::State::NotOnUnit;
        r.clock.note = r.Tx(1752);
        return;
    }
    DeviceClock& clock = tool_.Clock();
    const bool ok = !Stopped() && clock.Query(DeviceClock::kReport);
    Conclude(r, r.clock, ok);
    if (!ok) return;
    const QDateTime pc = clock.PcNow();
    // A reply can still leave the unit's time unknown. The section is then Partial with only the
    // PC time, and no drift is stored, so the checks get none.
    const bool known = !clock.Unknown() && clock.Value().isValid();
    r.clockValues.pcTime = pc;
    if (known) {
        r.clockValues.unitTime = clock.Value();
        r.clockValues.driftSeconds = clock.Drift();
    } else {
        r.clock.state = ReportSection::State::Partial;
        r.clock.note = r.Tx(1852);
    }
    r.clockRows.append({r.Tx(1725), known ? r.TimeText(clock.Value()) : QStringLiteral("?")});
    r.clockRows.append({r.Tx(1726), r.TimeText(pc)});
    // Drift is shown only when the time is known and a drift exists, e.g. -75 seconds becomes "-"
    // followed by the duration text.
    r.clockRows.append({r.Tx(1727), known && clock.Drift() ? Drift(*clock.Drift(), r) : QStringLiteral("?")});
    const QDateTime set = clock.LastSetAt();
    r.clockValues.setAt = set;
    // A valid LastSetAt shows yes with that time; otherwise no.
    r.clockRows.append({r.Tx(1728), set.isValid() ? r.Tx(kYes) + QStringLiteral(" (%1)").arg(r.TimeText(set)) : r.Tx(kNo)});
}

void ReportBuilder::ReadEvents(ServiceReport& r, const ReportOptions& o) {
    Session& session = tool_.GetSession();
    // A unit whose gating has no mobile network gets NotOnUnit, and nothing is downloaded.
    if (!session.Identity().CurrentGating().mobileNetwork) {
        r.events.state = ReportSection::State::NotOnUnit;
        r.events.note = r.Tx(1751);
        return;
    }
    // A stopped session concludes the section as stopped or failed without downloading.
    if (Stopped()) return Conclude(r, r.events, false);
    EventLog& log = tool_.Events();
    const EventLog::Outcome outcome = log.Download();
    Conclude(r, r.events, outcome.ok());
    if (!outcome.ok()) return;

    const EventsMT& model = log.Model();
    const EventNames names = model.Names();
    r.eventsInLog = model.Count();
    // The unit keeps its log oldest first: the newest are the last ones it sent, whatever time
    // stamps its clock gave them (a clock reset to 2000 or a stamp in 2100 changes nothing).
    // A time the clock cannot hold has no place in a "since": such events are kept and counted.
    const auto believable = [&model](int row) {
        const qint64 t = model.At(row).seconds;
        return EventsMT::TimeKnown(t) && !EventsMT::OutsidePlausible(t);
    };
    // The unit's times are its wall clock; a "since" is compared with them as such.
    const QDateTime from = o.since ? QDateTime(o.since->date(), o.since->time(), Qt::UTC) : QDateTime();
    QList<int> rows;
    // Walks from newest to oldest, so rows lists newest first. Without a since it takes up to
    // lastEvents rows; a negative count takes none. With a since it keeps each event at or after
    // it and every event without a believable stamp, whatever its position.
    for (int i = model.Count() - 1; i >= 0; --i) {
        if (!o.since) {
            if (rows.size() >= std::max(0, o.lastEvents)) break;
            rows.append(i);
        } else if (!believable(i) || EventsMT::ToDateTime(model.At(i).seconds) >= from) {
            rows.append(i);
        }
    }
    r.eventSelection = (o.since ? r.Tx(1736, {r.TimeText(*o.since, false)}) : r.Tx(1735, {QString::number(o.lastEvents)})) +
                       QStringLiteral(" (") + r.Tx(1861, {QString::number(model.Count())}) + QLatin1Char(')');

    QList<int> columns{EventsMT::EvTS, EventsMT::EvText, EventsMT::EvCode};
    if (model.PhoneColumnShown()) columns.append(EventsMT::PhNum);
    for (int c : columns) r.eventHeader.append(model.Caption(c));
    // Counted per code modulo 256 in a QMap, so codes that share their low byte count together and
    // the count table comes out sorted by that byte.
    QMap<int, int> perCode;
    r.eventList.reserve(rows.size());
    for (int row : rows) {
        const EventsMT::Event& e = model.At(row);
        // The row number is the 1-based position in the whole log, not in the selection. The phone
        // is kept only while the model shows its column.
        ReportEvent event{row + 1, e.seconds, EventsMT::TimeKnown(e.seconds), e.code,
                          model.CellText(row, EventsMT::EvText, names).trimmed(), model.PhoneColumnShown() ? e.phone : QString()};
        if (!believable(row)) ++r.undatedEvents;
        r.eventList.append(event);
        ++perCode[e.code % 256];
    }
    // Events without a believable stamp are still listed; the selection text only adds how many
    // there are.
    if (r.undatedEvents > 0) r.eventSelection += QStringLiteral("; ") + r.Tx(1860, {QString::number(r.undatedEvents)});
    r.eventCounts.header = {model.Caption(EventsMT::EvText), r.Tx(1754)};
    for (auto it = perCode.cbegin(); it != perCode.cend(); ++it)
        r.eventCounts.rows.append(
            {EventsMT::Describe(it.key(), names, session.GetTexts()).trimmed(), QString::number(it.value())});
}

void ReportBuilder::Check(ServiceReport& r, const CheckThresholds& limits) {
    // Only what this visit read counts: a lost link empties the tool's tables, and its status
    // and clock hold what the unit said at any earlier time.
    CheckInputs in = Checks::InputsFrom(tool_, Checks::Read{r.settings.Read(), false, r.events.Read()});
    // The primary number is slot 1's number from the report's values, and is set only when at
    // least one slot was read. If slot 1 appears more than once, the last entry wins.
    if (r.numbers.HasValues() && slotsRead_ >= 1) {
        QString first;
        for (const QJsonValue& v : r.numberValues)
            if (v.toObject().value(QStringLiteral("slot")).toInt() == 1) first = v.toObject().value(QStringLiteral("number")).toString();
        in.primaryNumber = first.trimmed();
    }
    // A section without values gives nullopt, which the checks receive as no reading.
    const bool status = r.status.HasValues();
    in.signal = status ? r.statusValues.signal : std::nullopt;
    in.supply = status ? r.statusValues.supply : std::nullopt;
    in.battery = status ? r.statusValues.battery : std::nullopt;
    in.clockDrift = r.clock.HasValues() ? r.clockValues.driftSeconds : std::nullopt;
    r.checks = Checks::Evaluate(in, limits, r.language);
}

void ReportBuilder::FillVisit(ServiceReport& r, const ReportOptions& o) {
    const VisitRecord* record = o.visit;
    // Without a record or without samples nothing is filled, and the visit keeps its defaults.
    if (!record || record->Samples().empty()) return;
    auto& v = r.visit;
    v.recorded = true;
    v.source = o.visitSource;
    const qint64 first = record->FirstMs();
    v.from = QDateTime::fromMSecsSinceEpoch(first);
    v.to = QDateTime::fromMSecsSinceEpoch(record->LastMs());
    v.samples = int(record->Samples().size());
    // Only quantities with at least one sample get a curve, each with the envelope the record
    // gives for kVisitColumns.
    for (int q = 0; q < kQuantityCount; ++q) {
        const VisitRecord::Stats& stats = record->StatsOf(Quantity(q));
        if (stats.count > 0) v.curves.append({Quantity(q), stats, record->Envelope(Quantity(q), kVisitColumns)});
    }
    for (const VisitRecord::Marker& m : record->Markers())
        v.markers.append({m.number, QDateTime::fromMSecsSinceEpoch(m.ms), record->SignalMeanAfter(m.number)});
    // Ticks become seconds after the first sample, e.g. a tick 2500 ms after it gives 2.5.
    for (const VisitRecord::Tick& t : record->Ticks()) v.ticks.append(double(t.ms - first) / 1000.0);

    // The test call the unit logged since the recording started, on the unit's clock: the PC's
    // wall-clock time moved by the drift read this visit, a minute early for the clock's steps.
    v.eventsRead = r.events.HasValues();
    if (!v.eventsRead) return;
    const QDateTime local = v.from.toLocalTime();
    const qint64 drift = r.clock.HasValues() ? r.clockValues.driftSeconds.value_or(0) : 0;
    // The recording's local start is given the UTC label to match the unit's wall-clock stamps,
    // then moved by the drift and 60 seconds earlier. For example, 10:00:00 with a drift of +30
    // gives 09:59:30. Without a clock reading the drift is 0.
    const qint64 start = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch() + drift - 60;
    std::optional<qint64> newest;
    for (const ReportEvent& e : r.eventList)
        if (e.dated && Checks::IsTestCall(e.code) && e.seconds >= start && (!newest || e.seconds > *newest)) newest = e.seconds;
    if (newest) v.testCall = EventsMT::ToDateTime(*newest);
}

ConfigFileHeader ReportBuilder::ReadHeader(const QString& path) {
    ConfigFileHeader h;
    QFile file(path);
    // A file that cannot be opened, or whose first line does not match the pattern, gives a header
    // with found left at its default.
    if (!file.open(QIODevice::ReadOnly)) return h;
    // Only the first line is read, up to 1024 bytes, as Latin-1. A matching line such as "...
    // firmware 4.21; hardware 4.3; ..." gives the versions 4.21 and 4.3.
    const QString line = QString::fromLatin1(file.readLine(1024)).trimmed();
    static const QRegularExpression header(QStringLiteral(
        "^// Corvex unit: .*; firmware ([0-9.]+); hardware ([0-9.]+); serial ([^;]*); saved ([0-9: -]+)$"));
    const QRegularExpressionMatch m = header.match(line);
    if (!m.hasMatch()) return h;
    h.found = true;
    h.firmware = m.captured(1).toDouble();
    h.hardware = m.captured(2).toDouble();
    h.serial = m.captured(3).trimmed();
    h.savedAt = m.captured(4).trimmed();
    return h;
}

// Loads the file into a copy in English that is dropped afterwards, only to learn whether it would
// be accepted. error gets the refusal when there is one, otherwise the joined errors.
bool ReportBuilder::CheckCompareFile(const QString& path, QString* error) {
    const ConfigFileHeader h = ReadHeader(path);
    QuietPrompts quiet;
    // Checked against the unit the file names; a file without its header against a current one.
    auto copy = UnlinkedCopy(quiet, h.found ? h.firmware : 4.21, h.found ? h.hardware : 4.3, Texts::English);
    // The table is initialised before loading; CompareWithFile passes whether the linked table
    // goes beyond the basic slots instead.
    copy->Numbers().InitTable(true);
    ConfigFile::LoadOptions options;
    options.withName = true;
    options.fileName = QFileInfo(path).fileName();
    const ConfigFile::LoadReport report = copy->Config().LoadFile(path, options);
    if (report.Ok()) return true;
    if (error) *error = report.refusal.isEmpty() ? report.errors.join(QStringLiteral("; ")) : report.refusal;
    return false;
}

void ReportBuilder::CompareWithFile(ServiceReport& r, const QString& file) {
    // File name, serial and saved time are stored before any test, so even a refused comparison
    // names its file.
    r.compareFile = file;
    const ConfigFileHeader header = ReadHeader(file);
    r.compareSerial = header.serial;
    r.compareSavedAt = header.savedAt;
    // Without the unit's settings there is nothing to compare with: only the error is set.
    if (!r.settings.Read()) {
        r.compareError = r.Tx(1859);
        return;
    }
    // A file of another unit says nothing about this one.
    if (!header.serial.isEmpty() && !r.serial.isEmpty() && header.serial != r.serial) {
        r.compareOtherUnit = true;
        r.compareError = r.Tx(1857, {header.serial, r.serial});
        return;
    }
    // The file is applied to a copy of the unit that is never linked, so that the window keeps
    // what the unit holds and the next upload is not changed by the report.
    QuietPrompts quiet;
    const DeviceIdentity& id = tool_.GetSession().Identity();
    // The copy gets the linked unit's versions, a number table set up as the tool's, and all its
    // current settings through JSON. After that, loading the file changes only what the file
    // holds.
    auto copy = UnlinkedCopy(quiet, id.FirmwareVersion(), id.HardwareVersion(), r.language);
    copy->Numbers().InitTable(tool_.Numbers().Model().Count() > NumbersMT::kBasicSlots);
    QString error;
    QStringList ignored;
    if (!SettingsJson::FromJson(*copy, SettingsJson::ToJson(tool_), &error, &ignored)) {
        r.compareError = r.Tx(1766, {error});
        return;
    }
    ConfigFile::LoadOptions options;
    options.withName = true;
    options.fileName = QFileInfo(file).fileName();
    const ConfigFile::LoadReport report = copy->Config().LoadFile(file, options);
    if (!report.Ok()) {
        r.compareError = r.Tx(1766, {report.refusal.isEmpty() ? report.errors.join(QStringLiteral("; ")) : report.refusal});
        return;
    }
    r.compared = true;
    r.changes.clear();

    // The settings row by row, in the words of the window; the prominent groups are marked.
    const QList<ReportBlock> before = SettingsBlocks(*copy, r);
    QHash<QString, QString> was;
    for (const ReportBlock& b : before)
        for (const ReportRow& row : b.rows) was.insert(b.title + QLatin1Char('\n') + row.label, row.value);
    QList<ReportChange> marked, others;
    for (const ReportBlock& b : r.settingsBlocks)
        for (const ReportRow& row : b.rows) {
            const QString old = was.value(b.title + QLatin1Char('\n') + row.label, QStringLiteral("\u2014"));
            // The password row says only whether there is one: a new one is a change as well.
            const bool password = row.label.endsWith(r.Tx(1416));
            const bool passwordChanged = password && copy->Settings().Setup().GprsPasswordEdit->TextValue() !=
                                                         tool_.Settings().Setup().GprsPasswordEdit->TextValue();
            if (old == row.value && !passwordChanged) continue;
            (b.prominent ? marked : others).append({b.title, row.label, old, row.value, b.prominent});
        }

    // Without the unit's numbers only a note is set, and no slot is compared.
    if (!r.numbers.Read()) {
        r.compareNote = r.Tx(1856);
    } else {
        // Each slot as "number / incoming-call action", the other columns of slots 1-5 on their own.
        r.numbersCompared = true;
        const int last = NumbersMT::kMaxSlots;
        const ReportTable now = r.numberTable;
        // The file's table is taken up to kMaxSlots, so that every slot the file holds is
        // compared.
        const ReportTable then = NumberTable(*copy, r, last);
        QMap<int, QStringList> nowRows, thenRows;
        for (const QStringList& row : now.rows) nowRows.insert(row.value(0).toInt(), row);
        for (const QStringList& row : then.rows) thenRows.insert(row.value(0).toInt(), row);
        // The slot ids of both sides, each once, sorted. A slot on one side only compares with an
        // em dash.
        QList<int> slotIds = nowRows.keys();
        for (int slot : thenRows.keys())
            if (!nowRows.contains(slot)) slotIds.append(slot);
        std::sort(slotIds.begin(), slotIds.end());
        const QString group = r.Tx(1733);
        for (int slot : slotIds) {
            const QStringList a = thenRows.value(slot), b = nowRows.value(slot);
            const auto numberAndAction = [](const QStringList& cells) {
                // Cells 1 and 2 are the number and incoming-call columns, following NumberTable's
                // column order.
                return cells.isEmpty() ? QStringLiteral("\u2014") : cells.value(1) + QStringLiteral(" / ") + cells.value(2);
            };
            const QString label = r.Tx(1753) + QLatin1Char(' ') + QString::number(slot);
            // Changes in slots up to kBasicSlots count as prominent and go into marked.
            const bool first = slot <= NumbersMT::kBasicSlots;
            QList<ReportChange>& into = first ? marked : others;
            if (numberAndAction(a) != numberAndAction(b)) into.append({group, label, numberAndAction(a), numberAndAction(b), first});
            // A slot present on one side only gets no per-column comparison; the number and action
            // change already covers it.
            if (a.isEmpty() || b.isEmpty()) continue;
            // Columns from index 3 onwards are the input actions and SMS outputs. They are
            // compared after Shown and labelled with the unit's header.
            for (int c = 3; c < now.header.size(); ++c)
                if (ServiceReport::Shown(a.value(c)) != ServiceReport::Shown(b.value(c)))
                    into.append({group, label + QStringLiteral(": ") + now.header.value(c), ServiceReport::Shown(a.value(c)),
                                 ServiceReport::Shown(b.value(c)), first});
        }
    }
    // Prominent changes first, then the others, each group in the order it was found.
    r.changes = marked + others;
}

QString ReportBuilder::SuggestedFileName(const ServiceReport& report) {
    return SuggestedFileName(report.serial, report.madeAt);
}

QString ReportBuilder::SuggestedFileName(const QString& serialNumber, const QDateTime& at) {
    QString serial = serialNumber.isEmpty() ? QStringLiteral("unit") : serialNumber;
    // Any character other than a letter, digit, underscore, dot or hyphen becomes "_". For
    // example, serial "AB 12/3" gives "AB_12_3_" followed by the time as yyyyMMdd-HHmm and ".pdf".
    serial.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return serial + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".pdf");
}

QString ReportBuilder::FreePath(const QString& path) {
    const QFileInfo wanted(path);
    const QDir dir = wanted.absoluteDir();
    QString free = path;
    // Returns path itself when no file exists there. Otherwise it tries _2, _3 and so on in the
    // same folder, e.g. report.pdf becomes report_2.pdf. completeBaseName keeps inner dots, so
    // a.b.pdf becomes a.b_2.pdf.
    for (int n = 2; QFileInfo::exists(free); ++n)
        free = dir.filePath(wanted.completeBaseName() + QStringLiteral("_%1.").arg(n) + wanted.suffix());
    return free;
}

}  // namespace corvex
