/*
 * Assembles the setup page: a row of large read and upload buttons, then a vertical splitter with
 * the settings sections above and a host for the phone table below. BuildSettings creates each
 * editor, names it after its setting field's ControlName, binds it to that field with
 * FieldBinding::Bind, and gives most rows their own Read and Upload buttons. The editors are
 * grouped, and the groups are spread over four SectionTabs sections. The layouts kept in members
 * during BuildSettings let SetPhoneTableWidget, SetClockWidget and SetVoiceRecorderWidget add
 * widgets the window supplies later. A focus request from the settings model looks up the control
 * by that same object name.
 */
#include "app/SetupPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QSlider>
#include <QSpinBox>

#include "app/FieldBinding.h"
#include "app/PageWidgets.h"
#include "app/SectionTabs.h"
#include "i18n/Texts.h"
#include "settings/DeviceSettings.h"
#include "settings/SetupGroups.h"
#include "tool/ServiceTool.h"

namespace corvex {
using namespace page;
SetupPage::SetupPage(ServiceTool& tool, QWidget* parent)
    : QWidget(parent), tool_(tool) {
    auto* table = new QWidget;
    tableArea_ = new QVBoxLayout(table);
    tableArea_->setContentsMargins(0, 0, 0, 0);
    // Only when a phone table is put on this page (the window gives it a page of its own).
    table->hide();
    // Kept so SetPhoneTableWidget can show the host once it holds a table.
    tableBox_ = table;

    // Settings above, the phone grid below at the page's full width; the technician drags the
    // border to give either more room.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("SetupSplitter"));
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(BuildSettings());
    splitter->addWidget(table);
    splitter->setStretchFactor(0, 1);
    // Equal stretch factors give both panes an equal share of any extra height.
    splitter->setStretchFactor(1, 1);
    table->setMinimumHeight(250);  // at least the five basic slots stay in view
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(4);
    // "Read from device" / "Upload to device" above every section; the window adds the
    // template to this row.
    auto* actions = LargeButtons(tool_.Settings(), tool_.Config(), QStringLiteral("ReadSetupBtn"), QStringLiteral("UploadSetupBtn"));
    actions->setObjectName(QStringLiteral("PageActions"));
    page->addLayout(actions);
    page->addWidget(splitter, 1);

    DeviceSettings& settings = tool_.Settings();
    // The request carries an object name, so it only works because the editors were named with
    // ControlName; an unknown name is ignored. The section is brought forward before focus so the
    // control is in view.
    connect(&settings, &DeviceSettings::focusRequested, this, [this](const QString& name) {
        if (auto* w = findChild<QWidget*>(name)) {
            sections_->ShowSectionOf(w);
            w->setFocus();
        }
    });
}

QWidget* SetupPage::BuildSettings() {
    SetupGroups& s = tool_.Settings().Setup();
    // Sections of groups, each a full-width column that fits the window's default size: the
    // unit itself and its reports; calls, SMS and sound; the mobile network; the voice file.
    sections_ = new SectionTabs(QStringLiteral("SetupSections"));

    // Label, editor, Read, Upload per row.
    const auto row = [this](QGridLayout* g, QWidget* label, QWidget* editor, const QString& group) {
        // Reading rowCount makes each call append a new row.
        const int r = g->rowCount();
        // The editors take the room the window gives, the buttons keep their size.
        g->setColumnStretch(1, 1);
        // A null label leaves column 0 of that row empty.
        if (label) g->addWidget(label, r, 0);
        g->addWidget(editor, r, 1);
        // The button names come from the group, so "DevName" gives "ReadDevNameBtn" and
        // "UploadDevNameBtn". The flag is false for Read and true for Upload.
        g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("Read") + group + QStringLiteral("Btn"), false), r, 2);
        g->addWidget(GroupButton(tool_.Settings(), QStringLiteral("Upload") + group + QStringLiteral("Btn"), true), r, 3);
    };

    auto* general = Group(QStringLiteral("GeneralSettingsGB"), QString());
    auto* g = new QGridLayout(general);
    // Kept so SetClockWidget can add the clock below these rows later.
    generalGrid_ = g;
    auto* name = Named(new QLineEdit, s.DeviceNameEdit->ControlName());
    FieldBinding::Bind(name, s.DeviceNameEdit);
    row(g, Label(QStringLiteral("DeviceNameL"), En(13)), name, QStringLiteral("DevName"));
    auto* duration = Named(new QSpinBox, s.DurationOfConversationSE->ControlName());
    FieldBinding::Bind(duration, s.DurationOfConversationSE);
    row(g, Label(QStringLiteral("DurationCallLbl"), En(30)), duration, QStringLiteral("DurationOfConvers"));
    auto* attempts = Named(new QSpinBox, s.AttemptsForCallSE->ControlName());
    FieldBinding::Bind(attempts, s.AttemptsForCallSE);
    row(g, Label(QStringLiteral("CallAttemptsLbl"), En(31)), attempts, QStringLiteral("AttemptsForCall"));

    auto* report = Group(QStringLiteral("AutoReportGB"), En(631));
    auto* rg = new QGridLayout(report);
    auto* period = Named(new QSpinBox, s.AutomaticReportSE->ControlName());
    FieldBinding::Bind(period, s.AutomaticReportSE);
    // The report type beside the period, in the same row as its buttons: one row for the
    // whole group.
    auto* periodAndType = new QWidget;
    auto* pt = new QHBoxLayout(periodAndType);
    pt->setContentsMargins(0, 0, 0, 0);
    pt->addWidget(period, 1);
    auto* typeBox = Group(s.ReportTypeGB->ControlName(), QString());
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->setContentsMargins(8, 2, 8, 2);
    auto* types = new QButtonGroup(typeBox);
    const char* radioNames[] = {"ReportTypeOffRB", "ReportTypeSmsRB", "ReportTypeCallRB"};
    // Button id i matches index i of ReportTypeGB->Items(), which must hold at least three
    // entries.
    for (int i = 0; i < 3; ++i) {
        auto* radio =
            Named(new QRadioButton(En(s.ReportTypeGB->Items()[i].textId)), QLatin1String(radioNames[i]));
        types->addButton(radio, i);
        typeLayout->addWidget(radio);
    }
    FieldBinding::Bind(types, s.ReportTypeGB);
    pt->addWidget(typeBox);
    row(rg, Label(QStringLiteral("AutomaticReportLbl"), En(32)), periodAndType, QStringLiteral("AutomaticReport"));
    // The tab captions use text ids 1500, 1501, 1502 and 60 in English until the window applies
    // the language.
    sections_->AddSection(QStringLiteral("SetupGeneralSec"), 1500, {general, report});

    auto* extra = Group(QStringLiteral("ExtraParamsGB"), QString());
    auto* eg = new QGridLayout(extra);
    auto* dialing = Named(new QComboBox, s.DialingModeCBox->ControlName());
    FieldBinding::Bind(dialing, s.DialingModeCBox);
    row(eg, Label(QStringLiteral("DialingModeLbl"), En(41)), dialing, QStringLiteral("DialingMode"));
    auto* power = Named(new QSpinBox, s.PowerSupplyFilterSE->ControlName());
    FieldBinding::Bind(power, s.PowerSupplyFilterSE);
    row(eg, Label(QStringLiteral("SendSMSOnLossExtPowerLbl"), En(42)), power,
        QStringLiteral("PowerFaultSMS"));
    // Generation 4 shows the check box in place of the selector; both share the buttons.
    auto* acknowledge = new QWidget;
    // The selector and the check box share one cell and one pair of buttons; which one shows is
    // left to the window.
    auto* ah = new QHBoxLayout(acknowledge);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* ackBox = Named(new QComboBox, s.AcknowledgeSMSCBox->ControlName());
    FieldBinding::Bind(ackBox, s.AcknowledgeSMSCBox);
    auto* replyUnknown = Named(new QCheckBox(En(43)), s.SmsReplyToUnknown->ControlName());
    FieldBinding::Bind(replyUnknown, s.SmsReplyToUnknown);
    ah->addWidget(ackBox);
    ah->addWidget(replyUnknown);
    row(eg, Label(QStringLiteral("AcknowledgeSMSLbl"), En(43)), acknowledge,
        QStringLiteral("AcknowledgeSMS"));
    auto* gprs = Group(QStringLiteral("GprsGB"), En(915));
    auto* ng = new QGridLayout(gprs);
    auto* enable = Named(new QCheckBox(QStringLiteral("IoT Cloud")), s.GprsEnableCB->ControlName());
    FieldBinding::Bind(enable, s.GprsEnableCB);
    // The check box spans columns 0 and 1 beside the GPRS buttons. The fields below span columns 1
    // to 3 because they have no buttons of their own.
    ng->addWidget(enable, 0, 0, 1, 2);
    ng->addWidget(GroupButton(tool_.Settings(), QStringLiteral("ReadGprsBtn"), false), 0, 2);
    ng->addWidget(GroupButton(tool_.Settings(), QStringLiteral("UploadGprsBtn"), true), 0, 3);
    const struct {
        const char* label;
        const char* text;  // a name the same in every language
        int textId;
        SettingField* field;
    } texts[] = {{"GprsApnLbl", "APN", 0, s.GprsApnEdit},
                 {"GprsUserNameLbl", nullptr, 1415, s.GprsUserNameEdit},
                 {"GprsPasswordLbl", nullptr, 1416, s.GprsPasswordEdit}};
    for (const auto& t : texts) {
        auto* edit = Named(new QLineEdit, t.field->ControlName());
        FieldBinding::Bind(edit, t.field);
        // The password editor masks what is typed.
        if (t.field == s.GprsPasswordEdit) edit->setEchoMode(QLineEdit::Password);
        const int r = ng->rowCount();
        // A textId of 0 selects the literal text, as for "APN", which reads the same in every
        // language.
        ng->addWidget(Label(QLatin1String(t.label), t.textId ? En(t.textId) : QLatin1String(t.text)), r, 0);
        ng->addWidget(edit, r, 1, 1, 3);
    }
    auto* networkType = Named(new QComboBox, s.GprsTypeNetworkCBox->ControlName());
    FieldBinding::Bind(networkType, s.GprsTypeNetworkCBox);
    // Taken after the loop so the network choice goes below the three text fields, with the note
    // on the row after it.
    const int nr = ng->rowCount();
    ng->addWidget(Label(QStringLiteral("GprsTypeNetL"), En(925)), nr, 0);
    ng->addWidget(networkType, nr, 1, 1, 3);
    // The operator's note under the choice, across the group, wrapped to its width.
    auto* lteNote = Label(QStringLiteral("NetworkLTELbl"), En(121));
    lteNote->setWordWrap(true);
    ng->addWidget(lteNote, nr + 1, 0, 1, 4);
    // The editors take the room the buttons leave.
    ng->setColumnStretch(1, 1);

    auto* sound = Group(QStringLiteral("SoundSettingsGB"), QString());
    auto* sg = new QGridLayout(sound);
    auto* mic = Named(new QSlider(Qt::Horizontal), s.MicrophoneGainTrB->ControlName());
    auto* speaker = Named(new QSlider(Qt::Horizontal), s.SpeakerVolumeTrB->ControlName());
    for (QSlider* slider : {mic, speaker}) {
        slider->setTickPosition(QSlider::TicksBelow);
        // A page step of 1 makes clicking the groove or pressing Page Up/Down move one step.
        slider->setPageStep(1);
    }
    FieldBinding::Bind(mic, s.MicrophoneGainTrB);
    FieldBinding::Bind(speaker, s.SpeakerVolumeTrB);
    sg->addWidget(Label(QStringLiteral("MicrophoneGainLbl"), En(1417)), 0, 0);
    sg->addWidget(mic, 0, 1);
    sg->addWidget(GroupButton(tool_.Settings(), QStringLiteral("ReadSoundSetsBtn"), false), 0, 2);
    // The speaker row gets no buttons; the pair in the microphone row serves the whole sound
    // group.
    sg->addWidget(GroupButton(tool_.Settings(), QStringLiteral("UploadSoundSetsBtn"), true), 0, 3);
    sg->addWidget(Label(QStringLiteral("SpeakerVolumeLbl"), En(1418)), 1, 0);
    sg->addWidget(speaker, 1, 1);
    sections_->AddSection(QStringLiteral("SetupCallsSec"), 1501, {extra, sound});
    sections_->AddSection(QStringLiteral("SetupNetworkSec"), 1502, {gprs});

    auto* files = Group(QStringLiteral("SoundFilesGB"), En(60));
    auto* fv = new QVBoxLayout(files);
    auto* fg = new QGridLayout;
    auto* attach = Named(new QComboBox, s.SndFileAttachToCB->ControlName());
    FieldBinding::Bind(attach, s.SndFileAttachToCB);
    row(fg, Label(QStringLiteral("SndFileAttLbl"), En(61)), attach, QStringLiteral("SndFileSettings"));
    fv->addLayout(fg);
    // Kept so SetVoiceRecorderWidget can place the recorder under the attachment row.
    recorderArea_ = new QVBoxLayout;
    fv->addLayout(recorderArea_);
    sections_->AddSection(QStringLiteral("SetupVoiceSec"), 60, {files});
    return sections_;
}

void SetupPage::SetPhoneTableWidget(QWidget* table) {
    // A null table leaves the host hidden.
    if (!table) return;
    tableArea_->addWidget(table);
    tableBox_->show();
}

void SetupPage::SetClockWidget(QWidget* clock) {
    // The clock becomes a new row spanning all four columns, below whatever rows the grid holds
    // when this is called.
    if (clock) generalGrid_->addWidget(clock, generalGrid_->rowCount(), 0, 1, 4);
}

void SetupPage::SetVoiceRecorderWidget(QWidget* recorder) {
    if (recorder) recorderArea_->addWidget(recorder);
}

}  // namespace corvex
