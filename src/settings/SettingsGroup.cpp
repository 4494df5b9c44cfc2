/*
 * Turns a declared settings group into the comma-separated values of its write request and applies
 * a reply's pieces back to the group's fields. Both directions take the first form whose version
 * test is empty or passes, so a declaration must list specific forms before the general one.
 * Writing encodes each WireValue of the chosen WriteForm in order. Reading decodes each PieceRule
 * through Read into a PieceValue and stores it with Apply, unless customReply takes the whole
 * frame.
 */
#include "settings/SettingsGroup.h"

#include "session/Prompts.h"

#include "i18n/Texts.h"
#include "i18n/Transliteration.h"
#include "i18n/Codec1251.h"
#include "protocol/FrameFields.h"
#include "settings/SettingField.h"

namespace corvex {
namespace {

// Carries one decoded piece: number for numeric, flag and choice rules, text for Text rules; the
// unused member stays 0 or empty.
struct PieceValue {
    int number = 0;
    QString text;
};

// Flag and InvertedFlag collapse any number to 1 or 0, so a reported 5 checks a Flag field; Byte
// keeps the low eight bits, so 257 becomes 1; Mask3Or keeps two bits, so 6 becomes 2.
PieceValue Read(const PieceRule& r, const FrameFields& f) {
    switch (r.as) {
        case PieceRule::As::Number:
            return {f.Number(r.piece), {}};
        case PieceRule::As::NumberOr:
            return {f.NumberOr(r.piece, r.fallback), {}};
        case PieceRule::As::Text:
            return {0, f.Text(r.piece)};
        case PieceRule::As::Flag:
            return {f.Number(r.piece) != 0 ? 1 : 0, {}};
        case PieceRule::As::InvertedFlag:
            return {f.Number(r.piece) == 0 ? 1 : 0, {}};
        case PieceRule::As::Byte:
            return {f.Number(r.piece) & 0xFF, {}};
        case PieceRule::As::Mask3Or:
            return {f.NumberOr(r.piece, r.fallback) & 3, {}};
    }
    return {};
}

// The field's kind, not the rule, picks the member that is stored: a Text field takes v.text and
// every other kind takes v.number.
void Apply(SettingField* field, const PieceValue& v) {
    if (field->GetKind() == SettingField::Kind::Text)
        field->SetText(v.text);
    else
        field->SetValue(v.number);
}

// Returns a pointer into forms, valid only while that list lives, or nullptr when no form applies.
template <typename Form>
const Form* FirstFor(const QList<Form>& forms, const Versions& v) {
    for (const Form& form : forms)
        if (!form.when || form.when(v)) return &form;
    return nullptr;
}

}  // namespace

QString GroupName(GroupId id) {
    switch (id) {
        case GroupId::DeviceName: return QStringLiteral("device name");
        case GroupId::CallDuration: return QStringLiteral("call duration");
        case GroupId::CallAttempts: return QStringLiteral("call attempts");
        case GroupId::AutomaticReport: return QStringLiteral("automatic report");
        case GroupId::DialingMode: return QStringLiteral("dialing mode");
        case GroupId::PowerSupply: return QStringLiteral("power-supply notification");
        case GroupId::AcknowledgeSms: return QStringLiteral("acknowledge SMS");
        case GroupId::MobileNetwork: return QStringLiteral("mobile network");
        case GroupId::Sound: return QStringLiteral("sound");
        case GroupId::VoiceFileAttachment: return QStringLiteral("voice file attachment");
        case GroupId::Input1: return QStringLiteral("input 1");
        case GroupId::Input2: return QStringLiteral("input 2");
        case GroupId::Input3: return QStringLiteral("input 3");
        case GroupId::Input4: return QStringLiteral("input 4");
        case GroupId::EN8128: return QStringLiteral("EN 81-28");
        case GroupId::Output1: return QStringLiteral("output 1");
        case GroupId::Output2: return QStringLiteral("output 2");
        case GroupId::Output3: return QStringLiteral("output 3");
        case GroupId::OutputTriggers: return QStringLiteral("outputs by input");
        case GroupId::Input1Name: return QStringLiteral("input 1 name");
        case GroupId::Input2Name: return QStringLiteral("input 2 name");
        case GroupId::Input1Restore: return QStringLiteral("input 1 SMS on restore");
        case GroupId::Input2Restore: return QStringLiteral("input 2 SMS on restore");
    }
    return {};
}

QString GroupNames(const QList<GroupId>& ids) {
    QStringList names;
    for (GroupId id : ids) names.append(GroupName(id));
    return names.join(QStringLiteral(", "));
}

const WriteForm* SettingsGroup::WriteFormFor(const Versions& v) const {
    return FirstFor(writeForms, v);
}

std::optional<QByteArray> SettingsGroup::WriteValues(const Versions& v, Prompts& prompts, const Texts& texts,
                                                     bool asHeld) const {
    // No matching form means the group writes nothing on this device, and the caller gets nullopt,
    // as it does for a declined name.
    const WriteForm* form = WriteFormFor(v);
    if (!form) return std::nullopt;
    QByteArray out;
    for (const WireValue& w : form->values) {
        // Each value is preceded by a comma, so a duration of 300 writes ",300" and the two values
        // 12 and 1 write ",12,1".
        out += ',';
        switch (w.as) {
            case WireValue::As::Number:
                // "%u": the unsigned form of whatever the control holds.
                out += QByteArray::number(quint32(w.field->WireValue()));
                break;
            case WireValue::As::Text:
                out += cp1251::Encode(w.field->TextValue());
                break;
            case WireValue::As::LatinName: {
                // asHeld skips the Latin check and its prompt, keeping the typed text in code page
                // 1251.
                if (asHeld) {
                    out += cp1251::Encode(w.field->TextValue());
                    break;
                }
                const std::optional<QByteArray> name = PrepareName(w.field->TextValue(), [&prompts](const QString& q) { return prompts.Confirm(q); }, texts);
                if (!name) return std::nullopt;
                out += *name;
                break;
            }
            case WireValue::As::Flag:
                out += w.field->Checked() ? '1' : '0';
                break;
            case WireValue::As::InvertedFlag:
                out += w.field->Checked() ? '0' : '1';
                break;
            case WireValue::As::Mask3:
                out += QByteArray::number(quint32(w.field->WireValue()) & 3u);
                break;
            case WireValue::As::Zero:
                out += '0';
                break;
        }
    }
    // With trailingComma a single Mask3 value of 2 ends as ",2,".
    if (form->trailingComma) out += ',';
    return out;
}

void SettingsGroup::ApplyReply(const FrameFields& f, const Versions& v) const {
    if (customReply) {
        customReply(f);
        return;
    }
    const ReplyForm* form = FirstFor(replyForms, v);
    if (!form) return;
    // For example, a rule with minPieces 8 is skipped on a 7-piece line and read on an 8-piece
    // one.
    const auto wanted = [&f](const PieceRule& r) { return r.minPieces == 0 || f.Count() >= r.minPieces; };
    // Here each field is set as soon as its piece is read, so a malformed later piece leaves
    // earlier fields already changed.
    if (!form->readAllFirst) {
        for (const PieceRule& r : form->pieces) {
            if (wanted(r))
                Apply(r.field, Read(r, f));
            else if (r.absent)
                Apply(r.field, {*r.absent, {}});
        }
        return;
    }
    // The first pass only reads, so a throw from Read leaves every field untouched. The second
    // pass applies the values in rule order and skips rules that were neither read nor given an
    // absent value.
    QList<std::optional<PieceValue>> values;
    for (const PieceRule& r : form->pieces)
        values.append(wanted(r)  ? std::optional<PieceValue>(Read(r, f))
                      : r.absent ? std::optional<PieceValue>(PieceValue{*r.absent, {}})
                                 : std::nullopt);
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values[i]) Apply(form->pieces[i].field, *values[i]);
}

}  // namespace corvex
