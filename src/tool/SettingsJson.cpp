/*
 * Converts the connected unit's settings models to and from one JSON document. ToJson reads each
 * field through Wire and writes only the parts UnitShape says the unit carries; it then nulls the
 * paths of every group DeviceSettings lists as unknown, using PathsOf and Blanked, and names those
 * groups in "notRead". FromJson checks the top-level keys, then ReadSetup, ReadInputs, ReadOutputs
 * and the inline en8128 and outputTriggers blocks validate through one Reader. The Reader queues
 * each accepted change as a closure, and the queue runs in order only after every part has passed,
 * so a setting's changes land either all together or not at all.
 */
#include "tool/SettingsJson.h"

#include <QJsonArray>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

#include "i18n/Codec1251.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "settings/SettingField.h"
#include "settings/SetupGroups.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// Check boxes become JSON booleans and texts become strings; every other kind is given as its
// WireValue, the value exchanged with the unit.
QJsonValue Wire(const SettingField* f) {
    switch (f->GetKind()) {
        case SettingField::Kind::Check:
            return f->Checked();
        case SettingField::Kind::Text:
            return f->TextValue();
        default:
            return f->WireValue();
    }
}

// What the connected unit exchanges, by its versions.
struct UnitShape {
    // Holds references to the tool's settings and current gating rather than copies, so a
    // UnitShape must not outlive the tool it was built from.
    explicit UnitShape(ServiceTool& s) : settings(s.Settings()), gating(s.GetSession().Identity().CurrentGating()) {}
    bool Has(GroupId id) const { return settings.Available(id); }
    // Generation-4 units have a name on every input. Other units have one only on inputs 0 and 1,
    // and only when that input's own name group is available. For example, i = 2 on a
    // non-generation-4 unit gives false.
    bool InputName(int i) const {
        return gating.generation4 || (i == 0 && Has(GroupId::Input1Name)) ||
               (i == 1 && Has(GroupId::Input2Name));
    }
    bool InputRestore(int i) const {
        return gating.generation4 || (i == 0 && Has(GroupId::Input1Restore)) ||
               (i == 1 && Has(GroupId::Input2Restore));
    }
    // Only the first two inputs can have a dependency, and only when the inputDependency gate is
    // set.
    bool InputDependency(int i) const { return i < 2 && gating.inputDependency; }
    // i must be 0 to 3; any other index reads past the array. Callers keep to this through their
    // loop bound or the Array size limit of 4.
    bool Input(int i) const {
        return Has(std::array{GroupId::Input1, GroupId::Input2, GroupId::Input3, GroupId::Input4}[i]);
    }
    // i must be 0 to 2. ReadOutputs keeps to this through its Array size limit of 3, and ToJson
    // through its loop bound.
    bool Output(int i) const {
        return Has(std::array{GroupId::Output1, GroupId::Output2, GroupId::Output3}[i]);
    }
    // Triggers exist on outputs 0 and 1 of generation-4 units only.
    bool OutputTrigger(int i) const { return i < 2 && gating.generation4; }

    DeviceSettings& settings;
    const Gating& gating;
};

// Checks a document against the unit and collects the changes, applied only when all passed.
class Reader {
public:
    // Either pointer may be null; the matching messages are then dropped.
    Reader(QString* error, QStringList* ignored) : error_(error), ignored_(ignored) {}

    // Returns false so that callers can write "return Fail(...)". The message has the form "path:
    // why", for example "setup.callDuration: must be a whole number". Each call overwrites the
    // previous message.
    bool Fail(const QString& path, const QString& why) {
        if (error_) *error_ = path + QStringLiteral(": ") + why;
        return false;
    }
    // Unlike Fail, reading goes on. Messages accumulate in the order they are found.
    void Ignore(const QString& path, const QString& why) {
        if (ignored_) ignored_->append(path + QStringLiteral(": ") + why);
    }

    // An object with only the allowed keys.
    bool Object(const QJsonValue& v, const QString& path, const QStringList& keys, QJsonObject& out) {
        // Keys that are missing are allowed; only keys outside the list are refused. out is filled
        // before the keys are checked.
        if (!v.isObject()) return Fail(path, QStringLiteral("must be an object"));
        out = v.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            if (!keys.contains(it.key()))
                return Fail(path, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        return true;
    }

    // An array with fewer entries than maxSize is allowed, including an empty one.
    bool Array(const QJsonValue& v, const QString& path, int maxSize, QJsonArray& out) {
        if (!v.isArray()) return Fail(path, QStringLiteral("must be an array"));
        out = v.toArray();
        if (out.size() > maxSize) return Fail(path, QStringLiteral("has more than %1 entries").arg(maxSize));
        return true;
    }

    // For example, 3.0 gives 3, while 2.5 fails the floor test. A string such as "3" fails
    // isDouble. NaN fails the range test because every comparison with it is false, and 1e10 fails
    // it because it lies outside the int range.
    std::optional<int> WholeNumber(const QJsonValue& v, const QString& path) {
        const double d = v.toDouble();
        // The range first: converting a value outside it is undefined.
        if (!v.isDouble() || !(d >= INT_MIN && d <= INT_MAX) || d != std::floor(d)) {
            Fail(path, QStringLiteral("must be a whole number"));
            return std::nullopt;
        }
        return int(d);
    }

    // o[key] into the field, as the user would enter it; absent keys change nothing.
    bool Field(const QJsonObject& o, const QString& key, const QString& parent, SettingField* field,
               bool unitHasIt, const QString& lacking = {}) {
        // The cases are checked in order: an absent key is a no-op; a null value is noted as
        // ignored even when the unit has the field; a field the unit lacks is noted as ignored.
        // Only otherwise is the value checked and queued. Paths take forms such as
        // "setup.network.apn".
        if (!o.contains(key)) return true;
        const QString path = parent + QLatin1Char('.') + key;
        if (o.value(key).isNull()) {
            // Not read from the unit the document came from: nothing to write.
            Ignore(path, QStringLiteral("not read from its unit; left as this unit has it"));
            return true;
        }
        if (!unitHasIt) {
            // No unit takes a text its code page cannot carry, whichever unit it is.
            if (field->GetKind() == SettingField::Kind::Text && o.value(key).isString() &&
                !cp1251::CanEncode(o.value(key).toString()))
                return Fail(path, QStringLiteral("has characters code page 1251 cannot carry"));
            // lacking, when given, replaces the generic message, so a caller can say why this unit
            // has no place for the key.
            Ignore(path, lacking.isEmpty() ? QStringLiteral("not on this unit") : lacking);
            return true;
        }
        // Nothing is written here; Value only queues the change for ApplyAll.
        return Value(o.value(key), path, field);
    }

    // Each accepted value is queued as a closure that captures the field pointer. The fields must
    // therefore still exist when ApplyAll runs.
    bool Value(const QJsonValue& v, const QString& path, SettingField* field) {
        switch (field->GetKind()) {
            case SettingField::Kind::Text: {
                if (!v.isString()) return Fail(path, QStringLiteral("must be a text"));
                const QString text = v.toString();
                // What the unit holds goes back as it is, whether or not a user could type it.
                if (text == field->TextValue()) {
                    // SetText writes the unit's own text back without the user-entry checks; those
                    // checks apply only to a text that differs.
                    apply_.append([field, text] { field->SetText(text); });
                    return true;
                }
                // An empty result means the text is acceptable as user input; otherwise the result
                // is the reason it is refused, and that reason becomes the error.
                const QString why = field->CheckUserText(text);
                if (!why.isEmpty()) return Fail(path, why);
                apply_.append([field, text] { field->SetUserText(text); });
                return true;
            }
            case SettingField::Kind::Check: {
                if (!v.isBool()) return Fail(path, QStringLiteral("must be true or false"));
                // A boolean becomes 1 or 0 and goes through SetUserValue, as a click by the user
                // would.
                const int value = v.toBool() ? 1 : 0;
                apply_.append([field, value] { field->SetUserValue(value); });
                return true;
            }
            default: {
                // A failure here has already set the error message through Fail inside
                // WholeNumber.
                const std::optional<int> value = WholeNumber(v, path);
                if (!value) return false;
                // A value the unit reported outside the entry range (a time the mode rule set
                // to 0, a gain outside the list) is sent back unchanged, not refused.
                if (*value == field->Value()) {
                    apply_.append([field, v = *value] { field->SetValue(v); });
                    return true;
                }
                // As with text, an empty result means the value is accepted and anything else is
                // the reason for refusing it.
                const QString why = field->CheckUserValue(*value);
                if (!why.isEmpty()) return Fail(path, why);
                apply_.append([field, v = *value] { field->SetUserValue(v); });
                return true;
            }
        }
    }

    // Queues a change that does not map one-to-one onto a field's value, such as the inverted
    // generation-4 SMS check box.
    void Later(std::function<void()> change) { apply_.append(std::move(change)); }
    // Changes run in the order they were queued. This order is what makes "type before hours" and
    // "mode before time" hold, because a later change overwrites what an earlier rule set.
    void ApplyAll() {
        for (const auto& change : apply_) change();
    }

private:
    QString* error_;
    QStringList* ignored_;
    // Filled during validation and consumed only by ApplyAll. A failed read leaves it unexecuted.
    QList<std::function<void()>> apply_;
};

// Stops at the first failure with the error set. Device name, call duration and call attempts are
// taken as present on every unit, so they are never ignored for lack of a place.
bool ReadSetup(Reader& r, const UnitShape& unit, SetupGroups& s, const QJsonValue& value) {
    const QString p = QStringLiteral("setup");
    QJsonObject o;
    if (!r.Object(value, p,
                  {"deviceName", "callDuration", "callAttempts", "autoReport", "dialingMode",
                   "powerSupplyDelay", "acknowledgeSms", "network", "sound", "voiceAttach"},
                  o))
        return false;
    if (!r.Field(o, "deviceName", p, s.DeviceNameEdit, true) ||
        !r.Field(o, "callDuration", p, s.DurationOfConversationSE, true) ||
        !r.Field(o, "callAttempts", p, s.AttemptsForCallSE, true))
        return false;
    if (o.contains("autoReport")) {
        const QString q = p + QStringLiteral(".autoReport");
        QJsonObject a;
        // The type first: choosing it by hand sets the period, which the file may then give.
        if (!r.Object(o.value("autoReport"), q, {"hours", "type"}, a) ||
            !r.Field(a, "type", q, s.ReportTypeGB, unit.gating.reportType) ||
            !r.Field(a, "hours", q, s.AutomaticReportSE, true))
            return false;
    }
    // Each key is ignored rather than refused when the unit lacks its group.
    if (!r.Field(o, "dialingMode", p, s.DialingModeCBox, unit.Has(GroupId::DialingMode)) ||
        !r.Field(o, "powerSupplyDelay", p, s.PowerSupplyFilterSE, unit.Has(GroupId::PowerSupply)))
        return false;
    // There are three cases: the unit lacks the group, so the key is ignored; generation 4, where
    // the value drives an inverted check box; and older units, where it goes through the combo
    // field's own checks.
    if (o.contains("acknowledgeSms")) {
        const QString q = p + QStringLiteral(".acknowledgeSms");
        if (!unit.Has(GroupId::AcknowledgeSms)) {
            r.Ignore(q, QStringLiteral("not on this unit"));
        } else if (unit.gating.generation4) {
            // The wire value: 0 = reply to unknown numbers (the check box checked).
            const std::optional<int> v = r.WholeNumber(o.value("acknowledgeSms"), q);
            if (!v) return false;
            // The range is checked here because the value does not pass through a field's
            // CheckUserValue.
            if (*v != 0 && *v != 1) return r.Fail(q, QStringLiteral("must be 0 or 1"));
            SettingField* box = s.SmsReplyToUnknown;
            // For example, a document value of 1 gives checked = false, and the queued change is
            // SetUserValue(0).
            r.Later([box, checked = *v == 0] { box->SetUserValue(checked ? 1 : 0); });
        } else if (!r.Value(o.value("acknowledgeSms"), q, s.AcknowledgeSMSCBox)) {
            return false;
        }
    }
    // The network type needs both the network group and the networkType gate. The other four keys
    // need only the group.
    if (o.contains("network")) {
        const QString q = p + QStringLiteral(".network");
        QJsonObject n;
        if (!r.Object(o.value("network"), q, {"enabled", "apn", "user", "password", "type"}, n)) return false;
        const bool has = unit.Has(GroupId::MobileNetwork);
        if (!r.Field(n, "enabled", q, s.GprsEnableCB, has) || !r.Field(n, "apn", q, s.GprsApnEdit, has) ||
            !r.Field(n, "user", q, s.GprsUserNameEdit, has) ||
            !r.Field(n, "password", q, s.GprsPasswordEdit, has) ||
            !r.Field(n, "type", q, s.GprsTypeNetworkCBox, has && unit.gating.networkType))
            return false;
    }
    if (o.contains("sound")) {
        const QString q = p + QStringLiteral(".sound");
        QJsonObject n;
        // The key set is checked even when the unit lacks the sound group, so a misspelled key
        // still fails.
        const bool has = unit.Has(GroupId::Sound);
        if (!r.Object(o.value("sound"), q, {"microphone", "speaker"}, n) ||
            !r.Field(n, "microphone", q, s.MicrophoneGainTrB, has) ||
            !r.Field(n, "speaker", q, s.SpeakerVolumeTrB, has))
            return false;
    }
    return r.Field(o, "voiceAttach", p, s.SndFileAttachToCB, unit.Has(GroupId::VoiceFileAttachment));
}

// Position i in the array is input i + 1. An entry for an input the unit lacks is still checked
// for unknown keys before it is ignored.
bool ReadInputs(Reader& r, const UnitShape& unit, InOutGroups& io, const QJsonValue& value) {
    QJsonArray list;
    if (!r.Array(value, QStringLiteral("inputs"), 4, list)) return false;
    for (int i = 0; i < list.size(); ++i) {
        const QString q = QStringLiteral("inputs[%1]").arg(i);
        QJsonObject o;
        if (!r.Object(list[i], q, {"filter", "name", "smsOnRestore", "dependency"}, o)) return false;
        if (!unit.Input(i)) {
            r.Ignore(q, QStringLiteral("this unit has no input %1").arg(i + 1));
            continue;
        }
        // Indexing is in range because i is below 4 and unit.Input(i) holds.
        const InOutGroups::Input& in = io.Inputs()[i];
        if (!r.Field(o, "filter", q, in.filter, true) || !r.Field(o, "name", q, in.name, unit.InputName(i)) ||
            !r.Field(o, "smsOnRestore", q, in.restore, unit.InputRestore(i)) ||
            !r.Field(o, "dependency", q, in.dependency, unit.InputDependency(i)))
            return false;
    }
    return true;
}

// triggers records, by output index, each trigger given in "outputs", so that FromJson can compare
// it with the "outputTriggers" block. Only indexes 0 and 1 are written, because OutputTrigger
// requires i < 2.
bool ReadOutputs(Reader& r, const UnitShape& unit, InOutGroups& io, const QJsonValue& value,
                 QList<int>& triggers) {
    QJsonArray list;
    if (!r.Array(value, QStringLiteral("outputs"), 3, list)) return false;
    for (int i = 0; i < list.size(); ++i) {
        const QString q = QStringLiteral("outputs[%1]").arg(i);
        QJsonObject o;
        if (!r.Object(list[i], q, {"mode", "time", "name", "smsOnRestore", "trigger"}, o)) return false;
        if (!unit.Output(i)) {
            r.Ignore(q, QStringLiteral("this unit has no output %1").arg(i + 1));
            continue;
        }
        const InOutGroups::Output& out = io.Outputs()[i];
        const bool gen4 = unit.gating.generation4;
        // The mode first: choosing it sets the time, which the file may then give.
        if (!r.Field(o, "mode", q, out.mode, true) || !r.Field(o, "time", q, out.time, true) ||
            !r.Field(o, "name", q, out.name, gen4) || !r.Field(o, "smsOnRestore", q, out.restore, gen4) ||
            !r.Field(o, "trigger", q, out.trigger, unit.OutputTrigger(i)))
            return false;
        // Records the number given for this output's trigger; the entry stays at -1 when the key
        // is absent.
        if (o.contains("trigger") && unit.OutputTrigger(i)) triggers[i] = o.value("trigger").toInt();
    }
    return true;
}

// v with the values at the path ("setup", "network", "*") made null; "*" is every key or item.
QJsonValue Blanked(const QJsonValue& v, const QStringList& path) {
    // An empty remaining path means this value is the target and becomes null. Keys or items that
    // are not present are never created, so a path the document lacks leaves it unchanged. For
    // example, Blanked(setup, ["network", "*"]) nulls every key of setup.network.
    if (path.isEmpty()) return QJsonValue(QJsonValue::Null);
    const QString& key = path.first();
    const QStringList rest = path.mid(1);
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (key == QLatin1String("*") || it.key() == key) it.value() = Blanked(it.value(), rest);
        return o;
    }
    // Array items are matched by their decimal index, so the path "inputs.0.name" reaches item 0.
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            if (key == QLatin1String("*") || key == QString::number(i)) a[i] = Blanked(a[i], rest);
        return a;
    }
    // A scalar reached with path left over is returned as it is.
    return v;
}

// Where a group's values stand in the document.
QList<QStringList> PathsOf(GroupId id, bool generation4) {
    const auto list = [](const char* dotted) { return QString::fromLatin1(dotted).split(QLatin1Char('.')); };
    // On generation-4 units the whole input entry belongs to one group. On older units the input
    // group covers only the filter, because names and restore flags there come from the separate
    // Input1Name, Input1Restore and similar groups.
    const auto input = [&](int i) {
        return generation4 ? QList<QStringList>{{QStringLiteral("inputs"), QString::number(i), QStringLiteral("*")}}
                           : QList<QStringList>{{QStringLiteral("inputs"), QString::number(i), QStringLiteral("filter")}};
    };
    const auto output = [](int i) {
        return QList<QStringList>{{QStringLiteral("outputs"), QString::number(i), QStringLiteral("*")}};
    };
    switch (id) {
        case GroupId::DeviceName: return {list("setup.deviceName")};
        case GroupId::CallDuration: return {list("setup.callDuration")};
        case GroupId::CallAttempts: return {list("setup.callAttempts")};
        case GroupId::AutomaticReport: return {list("setup.autoReport.*")};
        case GroupId::DialingMode: return {list("setup.dialingMode")};
        case GroupId::PowerSupply: return {list("setup.powerSupplyDelay")};
        case GroupId::AcknowledgeSms: return {list("setup.acknowledgeSms")};
        case GroupId::MobileNetwork: return {list("setup.network.*")};
        case GroupId::Sound: return {list("setup.sound.*")};
        case GroupId::VoiceFileAttachment: return {list("setup.voiceAttach")};
        case GroupId::Input1: return input(0);
        case GroupId::Input2: return input(1);
        case GroupId::Input3: return input(2);
        case GroupId::Input4: return input(3);
        case GroupId::EN8128: return {list("en8128.*")};
        case GroupId::Output1: return output(0);
        case GroupId::Output2: return output(1);
        case GroupId::Output3: return output(2);
        case GroupId::OutputTriggers: return {list("outputTriggers.*")};
        case GroupId::Input1Name: return {list("inputs.0.name")};
        case GroupId::Input2Name: return {list("inputs.1.name")};
        case GroupId::Input1Restore: return {list("inputs.0.smsOnRestore")};
        case GroupId::Input2Restore: return {list("inputs.1.smsOnRestore")};
    }
    // A group with no document place blanks nothing but is still listed in "notRead".
    return {};
}

}  // namespace

// ToJson writes only what this unit carries, and FromJson accepts the same shape, so a document
// read from one unit can be written back to it.
QJsonObject SettingsJson::ToJson(ServiceTool& tool) {
    DeviceIdentity& id = tool.GetSession().Identity();
    DeviceSettings& settings = tool.Settings();
    SetupGroups& s = settings.Setup();
    InOutGroups& io = settings.InOut();
    const UnitShape unit(tool);
    QJsonObject doc;
    doc.insert("device", QJsonObject{{"identity", id.IdentityText()},
                                     {"firmware", id.FirmwareVersion()},
                                     {"hardware", id.HardwareVersion()},
                                     {"serial", id.SerialNumber()},
                                     {"sim", id.SimId()},
                                     {"operator", id.OperatorId()}});

    QJsonObject setup{{"deviceName", Wire(s.DeviceNameEdit)},
                      {"callDuration", Wire(s.DurationOfConversationSE)},
                      {"callAttempts", Wire(s.AttemptsForCallSE)}};
    // autoReport is always present with its hours; the type is included only when the reportType
    // gate is set.
    QJsonObject report{{"hours", Wire(s.AutomaticReportSE)}};
    if (unit.gating.reportType) report.insert("type", Wire(s.ReportTypeGB));
    setup.insert("autoReport", report);
    if (unit.Has(GroupId::DialingMode)) setup.insert("dialingMode", Wire(s.DialingModeCBox));
    if (unit.Has(GroupId::PowerSupply)) setup.insert("powerSupplyDelay", Wire(s.PowerSupplyFilterSE));
    // On generation 4, a checked box is written as 0, the inverse that ReadSetup undoes.
    if (unit.Has(GroupId::AcknowledgeSms))
        setup.insert("acknowledgeSms", unit.gating.generation4 ? (s.SmsReplyToUnknown->Checked() ? 0 : 1)
                                                               : s.AcknowledgeSMSCBox->WireValue());
    if (unit.Has(GroupId::MobileNetwork)) {
        QJsonObject network{{"enabled", Wire(s.GprsEnableCB)},
                            {"apn", Wire(s.GprsApnEdit)},
                            {"user", Wire(s.GprsUserNameEdit)},
                            {"password", Wire(s.GprsPasswordEdit)}};
        if (unit.gating.networkType) network.insert("type", Wire(s.GprsTypeNetworkCBox));
        setup.insert("network", network);
    }
    if (unit.Has(GroupId::Sound))
        setup.insert("sound", QJsonObject{{"microphone", Wire(s.MicrophoneGainTrB)},
                                          {"speaker", Wire(s.SpeakerVolumeTrB)}});
    if (unit.Has(GroupId::VoiceFileAttachment)) setup.insert("voiceAttach", Wire(s.SndFileAttachToCB));
    doc.insert("setup", setup);

    QJsonArray inputs;
    // The loop stops at the first input the unit lacks, which keeps each array position equal to
    // its input number.
    for (int i = 0; i < 4 && unit.Input(i); ++i) {
        const InOutGroups::Input& in = io.Inputs()[i];
        QJsonObject o{{"filter", Wire(in.filter)}};
        if (unit.InputName(i)) o.insert("name", Wire(in.name));
        if (unit.InputRestore(i)) o.insert("smsOnRestore", Wire(in.restore));
        if (unit.InputDependency(i)) o.insert("dependency", Wire(in.dependency));
        inputs.append(o);
    }
    doc.insert("inputs", inputs);

    QJsonArray outputs;
    for (int i = 0; i < 3 && unit.Output(i); ++i) {
        const InOutGroups::Output& out = io.Outputs()[i];
        QJsonObject o{{"mode", Wire(out.mode)}, {"time", Wire(out.time)}};
        if (unit.gating.generation4) {
            o.insert("name", Wire(out.name));
            o.insert("smsOnRestore", Wire(out.restore));
        }
        if (unit.OutputTrigger(i)) o.insert("trigger", Wire(out.trigger));
        outputs.append(o);
    }
    doc.insert("outputs", outputs);

    if (unit.Has(GroupId::EN8128))
        doc.insert("en8128", QJsonObject{{"bypassAfter", Wire(io.BypassAfterSE)},
                                         {"alarmSignal", Wire(io.SoundAlarmCBox)},
                                         {"alarmTimeout", Wire(io.AlarmSignalTimeoutSE)},
                                         {"bypassInput", Wire(io.BypassInputCBox)}});
    // Both trigger selectors are written here as a pair; on generation 4 they also appear per
    // output, and FromJson requires the two to agree.
    if (unit.Has(GroupId::OutputTriggers))
        doc.insert("outputTriggers", QJsonArray{Wire(io.Out1FromInCBox), Wire(io.Out2FromInCBox)});
    doc.insert("numbers", tool.Numbers().ToJson());
    // A group this unit did not report (and no file or user set) is null, never a default shown
    // as its value.
    QJsonArray notRead;
    // For each unknown group, each mapped path is applied to the document's top-level key. For
    // example, MobileNetwork gives top "setup" and the rest ["network", "*"].
    for (GroupId g : settings.UnknownGroups()) {
        notRead.append(GroupName(g));
        for (const QStringList& path : PathsOf(g, unit.gating.generation4)) {
            const QString top = path.first();
            doc.insert(top, Blanked(doc.value(top), path.mid(1)));
        }
    }
    doc.insert("notRead", notRead);
    return doc;
}

bool SettingsJson::FromJson(ServiceTool& tool, const QJsonObject& doc, QString* error, QStringList* ignored) {
    DeviceSettings& settings = tool.Settings();
    InOutGroups& io = settings.InOut();
    const UnitShape unit(tool);
    Reader r(error, ignored);
    static const QStringList kTop{"device", "setup",          "inputs",  "outputs",
                                  "en8128", "outputTriggers", "numbers", "notRead"};
    // An unknown top-level key fails before any part is read or queued.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!kTop.contains(it.key()))
            return r.Fail(QStringLiteral("document"), QStringLiteral("unknown key \"%1\"").arg(it.key()));
    // "device" describes the unit that was read, "notRead" what it did not report; neither is
    // written.

    if (doc.contains("setup") && !ReadSetup(r, unit, settings.Setup(), doc.value("setup"))) return false;
    if (doc.contains("inputs") && !ReadInputs(r, unit, io, doc.value("inputs"))) return false;
    // -1 means that outputs[i] gave no trigger, so the comparison below is skipped.
    QList<int> triggers{-1, -1};
    if (doc.contains("outputs") && !ReadOutputs(r, unit, io, doc.value("outputs"), triggers)) return false;
    if (doc.contains("en8128")) {
        const QString q = QStringLiteral("en8128");
        QJsonObject o;
        const bool has = unit.Has(GroupId::EN8128);
        if (!r.Object(doc.value("en8128"), q, {"bypassAfter", "alarmSignal", "alarmTimeout", "bypassInput"},
                      o) ||
            !r.Field(o, "bypassAfter", q, io.BypassAfterSE, has) ||
            !r.Field(o, "alarmSignal", q, io.SoundAlarmCBox, has) ||
            !r.Field(o, "alarmTimeout", q, io.AlarmSignalTimeoutSE, has) ||
            !r.Field(o, "bypassInput", q, io.BypassInputCBox, has))
            return false;
    }
    // Position i sets output i's trigger field. When the same trigger was also given under
    // "outputs", the two numbers must match, or the whole document fails.
    if (doc.contains("outputTriggers")) {
        QJsonArray list;
        if (!r.Array(doc.value("outputTriggers"), QStringLiteral("outputTriggers"), 2, list)) return false;
        const bool has = unit.Has(GroupId::OutputTriggers);
        for (int i = 0; i < list.size(); ++i) {
            const QString q = QStringLiteral("outputTriggers[%1]").arg(i);
            if (!has) {
                r.Ignore(q, QStringLiteral("not on this unit"));
                continue;
            }
            if (list[i].isNull()) {
                r.Ignore(q, QStringLiteral("not read from its unit; left as this unit has it"));
                continue;
            }
            // This queues into the same trigger field as ReadOutputs does, so the later change in
            // the queue wins. The equality check below prevents them from differing.
            if (!r.Value(list[i], q, io.Outputs()[i].trigger)) return false;
            // The same selector travels in the output's own frame.
            if (triggers[i] >= 0 && triggers[i] != list[i].toInt())
                return r.Fail(q, QStringLiteral("differs from outputs[%1].trigger").arg(i));
        }
    }
    // Phone numbers are read by PhoneNumbers itself, with the same error pointer, outside the
    // Reader's queue.
    if (doc.contains("numbers")) {
        if (!doc.value("numbers").isArray())
            return r.Fail(QStringLiteral("numbers"), QStringLiteral("must be an array"));
        if (!tool.Numbers().FromJson(doc.value("numbers").toArray(), error)) return false;
    }
    // The queued setting changes run only here, after every part has passed its checks.
    r.ApplyAll();
    return true;
}

}  // namespace corvex
