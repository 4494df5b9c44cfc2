#pragma once

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;

namespace corvex {

class SettingField;

// Binds a control to its setting model both ways: what a reply or a rule puts into the model
// shows at once (a value outside the user range included), what the user enters goes into the
// model, and an entry the model refuses is taken back. The enabled state follows the model.
class FieldBinding {
public:
    static void Bind(QSpinBox* box, SettingField* field);
    static void Bind(QSlider* slider, SettingField* field);
    static void Bind(QLineEdit* edit, SettingField* field);
    static void Bind(QCheckBox* box, SettingField* field);
    // Items in English with their codes as item data; the window translates them in place.
    static void Bind(QComboBox* box, SettingField* field);
    // Radio buttons whose ids are the item indexes.
    static void Bind(QButtonGroup* group, SettingField* field);
};

}  // namespace corvex
