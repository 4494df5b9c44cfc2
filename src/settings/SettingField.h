#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace corvex {

// The model of one setting control: its value, the range a user may enter, its enabled state
// and, for a selector, its items. Reply handlers and rules set values as the device or the rule
// gives them; user edits are held to the range. Widgets bind to it by the control's name.
class SettingField : public QObject {
    Q_OBJECT
public:
    enum class Kind { Number, Text, Check, Choice };

    // One item of a selector: its text id and the value the device exchanges for it (the item
    // index where the device exchanges positions).
    struct Item {
        int textId = 0;
        int code = 0;
    };

    SettingField(Kind kind, const QString& controlName, QObject* parent = nullptr);

    static SettingField* Number(const QString& name, int minimum, int maximum, int initial, QObject* parent);
    static SettingField* Text(const QString& name, int maxLength, const QString& forbidden, QObject* parent);
    // A "," would split a text into two pieces of the frame, a "*" would end the frame before
    // its CRC.
    static inline const QString kFrameBreaking = QStringLiteral(",*");
    // Refused in every text as well: a configuration file line ends at it.
    static inline const QString kCommentStart = QStringLiteral("//");
    static SettingField* Check(const QString& name, bool initial, QObject* parent);
    // Items exchanged by position: codes 0, 1, 2 ...
    static SettingField* IndexChoice(const QString& name, const QList<int>& textIds, QObject* parent);
    static SettingField* CodeChoice(const QString& name, const QList<Item>& items, int initialCode,
                                    QObject* parent);

    Kind GetKind() const { return kind_; }
    QString ControlName() const { return objectName(); }

    // Number, check (0 or 1), or the code of the chosen item (-1: none chosen).
    int Value() const { return value_; }
    QString TextValue() const { return text_; }
    bool Checked() const { return value_ != 0; }

    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    void SetRange(int minimum, int maximum);
    int MaxLength() const { return maxLength_; }
    // Characters a user may not type into a text: they would split or end the frame.
    QString Forbidden() const { return forbidden_; }
    // A name the connected unit takes in Latin letters: its length limit holds for the text as
    // it is sent (transliterated), not as typed.
    bool SentInLatin() const { return sentInLatin_; }
    void SetSentInLatin(bool latin) { sentInLatin_ = latin; }
    // The text as it goes to the unit: transliterated for a name sent in Latin letters.
    QString SentText(const QString& text) const;

    const QList<Item>& Items() const { return items_; }
    // Replaces the items and keeps the chosen value.
    void SetItems(const QList<Item>& items);
    // Position of the item carrying the value; -1 when none does.
    int SelectedIndex() const;
    int CodeAt(int index) const { return index >= 0 && index < items_.size() ? items_[index].code : -1; }
    // What a selector puts on the wire: the chosen value, or the first item when none was ever
    // chosen, so that -1 never reaches the device.
    int WireValue() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // A value entered by the user: refused (false, nothing changes) outside the range, for a
    // text longer than allowed or holding a forbidden character, for a code no item carries.
    bool SetUserValue(int value);
    bool SetUserText(const QString& text);
    bool SelectUserIndex(int index) { return SetUserValue(CodeAt(index)); }
    // Why a user value would be refused; empty when it would be accepted. Every text that
    // reaches the unit (window, configuration file, JSON upload) passes this one check: code page
    // 1251, the length as sent, no character that breaks a frame or a file line.
    QString CheckUserValue(int value) const;
    QString CheckUserText(const QString& text) const;

    // A value given by the device or set by a rule, kept exactly.
    void SetValue(int value);
    void SetText(const QString& text);

signals:
    // Value, text or choice changed, whoever changed it.
    void valueChanged();
    // The user (or a file, as a user would) gave a value that was accepted.
    void userEdited();
    void enabledChanged(bool enabled);
    void rangeChanged();
    void itemsChanged();

private:
    Kind kind_;
    int value_ = 0;
    QString text_;
    int minimum_ = 0;
    int maximum_ = 0;
    int maxLength_ = 0;
    QString forbidden_;
    bool sentInLatin_ = false;
    QList<Item> items_;
    bool enabled_ = true;
};

}  // namespace corvex
