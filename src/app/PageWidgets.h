#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <type_traits>

#include "app/FieldBinding.h"
#include "configfile/ConfigFile.h"
#include "i18n/Texts.h"
#include "settings/DeviceSettings.h"
#include "settings/SettingField.h"

// Small builders shared by the settings pages. Every control carries its object name: the
// window finds it by that name for the language, the gating and the enabling rules.
namespace corvex::page {

// The English text a control shows until the window applies the chosen language.
inline QString En(int id) { return Texts::Text(id, Texts::English); }

template <typename W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

inline QLabel* Label(const QString& name, const QString& text) { return Named(new QLabel(text), name); }

inline QGroupBox* Group(const QString& name, const QString& title) { return Named(new QGroupBox(title), name); }

// An editor named and bound both ways to its setting.
template <typename W>
W* Bound(SettingField* field) {
    auto* w = Named(new W, field->ControlName());
    // A list grows with its longest item in the language chosen later, not the first one.
    if constexpr (std::is_base_of_v<QComboBox, W>) w->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FieldBinding::Bind(w, field);
    return w;
}

// The read or upload button of one settings group.
inline QPushButton* GroupButton(DeviceSettings& s, const QString& name, bool upload) {
    auto* b = Named(new QPushButton(En(upload ? 601 : 600)), name);
    QObject::connect(b, &QPushButton::clicked, b, [&s, name, upload] {
        upload ? s.UploadBtnsClick(name) : s.ReadBtnsClick(name);
    });
    return b;
}

// The large "Read from device" / "Upload to device" pair: everything the unit holds, the same
// two operations on both settings pages. After a file was loaded, the upload writes only what
// differs from the unit.
inline QHBoxLayout* LargeButtons(DeviceSettings& s, ConfigFile& config, const QString& readName,
                                 const QString& uploadName) {
    auto* row = new QHBoxLayout;
    auto* readAll = Named(new QPushButton(En(106)), readName);
    auto* uploadAll = Named(new QPushButton(En(107)), uploadName);
    QObject::connect(readAll, &QPushButton::clicked, readAll, [&s] { s.ReadSetupBtnClick(); });
    QObject::connect(uploadAll, &QPushButton::clicked, uploadAll, [&config] { config.UploadToDevice(); });
    row->addWidget(readAll);
    row->addWidget(uploadAll);
    row->addStretch();
    return row;
}

}  // namespace corvex::page
