#include "app/InOutPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/FieldBinding.h"
#include "app/PageWidgets.h"
#include "app/RowSet.h"
#include "app/SectionTabs.h"
#include "i18n/Texts.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "tool/ServiceTool.h"

namespace corvex {
using namespace page;
namespace {

// A column's caption above its editors: wraps onto a second line when the window is narrow
// (the inputs of a unit before generation 4 have two pairs of buttons per row).
QLabel* Header(const QString& name, const QString& text) {
    auto* l = Label(name, text);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    return l;
}

QCheckBox* BoundCheck(SettingField* field) {
    auto* w = Named(new QCheckBox, field->ControlName());
    FieldBinding::Bind(w, field);
    return w;
}

}  // namespace

InOutPage::InOutPage(ServiceTool& tool, QWidget* parent)
    : QWidget(parent), tool_(tool) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    // "Read from device" / "Upload to device" above every section; the window adds the
    // template to this row.
    auto* actions = LargeButtons(tool_.Settings(), tool_.Config(), QStringLiteral("ReadInBtn"), QStringLiteral("UploadInBtn"));
    actions->setObjectName(QStringLiteral("PageActions"));
    v->addLayout(actions);

    // Inputs, outputs with what triggers them, and the input dependency with EN 81-28: each a
    // section of its own at the page's full width, so that none needs a scroll bar at the
    // window's default size.
    sections_ = new SectionTabs(QStringLiteral("InOutSections"));
    sections_->AddSection(QStringLiteral("InputsSec"), 1503, {BuildInputs()});
    sections_->AddSection(QStringLiteral("OutputsSec"), 1504, {BuildOutputs(), BuildTriggers()});
    sections_->AddSection(QStringLiteral("DependencySec"), 1505, {BuildDependency()});
    v->addWidget(sections_, 1);

    connect(&tool_.Settings(), &DeviceSettings::focusRequested, this, [this](const QString& name) {
        if (auto* w = findChild<QWidget*>(name)) {
            sections_->ShowSectionOf(w);
            w->setFocus();
        }
    });
}

QWidget* InOutPage::BuildInputs() {
    InOutGroups& io = tool_.Settings().InOut();
    auto* box = Group(QStringLiteral("InputsGB"), En(150));
    auto* v = new QVBoxLayout(box);
    auto* g = new QGridLayout;
    // Columns: label, filter, name, its buttons, restore flag, its buttons.
    g->addWidget(Header(QStringLiteral("InputFilterLbl"), En(35)), 0, 1);
    g->addWidget(Header(QStringLiteral("InTxtLbl"), En(40)), 0, 2);
    g->addWidget(Header(QStringLiteral("InformAtRestoreInL"), En(45)), 0, 5);
    const int labels[] = {14, 15, 51, 52};
    // Inputs 3 and 4 are rows of the same grid, so they stay in its columns; they show and
    // hide together under one name.
    auto* inputs34 = new RowSet(QStringLiteral("Inputs34P"), box);
    for (int i = 0; i < 4; ++i) {
        const InOutGroups::Input& in = io.Inputs()[i];
        const QString n = QString::number(i + 1);
        const int r = i + 1;
        QWidget* row[] = {Label((i < 2 ? QStringLiteral("In%1Lbl") : QStringLiteral("In%1L")).arg(n), En(labels[i])),
                          Bound<QSpinBox>(in.filter), Bound<QLineEdit>(in.name), BoundCheck(in.restore)};
        const int columns[] = {0, 1, 2, 5};
        for (int c = 0; c < 4; ++c) g->addWidget(i < 2 ? row[c] : inputs34->Add(row[c]), r, columns[c]);
        if (i < 2) {
            // Before generation 4 names and restore flags have buttons of their own.
            g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("ReadIn%1TxtBtn").arg(n), false), r, 3);
            g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("UploadIn%1TxtBtn").arg(n), true), r, 4);
            g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("ReadIn%1RestoreBtn").arg(n), false), r, 6);
            g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("UploadIn%1RestoreBtn").arg(n), true), r, 7);
        }
    }
    v->addLayout(g);
    // Every input setting at once, under a line and with the group's name, apart from the
    // buttons of single rows.
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    v->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Label(QStringLiteral("InputsAllL"), En(150)));
    buttons->addWidget(GroupButton(tool_.Settings(), QStringLiteral("ReadInputsBtn"), false));
    buttons->addWidget(GroupButton(tool_.Settings(), QStringLiteral("UploadInputsBtn"), true));
    v->addLayout(buttons);
    return box;
}

QWidget* InOutPage::BuildDependency() {
    InOutGroups& io = tool_.Settings().InOut();
    auto* box = Group(QStringLiteral("InFromInGB"), En(632));
    auto* v = new QVBoxLayout(box);
    auto* g = new QGridLayout;
    g->addWidget(Label(QStringLiteral("In1FromIn2L"), En(633)), 0, 0);
    g->addWidget(Bound<QComboBox>(io.In1FromIn2CBox), 0, 1);
    g->addWidget(Label(QStringLiteral("In2FromIn1L"), En(634)), 1, 0);
    g->addWidget(Bound<QComboBox>(io.In2FromIn1CBox), 1, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);

    auto* en = Group(QStringLiteral("EN81_28GBox"), En(913));
    auto* eg = new QGridLayout(en);
    const struct {
        const char* label;
        int text;
        QWidget* editor;
    } rows[] = {{"BypassHoldL", 644, Bound<QSpinBox>(io.BypassAfterSE)},
                {"SoundAlarmLbl", 650, Bound<QComboBox>(io.SoundAlarmCBox)},
                {"AlarmSignalTimeoutL", 651, Bound<QSpinBox>(io.AlarmSignalTimeoutSE)},
                {"BypassInputL", 649, Bound<QComboBox>(io.BypassInputCBox)}};
    for (int r = 0; r < 4; ++r) {
        eg->addWidget(Label(QLatin1String(rows[r].label), En(rows[r].text)), r, 0);
        eg->addWidget(rows[r].editor, r, 1);
    }
    // The group's buttons beside its first row, as on the settings page: no row of their own.
    eg->addWidget(GroupButton(tool_.Settings(), QStringLiteral("ReadEN8128Btn"), false), 0, 2);
    eg->addWidget(GroupButton(tool_.Settings(), QStringLiteral("UploadEN8128Btn"), true), 0, 3);
    eg->setColumnStretch(1, 1);
    v->addWidget(en);
    return box;
}

QWidget* InOutPage::BuildOutputs() {
    InOutGroups& io = tool_.Settings().InOut();
    auto* box = Group(QStringLiteral("OutputsGB"), En(151));
    auto* v = new QVBoxLayout(box);
    auto* g = new QGridLayout;
    g->addWidget(Header(QStringLiteral("NumOutModeLbl"), En(37)), 0, 1);
    g->addWidget(Header(QStringLiteral("NumOutTimeLbl"), En(38)), 0, 2);
    g->addWidget(Header(QStringLiteral("OutTxtLbl"), En(47)), 0, 3);
    g->addWidget(Header(QStringLiteral("InformAtRestoreOutL"), En(45)), 0, 4);
    const int labels[] = {18, 19, 20};
    // Output 3 is a row of the same grid, shown and hidden under its own name.
    auto* out3 = new RowSet(QStringLiteral("Out3P"), box);
    for (int i = 0; i < 3; ++i) {
        const InOutGroups::Output& out = io.Outputs()[i];
        const QString n = QString::number(i + 1);
        QWidget* row[] = {Label(QStringLiteral("Out%1Lbl").arg(n), En(labels[i])),
                          Bound<QComboBox>(out.mode),
                          Bound<QSpinBox>(out.time),
                          Bound<QLineEdit>(out.name),
                          BoundCheck(out.restore),
                          GroupButton(tool_.Settings(), QStringLiteral("ReadOut%1Btn").arg(n), false),
                          GroupButton(tool_.Settings(), QStringLiteral("UploadOut%1Btn").arg(n), true)};
        for (int c = 0; c < 7; ++c) g->addWidget(i < 2 ? row[c] : out3->Add(row[c]), i + 1, c);
    }
    v->addLayout(g);
    return box;
}

QWidget* InOutPage::BuildTriggers() {
    InOutGroups& io = tool_.Settings().InOut();
    auto* box = Group(QStringLiteral("OFI_GroupBox"), En(205));
    auto* g = new QGridLayout(box);
    g->addWidget(Label(QStringLiteral("OFI_Label_1"), En(206)), 0, 0);
    g->addWidget(Bound<QComboBox>(io.Out1FromInCBox), 0, 1);
    g->addWidget(Label(QStringLiteral("OFI_Label_2"), En(207)), 1, 0);
    g->addWidget(Bound<QComboBox>(io.Out2FromInCBox), 1, 1);
    g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("ReadOutsFromInputsBtn"), false), 0, 2);
    g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("UploadOutsFromInputsBtn"), true), 0, 3);
    g->setColumnStretch(1, 1);
    return box;
}

}  // namespace corvex
