/*
 * Connects Qt editors to SettingField models in both directions. Each Bind first shows the field's
 * state and then shows it again on valueChanged, and also on rangeChanged or itemsChanged where
 * the control has them. The control's enabled state follows enabledChanged, and user entries go
 * back through SetUserValue, SetUserText or SelectUserIndex. When the model refuses a number, a
 * text or a choice, the control is redrawn from the model. Redraws run under QSignalBlocker where
 * the control would otherwise emit its own change signal back into the field.
 */
#include "app/FieldBinding.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "i18n/Texts.h"
#include "settings/SettingField.h"

namespace corvex {
namespace {

// A device value outside the user range is shown as it is, not clamped by the control.
template <typename Ranged>
void ShowNumber(Ranged* w, const SettingField* f) {
    const QSignalBlocker quiet(w);
    // Example: a field with range 1..60 and a device value of 90 gives the control the range
    // 1..90, so 90 shows instead of being clamped to 60.
    w->setRange(std::min(f->Minimum(), f->Value()), std::max(f->Maximum(), f->Value()));
    w->setValue(f->Value());
}

template <typename Ranged>
void BindNumber(Ranged* w, SettingField* f) {
    const auto show = [w, f] { ShowNumber(w, f); };
    show();
    w->setEnabled(f->Enabled());
    QObject::connect(f, &SettingField::valueChanged, w, show);
    QObject::connect(f, &SettingField::rangeChanged, w, show);
    QObject::connect(f, &SettingField::enabledChanged, w, &QWidget::setEnabled);
    // If SetUserValue refuses, ShowNumber puts the model's value back, and its blocker keeps that
    // reset from re-entering this slot.
    QObject::connect(w, &Ranged::valueChanged, f, [w, f](int value) {
        if (!f->SetUserValue(value)) ShowNumber(w, f);
    });
}

void ShowChoice(QComboBox* box, const SettingField* f) {
    const QSignalBlocker quiet(box);
    const QList<SettingField::Item>& items = f->Items();
    // Items the window already translated stay; only the count follows the model.
    while (box->count() > items.size()) box->removeItem(box->count() - 1);
    for (qsizetype i = box->count(); i < items.size(); ++i)
        box->addItem(Texts::Text(items[i].textId, Texts::English), items[i].code);
    box->setCurrentIndex(f->SelectedIndex());
}

void ShowRadio(QButtonGroup* group, const SettingField* f) {
    const QSignalBlocker quiet(group);
    const int index = f->SelectedIndex();
    // An exclusive group cannot show "none chosen" otherwise.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) {
        const QSignalBlocker quietButton(b);
        b->setChecked(group->id(b) == index);
    }
    group->setExclusive(true);
}

}  // namespace

void FieldBinding::Bind(QSpinBox* box, SettingField* field) {
    BindNumber(box, field);
}

void FieldBinding::Bind(QSlider* slider, SettingField* field) {
    BindNumber(slider, field);
}

void FieldBinding::Bind(QLineEdit* edit, SettingField* field) {
    const auto show = [edit, field] {
        // A longer text from the device is shown whole.
        edit->setMaxLength(std::max<int>(field->MaxLength(), field->TextValue().size()));
        // textEdited fires only on user edits, so this setText needs no blocker and does not echo
        // back into the field.
        if (edit->text() != field->TextValue()) edit->setText(field->TextValue());
    };
    show();
    edit->setEnabled(field->Enabled());
    QObject::connect(field, &SettingField::valueChanged, edit, show);
    QObject::connect(field, &SettingField::enabledChanged, edit, &QWidget::setEnabled);
    QObject::connect(edit, &QLineEdit::textEdited, field, [edit, field](const QString& text) {
        if (field->SetUserText(text)) return;
        // A refused text is replaced by the model's text and the cursor moves one position left of
        // where it was; min keeps it within the shorter text.
        const int cursor = edit->cursorPosition();
        edit->setText(field->TextValue());
        edit->setCursorPosition(std::min(cursor - 1, int(field->TextValue().size())));
    });
}

void FieldBinding::Bind(QCheckBox* box, SettingField* field) {
    const auto show = [box, field] {
        const QSignalBlocker quiet(box);
        box->setChecked(field->Checked());
    };
    show();
    box->setEnabled(field->Enabled());
    QObject::connect(field, &SettingField::valueChanged, box, show);
    QObject::connect(field, &SettingField::enabledChanged, box, &QWidget::setEnabled);
    QObject::connect(box, &QCheckBox::toggled, field, [field](bool on) { field->SetUserValue(on ? 1 : 0); });
}

void FieldBinding::Bind(QComboBox* box, SettingField* field) {
    const auto show = [box, field] { ShowChoice(box, field); };
    show();
    box->setEnabled(field->Enabled());
    QObject::connect(field, &SettingField::valueChanged, box, show);
    QObject::connect(field, &SettingField::itemsChanged, box, show);
    QObject::connect(field, &SettingField::enabledChanged, box, &QWidget::setEnabled);
    QObject::connect(box, &QComboBox::currentIndexChanged, field, [box, field](int index) {
        // An index of -1, which means nothing is selected, never reaches the model; instead the
        // box is redrawn from the model.
        if (index < 0 || !field->SelectUserIndex(index)) ShowChoice(box, field);
    });
}

void FieldBinding::Bind(QButtonGroup* group, SettingField* field) {
    const auto show = [group, field] { ShowRadio(group, field); };
    show();
    QObject::connect(field, &SettingField::valueChanged, group, show);
    QObject::connect(field, &SettingField::enabledChanged, group, [group](bool on) {
        for (QAbstractButton* b : group->buttons()) b->setEnabled(on);
    });
    // idClicked carries the button id, which these radio buttons use as the item index.
    QObject::connect(group, &QButtonGroup::idClicked, field, [group, field](int id) {
        if (!field->SelectUserIndex(id)) ShowRadio(group, field);
    });
}

}  // namespace corvex
