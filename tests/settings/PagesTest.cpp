// The pages of the setup and in/out tabs against the in-process unit: what the user does in a
// control reaches the unit, what the unit holds shows in the controls.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "../TestProgram.h"

#include "FakePrompts.h"
#include "app/InOutPage.h"
#include "app/SetupPage.h"
#include "settings/SetupGroups.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"
#include "sim/SimDevice.h"
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"
#include "sim/SimTransport.h"

using namespace corvex;

namespace {

class PagesTest : public ::testing::Test {
protected:
    // Every transport the session opens, whatever its name, is a SimTransport on the one device,
    // so what the pages send changes this fixture's unit state.
    void SetUp() override {
        session.SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(device, name);
        });
    }
    // Versions and the slot 1 number are set before the link opens. An ASSERT in this helper
    // returns only from the helper, so the test goes on after a failed open.
    void ConnectTo(double fw, double hw) {
        device.Options().firmware = fw;
        device.Options().hardware = hw;
        device.Numbers().At(1).number = "+359888123456";
        ASSERT_TRUE(session.OpenComLink(QStringLiteral("SIM"), 2000));
    }
    template <typename W>
    W* Find(QWidget& page, const char* name) {
        W* w = page.findChild<W*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // This is a reference to the simulator's live state, so writing to it acts like the unit
    // changing its own values.
    sim::SimSettings::State& Unit() { return device.Settings().GetState(); }

    // Members are initialised in declaration order: tool takes prompts, and session is a reference
    // into tool, so tool must be declared before session.
    test::FakePrompts prompts;
    sim::SimDevice device;
    ServiceTool tool{prompts};
    Session& session = tool.GetSession();
};

}  // namespace

TEST_F(PagesTest, SetupPageEditUploadAndRead) {
    ConnectTo(4.21, 4.3);
    SetupPage page(tool);
    page.show();
    EXPECT_FALSE(Find<QSpinBox>(page, "AutomaticReportSE")->isEnabled());  // type "Off" as built

    auto* duration = Find<QSpinBox>(page, "DurationOfConversationSE");
    duration->setValue(25);
    auto* name = Find<QLineEdit>(page, "DeviceNameEdit");
    name->setFocus();
    // Without the select, the typed text would be appended to the name read on connect.
    name->selectAll();  // over the name read after connecting
    QTest::keyClicks(name, QStringLiteral("Lift 9"));
    Find<QRadioButton>(page, "ReportTypeSmsRB")->click();
    auto* period = Find<QSpinBox>(page, "AutomaticReportSE");
    EXPECT_TRUE(period->isEnabled());
    // Choosing SMS both enables the period and sets it to 12; the upload below must carry 12 as
    // reportHours.
    EXPECT_EQ(period->value(), 12);
    auto* password = Find<QLineEdit>(page, "GprsPasswordEdit");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("ab,c"));  // the comma would split the frame
    // The page drops the comma as it is typed, so the field never holds a character the frame
    // cannot carry.
    EXPECT_EQ(password->text(), QStringLiteral("abc"));
    Find<QComboBox>(page, "GprsTypeNetworkCBox")->setCurrentIndex(2);

    // One click uploads the page. Afterwards exactly one info prompt, Tx(307), is recorded, and a
    // rejectedWrites count of 0 shows the simulator refused no line.
    Find<QPushButton>(page, "UploadSetupBtn")->click();
    EXPECT_EQ(Unit().callDuration, 25);
    EXPECT_EQ(Unit().deviceName, QByteArray("Lift 9"));
    EXPECT_EQ(Unit().reportType, 1);
    EXPECT_EQ(Unit().reportHours, 12);
    EXPECT_EQ(Unit().password, QByteArray("abc"));
    EXPECT_EQ(Unit().networkType, 2);
    EXPECT_EQ(prompts.infos, QStringList{session.Tx(307)});
    EXPECT_EQ(Unit().rejectedWrites, 0);

    // A value the unit holds beyond the user range shows unclamped after a group read.
    Unit().callDuration = 70000;
    Find<QPushButton>(page, "ReadDurationOfConversBtn")->click();
    // The spin box shows 70000 after a single-group read, so a read does not clamp the value to
    // the user range.
    EXPECT_EQ(duration->value(), 70000);
    Unit().reportType = 0;
    Unit().reportHours = 24;
    // With type 0 and 24 hours, the period shows 24 but stays locked and the Off radio is checked.
    // The reply keeps the period it carries instead of resetting it to 0.
    Find<QPushButton>(page, "ReadAutomaticReportBtn")->click();
    EXPECT_EQ(period->value(), 24);
    EXPECT_FALSE(period->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(page, "ReportTypeOffRB")->isChecked());

    // The phone table goes where the page puts it.
    auto* table = new QWidget;
    // The table has no parent before this call; afterwards its window is the page, so it sits in
    // the page's widget tree and goes away with it.
    page.SetPhoneTableWidget(table);
    EXPECT_EQ(table->window(), &page);
}

TEST_F(PagesTest, InOutPageModeRuleAndSingleGroups) {
    ConnectTo(4.21, 4.3);
    InOutPage page(tool);
    page.show();
    auto* mode = Find<QComboBox>(page, "Out2NumModeCBox");
    auto* time = Find<QSpinBox>(page, "Out2TimeSE");
    EXPECT_EQ(mode->currentIndex(), 2);  // Indicator
    EXPECT_EQ(mode->itemData(2).toInt(), 3);
    EXPECT_FALSE(time->isEnabled());
    mode->setCurrentIndex(1);  // Pulse
    EXPECT_TRUE(time->isEnabled());
    // Switching to Pulse enables the time and fills in 5, which the test then replaces with 40
    // before uploading.
    EXPECT_EQ(time->value(), 5);
    time->setValue(40);
    Find<QPushButton>(page, "UploadOut2Btn")->click();
    EXPECT_EQ(Unit().outputs[1].mode, 2);
    EXPECT_EQ(Unit().outputs[1].time, 40);

    EXPECT_EQ(Find<QComboBox>(page, "Out1FromInCBox")->count(), 11);  // 4.21 has the two trigger items
    Unit().inputs[2].filter = 33;
    Unit().inputs[2].name = "Pit";
    Find<QPushButton>(page, "ReadInputsBtn")->click();
    EXPECT_EQ(Find<QSpinBox>(page, "In3FilterSE")->value(), 33);
    EXPECT_EQ(Find<QLineEdit>(page, "In3TxtEdit")->text(), QStringLiteral("Pit"));
    // At 4.21/4.3 the input 1 filter goes up to 6000.
    EXPECT_EQ(Find<QSpinBox>(page, "In1FilterSE")->maximum(), 6000);
    for (const char* name : {"Inputs34P", "Out3P", "InFromInGB", "EN81_28GBox", "OFI_GroupBox", "InTxtLbl",
                             "InformAtRestoreOutL", "NumOutModeLbl", "InputFilterLbl"})
        EXPECT_TRUE(page.findChild<QWidget*>(QLatin1String(name))) << name;
}

int main(int argc, char** argv) {
    // An empty or unset QT_QPA_PLATFORM becomes offscreen, so the widgets run without a display;
    // QApplication is needed because these pages are widgets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return corvex::test::RunTestProgram<QApplication>(argc, argv);
}
