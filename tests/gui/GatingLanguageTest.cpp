/*
 * Checks how the main window gates controls on the firmware and hardware versions a unit reports,
 * and how every caption follows the language box. AddPageControls plants extra named widgets on
 * the setup and inputs pages after the window is built, then calls ApplyLanguage so the window
 * fills them in. The parameterized test sets the in-process device's versions before Make and
 * opens the "SIM" port, then compares each control with one GatingCase row. Other tests feed
 * identity frames straight into the session's dispatcher, or switch LanguageCBox and compare texts
 * with Texts::Text by text id and language index.
 */
#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "WindowFixture.h"
#include "app/NamedControls.h"
#include "settings/DeviceSettings.h"
#include "i18n/Texts.h"
#include "link/Frame.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// Creates a W on page, gives it the object name Find looks up, and appends it to the page's
// layout. The page must already have a layout, since layout() is used unchecked. The widget is
// returned so a caller can chain a call such as setEnabled.
template <typename W>
W* Add(QWidget* page, const char* name) {
    auto* w = new W(page);
    w->setObjectName(QLatin1String(name));
    page->layout()->addWidget(w);
    return w;
}

// A few controls of every kind the later pages bring, added after the window was built.
void AddPageControls(TQVServMainF& w) {
    // TabPage finds the page widget by object name; both pages must exist in the built window.
    QWidget* setup = w.TabPage("SetupTab");
    QWidget* in = w.TabPage("InTab");
    Add<QGroupBox>(setup, "ExtraParamsGB");
    Add<QLabel>(setup, "AcknowledgeSMSLbl");
    Add<QComboBox>(setup, "AcknowledgeSMSCBox");
    Add<QCheckBox>(setup, "SmsReplyToUnknown");
    // The report label and period start disabled, so the gating test's check that the period is
    // enabled shows the window enabled it, not the default.
    Add<QLabel>(setup, "AutomaticReportLbl")->setEnabled(false);
    Add<QSpinBox>(setup, "AutomaticReportSE")->setEnabled(false);
    Add<QGroupBox>(setup, "AutoReportGB");
    Add<QGroupBox>(setup, "ReportTypeGB");
    Add<QGroupBox>(setup, "GprsGB");
    Add<QComboBox>(setup, "GprsTypeNetworkCBox");
    Add<QDateTimeEdit>(setup, "DeviceDateE");
    Add<QSpinBox>(setup, "DurationOfConversationSE");
    Add<QPushButton>(setup, "ReadDurationOfConversBtn");
    Add<QSpinBox>(in, "In1FilterSE");
    Add<QSpinBox>(in, "In2FilterSE");
    Add<QComboBox>(in, "Out1FromInCBox");
    Add<QComboBox>(in, "Out2NumModeCBox");
    Add<QComboBox>(in, "DialingModeCBox");
    Add<QPushButton>(in, "SetActionOut1Btn");
    Add<QWidget>(in, "Inputs34P");
    Add<QLabel>(in, "StepupVoltageL");
    // Runs after the widgets exist so they get their captions, items and formats; the lists test
    // reads them right after this call with no unit connected.
    w.ApplyLanguage();
}

// One row of expected outcomes for a firmware/hardware pair. The fields ending in Id are text ids
// given to Texts::Text. filterMax is the maximum of both input filter spin boxes, and triggerItems
// is the item count of Out1FromInCBox.
struct GatingCase {
    double firmware, hardware;
    bool extraParams, acknowledgeSelector, replyToUnknown;
    int acknowledgeCaptionId, filterMax, filterHintId;
    bool events, reportType;
    int reportLabelId, reportTitleId, triggerItems;
    bool inputs34, stepup, networkType;
};

// googletest calls this to name a failing parameter, so a failure prints just the two versions.
void PrintTo(const GatingCase& c, std::ostream* os) {
    *os << "firmware " << c.firmware << ", hardware " << c.hardware;
}

// The window fixture, parameterized by one GatingCase row per instance.
class GatingTest : public WindowFixture, public ::testing::WithParamInterface<GatingCase> {};

}  // namespace

TEST_P(GatingTest, VersionDependentControlsFollowTheIdentityReply) {
    const GatingCase c = GetParam();
    // The versions go into the device options before Make and before the port opens, so the device
    // is already set up with them when the port opens.
    device.Options().firmware = c.firmware;
    device.Options().hardware = c.hardware;
    TQVServMainF& w = Make();
    AddPageControls(w);
    UseInProcessDevice();
    ASSERT_TRUE(w.OpenComPort(QStringLiteral("SIM")));

    // isHidden is used instead of isVisible because the window is never shown here; isVisible
    // would be false for every control.
    EXPECT_EQ(!Find("ExtraParamsGB")->isHidden(), c.extraParams);
    EXPECT_EQ(!Find("AcknowledgeSMSCBox")->isHidden(), c.acknowledgeSelector);
    EXPECT_EQ(!Find("SmsReplyToUnknown")->isHidden(), c.replyToUnknown);
    // Language 1 is the one the freshly made window is checked against; the test switches to 0
    // further down.
    EXPECT_EQ(Find<QLabel>("AcknowledgeSMSLbl")->text(), Texts::Text(c.acknowledgeCaptionId, 1));
    EXPECT_EQ(Find<QSpinBox>("In1FilterSE")->maximum(), c.filterMax);
    EXPECT_EQ(Find<QSpinBox>("In2FilterSE")->maximum(), c.filterMax);
    EXPECT_EQ(Find("In1FilterSE")->toolTip(), Texts::Text(c.filterHintId, 1));
    // The events tab is checked through the tab widget, and the GPRS group goes with the same
    // flag. In the rows, both are off below 4.10 and on from it.
    EXPECT_EQ(TabVisible("EventsTab"), c.events);
    EXPECT_EQ(!Find("GprsGB")->isHidden(), c.events);
    EXPECT_EQ(!Find("ReportTypeGB")->isHidden(), c.reportType);
    EXPECT_EQ(Find<QLabel>("AutomaticReportLbl")->text(), Texts::Text(c.reportLabelId, 1));
    EXPECT_EQ(Find<QGroupBox>("AutoReportGB")->title(), Texts::Text(c.reportTitleId, 1));
    // Without a report type the period is always editable.
    if (!c.reportType) {
        // Rows without a report type (2.10, 1.18, 2.03, 4.00, 4.15) must leave the period spin box
        // enabled, although AddPageControls made it disabled.
        EXPECT_TRUE(Find("AutomaticReportSE")->isEnabled());
    }
    // 11 items only for the 4.21/4.3 row; every other row expects 9.
    EXPECT_EQ(Find<QComboBox>("Out1FromInCBox")->count(), c.triggerItems);
    EXPECT_EQ(!Find("Inputs34P")->isHidden(), c.inputs34);
    EXPECT_EQ(!Find("StepupVoltageL")->isHidden(), c.stepup);
    EXPECT_EQ(!Find("GprsTypeNetworkCBox")->isHidden(), c.networkType);

    // The version-dependent captions follow a language change too.
    Find<QComboBox>("LanguageCBox")->setCurrentIndex(0);
    // After switching to language 0, the captions chosen for this version must be given again in
    // that language, not reset to a version-free default.
    EXPECT_EQ(Find<QLabel>("AcknowledgeSMSLbl")->text(), Texts::Text(c.acknowledgeCaptionId, 0));
    EXPECT_EQ(Find<QLabel>("AutomaticReportLbl")->text(), Texts::Text(c.reportLabelId, 0));
    EXPECT_EQ(Find("In2FilterSE")->toolTip(), Texts::Text(c.filterHintId, 0));
    // A language switch rebuilds the texts but must not add or drop trigger items.
    EXPECT_EQ(Find<QComboBox>("Out1FromInCBox")->count(), c.triggerItems);
}

// The rows agree with the threshold test below. For example, ExtraParamsGB is hidden for 2.03 but
// shown for 2.10 and for 1.18, because the 1.x threshold lies at 1.17.
INSTANTIATE_TEST_SUITE_P(
    Versions, GatingTest,
    ::testing::Values(
        // fw, hw: extra, ack selector, reply check box, ack caption, filter max/hint, events, report type,
        // report label/title, trigger items, inputs 3-4, step-up, network type
        GatingCase{4.21, 4.3, true, false, true, 44, 6000, 627, true, true, 32, 631, 11, true, false, true},
        GatingCase{2.10, 2.2, true, true, false, 44, 60, 626, false, false, 631, 0, 9, false, false, false},
        GatingCase{1.18, 1.0, true, true, false, 43, 60, 626, false, false, 631, 0, 9, false, false, false},
        GatingCase{2.03, 2.0, false, false, false, 43, 60, 626, false, false, 631, 0, 9, false, false, false},
        GatingCase{4.00, 4.0, true, false, true, 44, 6000, 627, false, false, 631, 0, 9, false, true, false},
        GatingCase{4.15, 4.0, true, false, true, 44, 6000, 627, true, false, 631, 0, 9, false, true, false},
        GatingCase{5.04, 5.0, true, false, true, 44, 6000, 627, true, true, 32, 631, 9, false, false, false}),
    [](const ::testing::TestParamInfo<GatingCase>& info) {
        // The name generator turns 4.21/4.3 into "Fw421Hw430". qRound copes with 4.21*100 not
        // being exactly 421 in binary, and the result holds only letters and digits, as parameter
        // names must.
        return QStringLiteral("Fw%1Hw%2")
            .arg(qRound(info.param.firmware * 100))
            .arg(qRound(info.param.hardware * 100))
            .toStdString();
    });

// Each control a version shows or hides, just below and exactly at each threshold, as the window
// applies the identity reply (which gives versions to two decimals). Controls the later pages bring are stood in for when missing.
TEST_F(WindowFixture, EveryVersionDependentControlAtItsThreshold) {
    // Each pair of entries straddles one threshold: the first is just below it, the second exactly
    // at it. Hardware varies only where the control depends on it, as with StepupVoltageSE at 4.29
    // against 4.3.
    const struct {
        const char* control;
        double fw, hw;
        bool visible;
    } cases[] = {
        {"ExtraParamsGB", 2.03, 2.0, false},          {"ExtraParamsGB", 2.04, 2.0, true},
        {"ExtraParamsGB", 1.16, 2.0, false},          {"ExtraParamsGB", 1.17, 2.0, true},
        {"In1TxtEdit", 2.01, 2.0, false},             {"In1TxtEdit", 2.02, 2.0, true},
        {"ReadIn1TxtBtn", 3.99, 2.0, true},           {"ReadIn1TxtBtn", 4.00, 4.2, false},
        {"PowerSupplyFilterSE", 2.03, 2.0, false},    {"PowerSupplyFilterSE", 2.04, 2.0, true},
        {"AcknowledgeSMSCBox", 2.04, 2.0, false},     {"AcknowledgeSMSCBox", 2.05, 2.0, true},
        {"AcknowledgeSMSCBox", 3.99, 2.0, true},      {"AcknowledgeSMSCBox", 4.00, 4.2, false},
        {"ReadAcknowledgeSMSBtn", 1.17, 2.0, false},  {"ReadAcknowledgeSMSBtn", 1.18, 2.0, true},
        {"DialingModeCBox", 2.03, 2.0, false},        {"DialingModeCBox", 2.04, 2.0, true},
        {"ReadDialingModeBtn", 1.16, 2.0, false},     {"ReadDialingModeBtn", 1.17, 2.0, true},
        {"In1RestoreCB", 2.07, 2.0, false},           {"In1RestoreCB", 2.08, 2.0, true},
        {"In1RestoreCB", 1.20, 2.0, false},           {"In1RestoreCB", 1.21, 2.0, true},
        {"ReadIn1RestoreBtn", 3.99, 2.0, true},       {"ReadIn1RestoreBtn", 4.00, 4.2, false},
        {"SoundSettingsGB", 3.99, 2.0, false},        {"SoundSettingsGB", 4.00, 4.2, true},
        {"OFI_GroupBox", 3.99, 2.0, false},           {"OFI_GroupBox", 4.00, 4.2, true},
        {"OnboardVoltageSE", 3.99, 2.0, false},       {"OnboardVoltageSE", 4.00, 4.3, true},
        {"StepupVoltageSE", 4.00, 4.29, true},        {"StepupVoltageSE", 4.00, 4.3, false},
        {"ReadFirstFiveBtn", 3.99, 2.0, true},        {"ReadFirstFiveBtn", 4.00, 4.2, false},
        {"GprsGB", 4.09, 4.3, false},                 {"GprsGB", 4.10, 4.3, true},
        {"EventsTab", 4.09, 4.3, false},              {"EventsTab", 4.10, 4.3, true},
        {"SoundFilesGB", 4.10, 4.3, false},           {"SoundFilesGB", 4.11, 4.3, true},
        {"DeviceDateE", 4.13, 4.3, false},            {"DeviceDateE", 4.14, 4.3, true},
        {"SetDeviceRtcBtn", 4.13, 4.3, false},        {"SetDeviceRtcBtn", 4.14, 4.3, true},
        {"ReportTypeGB", 4.15, 4.3, false},           {"ReportTypeGB", 4.16, 4.3, true},
        {"ReportTypeGB", 5.02, 5.0, false},           {"ReportTypeGB", 5.03, 5.0, true},
        {"InFromInGB", 4.17, 4.3, false},             {"InFromInGB", 4.18, 4.3, true},
        {"PatternBtn", 5.04, 5.0, false},             {"PatternBtn", 5.05, 5.0, true},
        {"Inputs34P", 4.21, 4.29, false},             {"Inputs34P", 4.21, 4.3, true},
        {"Inputs34P", 4.21, 4.99, true},              {"Inputs34P", 4.21, 5.0, false},
        {"GprsTypeNetworkCBox", 4.20, 4.3, false},    {"GprsTypeNetworkCBox", 4.21, 4.3, true},
        {"GprsTypeNetworkCBox", 4.21, 4.29, false},   {"GprsTypeNetworkCBox", 5.00, 4.3, false},
    };
    TQVServMainF& w = Make();
    for (const auto& c : cases)
        if (std::string_view(c.control) != "EventsTab" && !Find(c.control)) Add<QWidget>(w.TabPage("SetupTab"), c.control);
    Session& s = w.GetSession();
    for (const auto& c : cases) {
        // The versions are printed with two decimals, so 4.00 becomes "4.00", matching what the
        // unit sends; AppendCrc then adds the frame's checksum.
        const QByteArray reply = "$$90,1,CORVEX FW: " + QByteArray::number(c.fw, 'f', 2) + " HW: " +
                                 QByteArray::number(c.hw, 'f', 2) + " ,";
        s.GetDispatcher().DispatchFrame(AppendCrc(reply), true);
        // The frame must have been parsed before visibility means anything; ASSERT stops the test
        // rather than judging controls against stale versions.
        ASSERT_DOUBLE_EQ(s.Identity().FirmwareVersion(), c.fw);
        // EventsTab has no widget to test for hidden, so its tab visibility stands in.
        const bool shown = std::string_view(c.control) == "EventsTab" ? TabVisible("EventsTab") : !Find(c.control)->isHidden();
        EXPECT_EQ(shown, c.visible) << c.control << " at fw " << c.fw << " hw " << c.hw;
    }
}

// A section of a settings page has its tab while the unit has one of its groups: an early unit
// has no extra parameters, sound, mobile network, voice file or input dependency, so those
// sections go, and they come back for a unit that has them. A control that asks for focus
// brings its section into view.
TEST_F(WindowFixture, SectionsOfTheSettingsPagesFollowTheUnit) {
    TQVServMainF& w = Make();
    Session& s = w.GetSession();
    // Sends an identity frame for the given version strings straight to the dispatcher, with no
    // port open.
    const auto identify = [&s](const QByteArray& fw, const QByteArray& hw) {
        s.GetDispatcher().DispatchFrame(AppendCrc("$$90,1,CORVEX FW: " + fw + " HW: " + hw + " ,"), true);
    };
    // A section counts as shown only if it exists, sits in a tab widget and its tab is visible; a
    // missing widget or tab widget yields false, not a crash.
    const auto shown = [this](const char* name) {
        QWidget* section = Find(name);
        QTabWidget* tabs = section ? NamedControls::TabWidgetOf(section) : nullptr;
        return tabs && tabs->isTabVisible(tabs->indexOf(section));
    };
    // The sections that a 2.00 unit lacks and a 4.21/4.30 unit has.
    const char* const later[] = {"SetupCallsSec", "SetupNetworkSec", "SetupVoiceSec", "DependencySec"};
    identify("2.00", "2.00");
    for (const char* name : {"SetupGeneralSec", "InputsSec", "OutputsSec"}) EXPECT_TRUE(shown(name)) << name;
    for (const char* name : later) EXPECT_FALSE(shown(name)) << name;
    // The same window is identified again as a later unit, so the sections must come back, not
    // just start out shown.
    identify("4.21", "4.30");
    for (const char* name : later) EXPECT_TRUE(shown(name)) << name;

    auto* sections = Find<QTabWidget>("SetupSections");
    ASSERT_TRUE(sections);
    // The sections start at index 0, so a change of current page can only come from the focus
    // request.
    sections->setCurrentIndex(0);
    // The request names a control, and the window must bring forward the section that holds it,
    // here SetupCallsSec.
    emit w.GetTool().Settings().focusRequested(QStringLiteral("PowerSupplyFilterSE"));
    EXPECT_EQ(sections->currentWidget()->objectName(), QStringLiteral("SetupCallsSec"));
}

TEST_F(WindowFixture, SwitchingTheLanguageChangesEveryTextAndKeepsTheChoices) {
    TQVServMainF& w = Make();
    AddPageControls(w);
    auto* mode = Find<QComboBox>("Out2NumModeCBox");
    auto* dialing = Find<QComboBox>("DialingModeCBox");
    // Index 2 carries code 3: a list's codes are not its indices, so a language switch must keep
    // both.
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemData(2).toInt(), 3);
    mode->setCurrentIndex(2);
    dialing->setCurrentIndex(1);
    auto* trigger = Find<QComboBox>("Out1FromInCBox");
    trigger->setCurrentIndex(4);

    // Each switch comes from a different language, and the order ends on language 1, the starting
    // one.
    for (int lang : {0, 2, 1}) {
        SCOPED_TRACE(lang);
        Find<QComboBox>("LanguageCBox")->setCurrentIndex(lang);
        EXPECT_EQ(w.GetSession().GetTexts().LanguageIndex(), lang);
        EXPECT_EQ(Button("RestartBtn")->text(), Texts::Text(108, lang));
        EXPECT_EQ(Find<QGroupBox>("ConfGBox")->title(), Texts::Text(400, lang));
        EXPECT_EQ(Find<QGroupBox>("SysStatusGB")->title(), Texts::Text(152, lang));
        EXPECT_EQ(Find<QLabel>("LangL")->text(), Texts::Text(402, lang));
        EXPECT_EQ(Button("CommOpenCloseBtn")->text(), Texts::Text(101, lang));
        EXPECT_EQ(Tabs()->tabText(TabIndex("SetupTab")), Texts::Text(1, lang));
        EXPECT_EQ(Button("SetActionOut1Btn")->text(), Texts::Text(119, lang));
        EXPECT_EQ(Find("ReadDurationOfConversBtn")->toolTip(), Texts::Text(600, lang));
        // The suffix is text 201 without its first character.
        EXPECT_EQ(Find<QSpinBox>("DurationOfConversationSE")->suffix(), Texts::Text(201, lang).mid(1));
        // The monitor's texts.
        EXPECT_EQ(Find<QCheckBox>("DockModeCB")->text(), Texts::Text(700, lang));
        EXPECT_EQ(Find<QCheckBox>("StayOnTopCB")->text(), Texts::Text(701, lang));
        // The monitor's menu items are actions, found on the window by object name.
        EXPECT_EQ(window->findChild<QAction*>("ClearMI")->text(), Texts::Text(801, lang));
        EXPECT_EQ(window->findChild<QAction*>("N1")->text(), Texts::Text(659, lang));
        // The choices stay where they were, now in this language, with their codes.
        EXPECT_EQ(mode->currentIndex(), 2);
        EXPECT_EQ(mode->currentText(), Texts::Text(514, lang));
        EXPECT_EQ(mode->currentData().toInt(), 3);
        EXPECT_EQ(dialing->currentIndex(), 1);
        EXPECT_EQ(dialing->currentData().toInt(), 1);
        EXPECT_EQ(trigger->currentIndex(), 4);
        EXPECT_EQ(trigger->currentText(), Texts::Text(214, lang));
    }
}

// A button's caption depends on its state as well as the language.
TEST_F(WindowFixture, StateCaptionsFollowTheirControlsState) {
    TQVServMainF& w = Make();
    AddPageControls(w);
    // With "active" set, ApplyLanguage gives the literal "RESTORE" in the starting language.
    Button("SetActionOut1Btn")->setProperty("active", true);
    w.ApplyLanguage();
    EXPECT_EQ(Button("SetActionOut1Btn")->text(), QStringLiteral("RESTORE"));
    UseInProcessDevice();
    ASSERT_TRUE(w.OpenComPort(QStringLiteral("SIM")));
    Find<QComboBox>("LanguageCBox")->setCurrentIndex(0);
    // Once the port is open, the open/close button shows text 102 instead of 101, its closed
    // caption in the switching test, and the language switch keeps that state.
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), Texts::Text(102, 0));
    // The active output button keeps its active caption, text 118 instead of 119, in the new
    // language.
    EXPECT_EQ(Button("SetActionOut1Btn")->text(), Texts::Text(118, 0));
}

// The controls are planted through the fixture's window member, which Make has just filled.
TEST_F(WindowFixture, ListsAndPatternsOfControlsAddedLaterFollowTheLanguage) {
    Make();
    AddPageControls(*window);
    // A list seen for the first time starts at its first item.
    EXPECT_EQ(Find<QComboBox>("Out2NumModeCBox")->currentIndex(), 0);
    // A list shown for the first time starts at its first item.
    EXPECT_EQ(Find<QComboBox>("GprsTypeNetworkCBox")->currentText(), QStringLiteral("Automatic"));
    EXPECT_EQ(Find<QDateTimeEdit>("DeviceDateE")->displayFormat(), QStringLiteral("MM'/'dd'/'yyyy  HH:mm"));
    Find<QComboBox>("LanguageCBox")->setCurrentIndex(0);
    // The date format also follows the language: month-first with slashes before the switch,
    // day-first with dots in language 0.
    EXPECT_EQ(Find<QDateTimeEdit>("DeviceDateE")->displayFormat(), QStringLiteral("dd.MM.yyyy  HH:mm"));
}
