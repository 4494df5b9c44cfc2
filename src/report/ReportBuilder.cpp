#include "report/ReportBuilder.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

#include "clock/DeviceClock.h"
#include "events/EventLog.h"
#include "i18n/Texts.h"
#include "numbers/IncomingCallMT.h"
#include "numbers/ActionInsMT.h"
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
#include "tool/ConfigDiff.h"
#include "tool/ServiceTool.h"
#include "tool/SettingsJson.h"

namespace corvex {
namespace {

// The unit of a comparison is never linked: nothing is asked and nothing is shown.
class QuietPrompts : public Prompts {
public:
    bool Confirm(const QString&) override { return false; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
};

constexpr int kYes = 1729, kNo = 1730;

QString FieldText(const SettingField* f, const ServiceReport& r) {
    switch (f->GetKind()) {
        case SettingField::Kind::Number:
            return QString::number(f->Value());
        case SettingField::Kind::Text:
            return f->TextValue();
        case SettingField::Kind::Check:
            return r.Tx(f->Checked() ? kYes : kNo);
        case SettingField::Kind::Choice:
            break;
    }
    const int index = f->SelectedIndex();
    if (index < 0 || f->Items()[index].textId == 0) return QString::number(f->Value());
    return r.Tx(f->Items()[index].textId);
}

QString Volts(bool has, bool ok, bool red, double v, const ServiceReport& r) {
    if (!has) return r.Tx(1750);
    // A value no unit can report is unknown, never a number that is not true.
    if (!ok) return QStringLiteral("?");
    return QStringLiteral("%1 V%2").arg(v, 0, 'f', 2).arg(red ? QStringLiteral(" (!)") : QString());
}

QString Drift(qint64 seconds) {
    const QString sign = seconds < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const qint64 a = qAbs(seconds);
    if (a < 60) return sign + QStringLiteral("%1 s").arg(a);
    if (a < 3600) return sign + QStringLiteral("%1 min %2 s").arg(a / 60).arg(a % 60);
    return sign + QStringLiteral("%1 h %2 min").arg(a / 3600).arg(a % 3600 / 60);
}

}  // namespace

bool ReportBuilder::Stopped() const {
    const Session& s = tool_.GetSession();
    return s.CancelRequested() || s.LinkLost() || !s.LinkActive();
}

void ReportBuilder::Conclude(ServiceReport& r, ReportSection& s, bool ok) {
    Session& session = tool_.GetSession();
    if (ok) {
        s.state = ReportSection::State::Read;
        s.readAt = QDateTime::currentDateTime();
        s.note.clear();
        return;
    }
    if (session.CancelRequested()) {
        s.state = ReportSection::State::Stopped;
        s.note = r.Tx(1758);
    } else {
        s.state = ReportSection::State::Failed;
        s.note = r.Tx(session.LinkLost() || !session.LinkActive() ? 1757
                      : session.AnswersFailedCheck()                ? 2150
                                                                    : 1756);
    }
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

    Operation operation(QStringLiteral("service report"));
    Session::OperationScope scope(session, operation);
    Session::BusyGuard busy(session);
    operation.SetStatus(r.Tx(1765));
    // Each read takes the busy guard of its own and gives it back at its end; the report stays
    // busy from its first request to its last.
    const auto step = [&](const QString& name, int done) {
        session.SetOperationInProgress(true);
        operation.SetStep(name);
        operation.SetProgress(done, 5);
    };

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
    operation.SetProgress(5, 5);
    session.SetOperationInProgress(true);

    r.site = o.site;
    if (r.site.isEmpty() && r.settings.Read()) r.site = tool_.Settings().Setup().DeviceNameEdit->TextValue();

    if (!o.compareFile.isEmpty()) {
        r.compareFile = o.compareFile;
        if (!r.settings.Read()) {
            r.compareError = r.Tx(1749, {r.Tx(1732)});
        } else {
            QString error;
            r.compared = Compare(tool_, o.compareFile, &r.changes, &error);
            if (!r.compared) r.compareError = r.Tx(1766, {error});
        }
    }

    const QStringList failed = r.FailedSections();
    if (session.CancelRequested())
        operation.Finish(Operation::Outcome::Cancelled, r.Tx(1758));
    else if (!failed.isEmpty())
        operation.Finish(Operation::Outcome::Failed, r.Tx(1767, {failed.join(QStringLiteral(", "))}));
    return r;
}

void ReportBuilder::ReadUnit(ServiceReport& r) {
    Session& session = tool_.GetSession();
    const bool ok = !Stopped() && session.RequestIdentity();
    Conclude(r, r.unit, ok);
    if (!ok) return;
    const DeviceIdentity& id = session.Identity();
    const auto known = [&r](bool k, const QString& v) { return k ? v : r.Tx(1750); };
    r.serial = id.SerialNumberKnown() ? id.SerialNumber() : QString();
    r.unitRows = {{r.Tx(1707), id.IdentityText()},
                  {r.Tx(1708), QString::number(id.FirmwareVersion(), 'f', 2)},
                  {r.Tx(1709), QString::number(id.HardwareVersion(), 'f', 2)},
                  {r.Tx(1710), known(id.SerialNumberKnown(), id.SerialNumber())},
                  {r.Tx(1711), known(id.SimIdKnown(), id.SimId())},
                  {r.Tx(1712), known(id.OperatorIdKnown(), id.OperatorId())}};
}

void ReportBuilder::ReadSettings(ServiceReport& r) {
    Session& session = tool_.GetSession();
    DeviceSettings& settings = tool_.Settings();
    PhoneNumbers& numbers = tool_.Numbers();
    // From firmware 4 the settings come in one stream and the number list in another; before
    // it, group by group with every slot.
    bool settingsOk = false, numbersOk = false;
    if (!Stopped()) {
        if (session.Identity().FwAtLeast(4)) {
            settingsOk = settings.ReadSettingsDump();
            numbersOk = settingsOk && !Stopped() && numbers.ReadList();
        } else {
            // The large read refuses to start while another operation runs: the report is that
            // operation, so it hands its busy state to the read.
            session.SetOperationInProgress(false);
            settingsOk = numbersOk = settings.ReadSetupBtnClick();
        }
    }
    Conclude(r, r.settings, settingsOk);
    if (settingsOk) FillSettings(r);
    Conclude(r, r.numbers, numbersOk);
    if (numbersOk) FillNumbers(r);
}

void ReportBuilder::FillSettings(ServiceReport& r) {
    DeviceSettings& settings = tool_.Settings();
    const SetupGroups& s = settings.Setup();
    const InOutGroups& io = settings.InOut();
    const Gating& g = tool_.GetSession().Identity().CurrentGating();
    const auto row = [&r](int labelId, const SettingField* f) { return ReportRow{r.Tx(labelId), FieldText(f, r)}; };

    // What an inspector looks for first: the periodic test call and the EN 81-28 group.
    if (settings.Available(GroupId::AutomaticReport)) {
        ReportBlock test{r.Tx(1731), {}, true};
        const QString hours = s.AutomaticReportSE->Value() == 0 ? r.Tx(1723)
                                                                : QStringLiteral("%1 h").arg(s.AutomaticReportSE->Value());
        test.rows.append({r.Tx(g.automaticReportLabelId), hours});
        if (g.reportType) test.rows.append({r.Tx(631), FieldText(s.ReportTypeGB, r)});
        r.settingsBlocks.append(test);
    }
    if (settings.Available(GroupId::EN8128)) {
        ReportBlock en{r.Tx(913), {}, true};
        en.rows = {row(644, io.BypassAfterSE), row(650, io.SoundAlarmCBox), row(651, io.AlarmSignalTimeoutSE),
                   row(649, io.BypassInputCBox)};
        r.settingsBlocks.append(en);
    }

    ReportBlock setup{r.Tx(1), {}, false};
    if (settings.Available(GroupId::DeviceName)) setup.rows.append(row(13, s.DeviceNameEdit));
    if (settings.Available(GroupId::CallDuration)) setup.rows.append(row(30, s.DurationOfConversationSE));
    if (settings.Available(GroupId::CallAttempts)) setup.rows.append(row(31, s.AttemptsForCallSE));
    if (settings.Available(GroupId::DialingMode) && g.dialingMode) setup.rows.append(row(41, s.DialingModeCBox));
    if (settings.Available(GroupId::PowerSupply) && g.powerSupply) setup.rows.append(row(42, s.PowerSupplyFilterSE));
    if (settings.Available(GroupId::AcknowledgeSms)) {
        if (g.generation4)
            setup.rows.append(row(g.acknowledgeCaptionId, s.SmsReplyToUnknown));
        else if (g.acknowledgeSms)
            setup.rows.append(row(43, s.AcknowledgeSMSCBox));
    }
    if (settings.Available(GroupId::MobileNetwork) && g.mobileNetwork) {
        const QString net = r.Tx(915) + QStringLiteral(": ");
        setup.rows.append({net + QStringLiteral("IoT Cloud"), FieldText(s.GprsEnableCB, r)});
        setup.rows.append({net + QStringLiteral("APN"), s.GprsApnEdit->TextValue()});
        setup.rows.append({net + r.Tx(1415), s.GprsUserNameEdit->TextValue()});
        // A report is handed to customers: the password only says whether there is one.
        setup.rows.append({net + r.Tx(1416), s.GprsPasswordEdit->TextValue().isEmpty() ? QString() : QStringLiteral("***")});
        if (g.networkType) setup.rows.append({net + r.Tx(925), FieldText(s.GprsTypeNetworkCBox, r)});
    }
    if (settings.Available(GroupId::Sound)) {
        setup.rows.append(row(1417, s.MicrophoneGainTrB));
        setup.rows.append(row(1418, s.SpeakerVolumeTrB));
    }
    if (settings.Available(GroupId::VoiceFileAttachment) && g.voiceFile) setup.rows.append(row(61, s.SndFileAttachToCB));
    r.settingsBlocks.append(setup);

    ReportBlock inOut{r.Tx(2), {}, false};
    const GroupId inputGroups[] = {GroupId::Input1, GroupId::Input2, GroupId::Input3, GroupId::Input4};
    const int inputLabels[] = {14, 15, 51, 52};
    for (int i = 0; i < 4; ++i) {
        if (!settings.Available(inputGroups[i])) continue;
        const InOutGroups::Input& in = io.Inputs()[i];
        const QString name = r.Tx(inputLabels[i]) + QStringLiteral(": ");
        inOut.rows.append({name + r.Tx(35), QStringLiteral("%1 s").arg(in.filter->Value())});
        if (i >= 2 || g.inputNames) inOut.rows.append({name + r.Tx(40), in.name->TextValue()});
        if (i >= 2 || g.restoreSms) inOut.rows.append({name + r.Tx(45), FieldText(in.restore, r)});
    }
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
        inOut.rows.append({name + r.Tx(38), QStringLiteral("%1 s").arg(out.time->Value())});
        inOut.rows.append({name + r.Tx(47), out.name->TextValue()});
        if (out.restore) inOut.rows.append({name + r.Tx(45), FieldText(out.restore, r)});
    }
    r.settingsBlocks.append(inOut);

    if (settings.Available(GroupId::OutputTriggers)) {
        ReportBlock triggers{r.Tx(205), {row(206, io.Out1FromInCBox), row(207, io.Out2FromInCBox)}, false};
        r.settingsBlocks.append(triggers);
    }

    QJsonObject values = SettingsJson::ToJson(tool_);
    values.remove(QStringLiteral("device"));
    values.remove(QStringLiteral("numbers"));
    QJsonObject setupJson = values.value(QStringLiteral("setup")).toObject();
    if (setupJson.contains(QStringLiteral("network"))) {
        QJsonObject network = setupJson.value(QStringLiteral("network")).toObject();
        network.remove(QStringLiteral("password"));
        setupJson.insert(QStringLiteral("network"), network);
        values.insert(QStringLiteral("setup"), setupJson);
    }
    r.values = values;
}

void ReportBuilder::FillNumbers(ServiceReport& r) {
    const NumbersMT& table = tool_.Numbers().Model();
    const bool inputs34 = tool_.GetSession().Identity().HasInputs34();
    QList<int> columns{NumbersMT::NAME, NumbersMT::NUMBER, NumbersMT::INCOMING_CALL, NumbersMT::ACTION_IN1,
                       NumbersMT::ACTION_IN2};
    if (inputs34) columns << NumbersMT::ACTION_IN3 << NumbersMT::ACTION_IN4;
    columns << NumbersMT::SMS_OUT1 << NumbersMT::SMS_OUT2;
    if (inputs34) columns << NumbersMT::SMS_OUT3;

    ReportTable& t = r.numberTable;
    t.header.clear();
    for (int c : columns) {
        QString caption = table.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString band = table.headerData(c, Qt::Horizontal, NumbersMT::BandRole).toString();
        if (!band.isEmpty()) caption = band + QLatin1Char(' ') + caption;
        t.header.append(c == NumbersMT::NAME ? r.Tx(1753) : caption);
    }
    for (int row = 0; row < table.Count(); ++row) {
        const NumbersMT::Row& slot = table.At(row);
        if (slot.number.trimmed().isEmpty()) continue;
        const bool basic = slot.id <= NumbersMT::kBasicSlots;
        QStringList cells;
        for (int c : columns) {
            const QModelIndex index = table.index(row, c);
            if (c == NumbersMT::NAME) {
                cells.append(QString::number(slot.id));
            } else if (NumbersMT::IsSmsColumn(c)) {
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
}

void ReportBuilder::ReadStatus(ServiceReport& r) {
    Session& session = tool_.GetSession();
    const Gating& g = session.Identity().CurrentGating();
    // Every generation answers the status request, also those that send status frames unasked.
    LiveStatus& live = tool_.Status();
    const int before = live.State().framesApplied + live.State().framesBroken;
    const bool ok = !Stopped() && live.ReadStatusBtnClick() &&
                    live.State().framesApplied + live.State().framesBroken > before;
    Conclude(r, r.status, ok);
    if (!ok) return;
    const StatusState& s = live.State();
    const bool inputs34 = session.Identity().HasInputs34();
    r.statusRows.append({r.Tx(1714), !s.hasSignal  ? r.Tx(1750)
                                     : !s.signalOk ? QStringLiteral("?")
                                                   : QStringLiteral("%1 %").arg(s.signal)});
    r.statusRows.append({r.Tx(1715), Volts(s.hasSupply, s.supplyOk, s.supplyRed, s.supply, r)});
    r.statusRows.append({r.Tx(1716), Volts(s.hasBattery, s.batteryOk, s.batteryRed, s.battery, r)});
    if (g.onboardVoltage) r.statusRows.append({r.Tx(1717), Volts(s.hasOnboard, s.onboardOk, s.onboardRed, s.onboard, r)});
    const auto bits = [&](int count, bool inputs) {
        if (!s.hasBits) return r.Tx(1750);
        QStringList parts;
        for (int i = 1; i <= count; ++i) {
            const bool on = inputs ? s.InputActive(i) : s.OutputOn(i);
            parts.append(QStringLiteral("%1: %2").arg(i).arg(r.Tx(inputs ? (on ? 1720 : 1721) : (on ? 1722 : 1723))));
        }
        return parts.join(QStringLiteral(", "));
    };
    r.statusRows.append({r.Tx(1718), bits(inputs34 ? 4 : 2, true)});
    r.statusRows.append({r.Tx(1719), bits(inputs34 ? 3 : 2, false)});
}

void ReportBuilder::ReadClock(ServiceReport& r) {
    Session& session = tool_.GetSession();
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
    const bool known = !clock.Unknown() && clock.Value().isValid();
    r.clockRows.append({r.Tx(1725), known ? r.TimeText(clock.Value()) : QStringLiteral("?")});
    r.clockRows.append({r.Tx(1726), r.TimeText(pc)});
    r.clockRows.append({r.Tx(1727), known && clock.Drift() ? Drift(*clock.Drift()) : QStringLiteral("?")});
    const QDateTime set = clock.LastSetAt();
    r.clockRows.append({r.Tx(1728), set.isValid() ? r.Tx(kYes) + QStringLiteral(" (%1)").arg(r.TimeText(set)) : r.Tx(kNo)});
}

void ReportBuilder::ReadEvents(ServiceReport& r, const ReportOptions& o) {
    Session& session = tool_.GetSession();
    if (!session.Identity().CurrentGating().mobileNetwork) {
        r.events.state = ReportSection::State::NotOnUnit;
        r.events.note = r.Tx(1751);
        return;
    }
    if (Stopped()) return Conclude(r, r.events, false);
    EventLog& log = tool_.Events();
    const EventLog::Outcome outcome = log.Download();
    Conclude(r, r.events, outcome.ok());
    if (!outcome.ok()) return;

    const EventsMT& model = log.Model();
    const EventNames names = model.Names();
    // Newest first, whatever order the unit keeps its log in.
    QList<int> rows;
    for (int i = 0; i < model.Count(); ++i)
        if (!o.since || EventsMT::ToDateTime(model.At(i).seconds) >= *o.since) rows.append(i);
    std::stable_sort(rows.begin(), rows.end(),
                     [&model](int a, int b) { return model.At(a).seconds > model.At(b).seconds; });
    if (!o.since && rows.size() > o.lastEvents) rows.resize(std::max(0, o.lastEvents));
    r.eventSelection = o.since ? r.Tx(1736, {r.TimeText(*o.since)}) : r.Tx(1735, {QString::number(o.lastEvents)});

    QList<int> columns{EventsMT::EvTS, EventsMT::EvText, EventsMT::EvCode};
    if (model.PhoneColumnShown()) columns.append(EventsMT::PhNum);
    for (int c : columns) r.eventTable.header.append(model.Caption(c));
    QMap<int, int> perCode;
    for (int row : rows) {
        QStringList cells;
        for (int c : columns) cells.append(model.CellText(row, c, names));
        r.eventTable.rows.append(cells);
        ++perCode[model.At(row).code % 256];
    }
    r.eventCounts.header = {model.Caption(EventsMT::EvText), r.Tx(1754)};
    for (auto it = perCode.cbegin(); it != perCode.cend(); ++it)
        r.eventCounts.rows.append({EventsMT::Describe(it.key(), names, session.GetTexts()), QString::number(it.value())});
}

bool ReportBuilder::Compare(ServiceTool& tool, const QString& file, QList<ReportChange>* changes, QString* error) {
    // The file is applied to a copy of the unit that is never linked, so that the window keeps
    // what the unit holds and the next upload is not changed by the report.
    QuietPrompts quiet;
    ServiceTool copy(quiet);
    const DeviceIdentity& id = tool.GetSession().Identity();
    copy.GetSession().Identity().SetVersions(id.FirmwareVersion(), id.HardwareVersion(), false);
    copy.Numbers().InitTable(tool.Numbers().Model().Count() > NumbersMT::kBasicSlots);
    QString jsonError;
    QStringList ignored;
    if (!SettingsJson::FromJson(copy, SettingsJson::ToJson(tool), &jsonError, &ignored)) {
        *error = jsonError;
        return false;
    }
    const ConfigDiff::Snapshot now = ConfigDiff::Take(tool);
    ConfigFile::LoadOptions options;
    options.withName = true;
    options.fileName = QFileInfo(file).fileName();
    const ConfigFile::LoadReport report = copy.Config().LoadFile(file, options);
    if (!report.Ok()) {
        *error = report.refusal.isEmpty() ? report.errors.join(QStringLiteral("; ")) : report.refusal;
        return false;
    }
    QHash<QString, QString> before;
    for (const auto& [key, value] : ConfigDiff::Take(copy)) before.insert(key, value);
    changes->clear();
    for (const auto& [key, value] : now) {
        const QString was = before.value(key, QStringLiteral("(none)"));
        if (was == value) continue;
        if (key.endsWith(QLatin1String(".password")))
            changes->append({key, QStringLiteral("***"), QStringLiteral("*** (changed)")});
        else
            changes->append({key, was, value});
    }
    return true;
}

QString ReportBuilder::SuggestedFileName(const ServiceReport& report) {
    QString serial = report.serial.isEmpty() ? QStringLiteral("unit") : report.serial;
    serial.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return serial + QLatin1Char('_') + report.madeAt.toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".pdf");
}

}  // namespace corvex
