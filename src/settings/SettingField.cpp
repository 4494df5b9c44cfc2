/*
 * Holds one control's value and the limits that apply to it; each static factory makes a child of
 * the given parent. Two paths change a value. SetValue and SetText keep what the device or a rule
 * gives, unchecked. SetUserValue and SetUserText first pass CheckUserValue or CheckUserText and
 * refuse the value on any message. Every setter emits its signal only on a real change, and an
 * accepted user edit emits valueChanged before userEdited.
 */
#include "settings/SettingField.h"

#include "i18n/Codec1251.h"
#include "i18n/Transliteration.h"

namespace corvex {

SettingField::SettingField(Kind kind, const QString& controlName, QObject* parent)
    : QObject(parent), kind_(kind) {
    // The object name is what ControlName returns and what widgets bind by.
    setObjectName(controlName);
}

SettingField* SettingField::Number(const QString& name, int minimum, int maximum, int initial,
                                   QObject* parent) {
    auto* f = new SettingField(Kind::Number, name, parent);
    f->minimum_ = minimum;
    f->maximum_ = maximum;
    f->value_ = initial;
    return f;
}

SettingField* SettingField::Text(const QString& name, int maxLength, const QString& forbidden,
                                 QObject* parent) {
    // A text field keeps value 0 and range 0..0; only its text, length limit and forbidden
    // characters matter.
    auto* f = new SettingField(Kind::Text, name, parent);
    f->maxLength_ = maxLength;
    f->forbidden_ = forbidden;
    return f;
}

SettingField* SettingField::Check(const QString& name, bool initial, QObject* parent) {
    auto* f = new SettingField(Kind::Check, name, parent);
    f->minimum_ = 0;
    f->maximum_ = 1;
    f->value_ = initial ? 1 : 0;
    return f;
}

SettingField* SettingField::IndexChoice(const QString& name, const QList<int>& textIds, QObject* parent) {
    QList<Item> items;
    for (int i = 0; i < textIds.size(); ++i) items.append({textIds[i], i});
    // Codes follow positions and the initial code is 0, the first item; {635, 636, 637} gives
    // codes 0, 1 and 2.
    return CodeChoice(name, items, 0, parent);
}

SettingField* SettingField::CodeChoice(const QString& name, const QList<Item>& items, int initialCode,
                                       QObject* parent) {
    auto* f = new SettingField(Kind::Choice, name, parent);
    f->items_ = items;
    // The initial code is not checked against the items.
    f->value_ = initialCode;
    return f;
}

void SettingField::SetRange(int minimum, int maximum) {
    // An unchanged range emits nothing, so repeated gating calls cause no rangeChanged.
    if (minimum == minimum_ && maximum == maximum_) return;
    minimum_ = minimum;
    maximum_ = maximum;
    emit rangeChanged();
}

void SettingField::SetItems(const QList<Item>& items) {
    bool same = items.size() == items_.size();
    // Compares item by item on text id and code; a list of another size counts as different at
    // once.
    for (qsizetype i = 0; same && i < items.size(); ++i)
        same = items[i].textId == items_[i].textId && items[i].code == items_[i].code;
    if (same) return;
    items_ = items;
    emit itemsChanged();
}

int SettingField::SelectedIndex() const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].code == value_) return i;
    return -1;
}

int SettingField::WireValue() const {
    // Only a selector with a negative value and at least one item is mapped: items {{512, 1},
    // {513, 2}} with value -1 send 1. Numbers, checks and item-less selectors return value_ as is.
    if (kind_ == Kind::Choice && value_ < 0 && !items_.isEmpty()) return items_.first().code;
    return value_;
}

void SettingField::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    emit enabledChanged(enabled);
}

QString SettingField::CheckUserValue(int value) const {
    switch (kind_) {
        case Kind::Number:
            if (value < minimum_ || value > maximum_)
                return QStringLiteral("%1 is outside %2..%3").arg(value).arg(minimum_).arg(maximum_);
            return {};
        case Kind::Check:
            return value == 0 || value == 1 ? QString() : QStringLiteral("%1 is not 0 or 1").arg(value);
        case Kind::Choice:
            for (const Item& item : items_)
                if (item.code == value) return {};
            return QStringLiteral("%1 is not one of the choices").arg(value);
        case Kind::Text:
            // A text field takes no number, so every value is refused.
            return QStringLiteral("a text is expected");
    }
    return {};
}

QString SettingField::SentText(const QString& text) const {
    return sentInLatin_ ? cp1251::Decode(LatinName(text)) : text;
}

QString SettingField::CheckUserText(const QString& text) const {
    if (kind_ != Kind::Text) return QStringLiteral("a number is expected");
    // The unit would get "?" for what the code page lacks.
    if (!cp1251::CanEncode(text)) return QStringLiteral("has characters code page 1251 cannot carry");
    // A text the device gave longer than allowed may still be shortened.
    if (text.size() > std::max<qsizetype>(maxLength_, text_.size()))
        return QStringLiteral("longer than %1 characters").arg(maxLength_);
    if (sentInLatin_) {
        // The same rule is applied to the transliterated form, against the transliterated current
        // text. A sent form over 60 characters is quoted as its first 40 plus "...".
        const QString sent = SentText(text);
        if (sent.size() > std::max<qsizetype>(maxLength_, SentText(text_).size()))
            return QStringLiteral("is sent in Latin letters as \"%1\": %2 characters, longer than %3")
                .arg(sent.size() > 60 ? sent.left(40) + QStringLiteral("...") : sent)
                .arg(sent.size())
                .arg(maxLength_);
    }
    // A configuration file would cut the text there: "//" starts its comments.
    if (text.contains(kCommentStart)) return QStringLiteral("\"//\" cannot be kept in a configuration file");
    for (QChar c : text) {
        if (forbidden_.contains(c)) return QStringLiteral("the character '%1' cannot be sent").arg(c);
        // Below 0x20 covers control characters such as tab, CR and LF.
        if (c.unicode() < 0x20) return QStringLiteral("control characters cannot be sent");
    }
    return {};
}

bool SettingField::SetUserValue(int value) {
    if (!CheckUserValue(value).isEmpty()) return false;
    // Compared before SetValue makes value_ equal to value, so userEdited fires only for a real
    // change and after valueChanged.
    const bool changed = value != value_;
    SetValue(value);
    if (changed) emit userEdited();
    return true;
}

bool SettingField::SetUserText(const QString& text) {
    if (!CheckUserText(text).isEmpty()) return false;
    // Same order as for numbers: a text equal to the current one is accepted without any signal.
    const bool changed = text != text_;
    SetText(text);
    if (changed) emit userEdited();
    return true;
}

void SettingField::SetValue(int value) {
    if (value == value_) return;
    value_ = value;
    emit valueChanged();
}

void SettingField::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit valueChanged();
}

}  // namespace corvex
