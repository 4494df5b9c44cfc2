/*
 * Turns the tool's state and JSON trees into flat lists of path and display value, and lists the
 * differences between two such lists. Take flattens SettingsJson::ToJson without its device,
 * notRead and numbers parts, marks names whose sent Latin form differs, then appends each phone
 * slot from the numbers model. Flatten and Take keep the order in which values were visited.
 * Compare indexes the older list by key and walks the newer one.
 */
#include "tool/ConfigDiff.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "settings/SettingField.h"
#include "settings/SetupGroups.h"
#include "tool/ServiceTool.h"
#include "tool/SettingsJson.h"

namespace corvex {
namespace {

QString Shown(const QJsonValue& v) {
    if (v.isString()) return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers and null are serialised as a one-element compact array and stripped of the brackets:
    // 15 becomes "[15]" and then "15".
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

void FlattenInto(const QJsonValue& v, const QString& path, ConfigDiff::Snapshot& out) {
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // Keys come in QJsonObject's iteration order, and top-level keys get no leading dot.
        for (auto it = o.begin(); it != o.end(); ++it)
            FlattenInto(it.value(), path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key(), out);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        // An empty object or array adds no entry at all, since only leaf values are appended.
        for (int i = 0; i < a.size(); ++i) FlattenInto(a[i], path + QStringLiteral("[%1]").arg(i), out);
    } else {
        out.append({path, Shown(v)});
    }
}

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

}  // namespace

ConfigDiff::Snapshot ConfigDiff::Flatten(const QJsonValue& tree) {
    Snapshot out;
    FlattenInto(tree, {}, out);
    return out;
}

ConfigDiff::Snapshot ConfigDiff::Take(ServiceTool& tool) {
    QJsonObject doc = SettingsJson::ToJson(tool);
    // The unit's identity and what it did not report are not configuration; the slots follow one
    // by one below.
    doc.remove(QStringLiteral("device"));
    doc.remove(QStringLiteral("notRead"));
    doc.remove(QStringLiteral("numbers"));
    Snapshot out = Flatten(doc);
    // A name the unit takes in Latin letters is shown as it will be sent.
    QHash<QString, const SettingField*> names{{QStringLiteral("setup.deviceName"), tool.Settings().Setup().DeviceNameEdit}};
    for (int i = 0; i < int(tool.Settings().InOut().Inputs().size()); ++i)
        names.insert(QStringLiteral("inputs[%1].name").arg(i), tool.Settings().InOut().Inputs()[i].name);
    for (auto& [key, shown] : out) {
        const SettingField* field = names.value(key);
        // Keys without an entry in names yield nullptr and are skipped, as are fields not sent in
        // Latin.
        if (!field || !field->SentInLatin()) continue;
        const QString sent = field->SentText(field->TextValue());
        if (sent != field->TextValue()) shown += QStringLiteral(" (sent as %1)").arg(Quoted(sent));
    }
    const NumbersMT& table = tool.Numbers().Model();
    for (int row = 0; row < table.Count(); ++row) {
        const NumbersMT::Row& r = table.At(row);
        const QString slot = QStringLiteral("numbers[%1].").arg(r.id);
        out.append({slot + QStringLiteral("number"), Quoted(r.number)});
        // An empty slot goes to the unit without its actions: they mean nothing.
        if (r.number.trimmed().isEmpty()) continue;
        out.append({slot + QStringLiteral("incomingCall"), QString::number(r.incomingCall)});
        // Slots above kBasicSlots list only their number and incomingCall.
        if (r.id > NumbersMT::kBasicSlots) continue;
        const int actions[] = {r.actionIn1, r.actionIn2, r.actionIn3, r.actionIn4};
        for (int k = 0; k < 4; ++k)
            out.append({slot + QStringLiteral("actionIn[%1]").arg(k), QString::number(actions[k])});
        const int sms[] = {r.smsOut1, r.smsOut2, r.smsOut3};
        for (int k = 0; k < 3; ++k)
            out.append({slot + QStringLiteral("smsOut[%1]").arg(k), sms[k] ? QStringLiteral("true") : QStringLiteral("false")});
    }
    return out;
}

QStringList ConfigDiff::Compare(const Snapshot& before, const Snapshot& after) {
    QHash<QString, QString> old;
    // For a key that appears twice in before, the later value wins.
    for (const auto& [key, value] : before) old.insert(key, value);
    QStringList lines;
    for (const auto& [key, value] : after) {
        const auto it = old.constFind(key);
        // A key new in after shows "(none)" as its old value; a key found only in before produces
        // no line.
        const QString was = it == old.constEnd() ? QStringLiteral("(none)") : it.value();
        if (was == value) continue;
        // For example, "setup.password: changed", so neither the old nor the new value appears.
        if (key.endsWith(QLatin1String(".password")))
            lines.append(key + QStringLiteral(": changed"));
        else
            lines.append(key + QStringLiteral(": ") + was + QStringLiteral(" -> ") + value);
    }
    return lines;
}

}  // namespace corvex
