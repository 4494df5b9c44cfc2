#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "WindowFixture.h"
#include "app/ScriptPage.h"
#include "i18n/Codec1251.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "sim/SimSettings.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class ConfigPanelTest : public WindowFixture {
protected:
    void TearDown() override {
        ScriptPage::SetFileChooser({});
        WindowFixture::TearDown();
    }
    bool Shown(const char* name) const {
        QWidget* w = Find(name);
        return w && !w->isHidden();  // the page it sits on need not be the current one
    }
};

}  // namespace

// Save all to file, the template and its notices, then Read from file: the editor gets the
// file, the notices go, and the list of changes names what the file set back.
TEST_F(ConfigPanelTest, SaveTemplateReadBackShowsTheChanges) {
    device.Settings().GetState().inputs[0].name = "Door";
    Make().show();
    ASSERT_TRUE(Connect());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.txt"));
    ScriptPage::SetFileChooser([&](QWidget*, bool) { return path; });

    Button("SaveToFileBtn")->click();
    ASSERT_TRUE(QFile::exists(path));

    ASSERT_TRUE(Shown("DevSetupPatternBtn"));
    Button("DevSetupPatternBtn")->click();
    EXPECT_TRUE(Shown("EN8128LoadedL"));
    EXPECT_TRUE(Shown("EN8128LoadedInOutsL"));

    Button("ReadFromFileBtn")->click();
    EXPECT_FALSE(Shown("EN8128LoadedL"));
    EXPECT_FALSE(Shown("EN8128LoadedInOutsL"));
    const QString editor = Find<QPlainTextEdit>("ScriptM")->toPlainText();
    EXPECT_TRUE(editor.startsWith(QStringLiteral("// Corvex unit: ")));
    EXPECT_TRUE(editor.contains(QStringLiteral("\n$$102,")));
    // The load ends with its count; the name line is not applied without the check box.
    ASSERT_FALSE(prompts.infos.isEmpty());
    EXPECT_TRUE(prompts.infos.last().endsWith(QStringLiteral("lines applied, 1 ignored"))) << prompts.infos.last().toStdString();
    EXPECT_TRUE(prompts.infos.last().contains(QStringLiteral("device name in the file: CORVEX (not applied)")));
    EXPECT_EQ(window->GetTool().Settings().InOut().In1TxtEdit->TextValue(), QStringLiteral("Door"));
    auto* changes = Find<QPlainTextEdit>("ConfigDiffM");
    ASSERT_NE(changes, nullptr);
    EXPECT_TRUE(changes->toPlainText().contains(QStringLiteral("inputs[0].name: \"Alarm Enable\" -> \"Door\"")))
        << changes->toPlainText().toStdString();
}

// After "Read from file" the large upload writes only what the file changed on the unit: one
// group here, with the unit's Cyrillic name kept and never questioned. Once it is written, the
// same file again leaves nothing to upload.
TEST_F(ConfigPanelTest, UploadAfterLoadWritesOnlyWhatDiffers) {
    sim::SimSettings::State& unit = device.Settings().GetState();
    unit.deviceName = cp1251::Encode(QStringLiteral("Асансьор"));
    unit.callDuration = 5;
    Make().show();
    ASSERT_TRUE(Connect());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.txt"));
    ScriptPage::SetFileChooser([&](QWidget*, bool) { return path; });
    Button("SaveToFileBtn")->click();
    ASSERT_TRUE(QFile::exists(path));
    // The unit changes one group; the window reads it.
    unit.callDuration = 9;
    Button("ReadSetupBtn")->click();
    const quint16 write = window->GetTool().Settings().Group(GroupId::CallDuration).WriteCommand();
    const QString name = QStringLiteral("Асансьор");

    for (const bool differs : {true, false}) {
        SCOPED_TRACE(differs ? "one group differs" : "nothing differs");
        Button("ReadFromFileBtn")->click();
        if (auto* changes = window->findChild<QDialog*>(QStringLiteral("ConfigDiffDlg"))) changes->close();
        prompts.questions.clear();
        prompts.infos.clear();
        device.ClearReceived();
        Button("UploadSetupBtn")->click();
        EXPECT_EQ(device.ReceivedCommands(), differs ? QList<quint16>{write} : QList<quint16>{});
        EXPECT_EQ(unit.callDuration, 5);
        EXPECT_EQ(cp1251::Decode(unit.deviceName), name);
        EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join('\n').toStdString();
        EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
        EXPECT_EQ(prompts.infos, QStringList{window->GetSession().Tx(differs ? 307 : 1550)});
    }

    // Without a load since, the large upload writes everything again, the name included.
    device.ClearReceived();
    Button("UploadSetupBtn")->click();
    EXPECT_TRUE(device.ReceivedCommands().contains(window->GetTool().Settings().Group(GroupId::DeviceName).WriteCommand()));
    EXPECT_GT(device.ReceivedCommands().size(), 5);
}

// The wait window is up while the unit resets, cannot be closed by the user, and goes when the
// unit reports the end.
TEST_F(ConfigPanelTest, FactoryResetWaitWindow) {
    device.Options().factoryResetStepMs = 300;
    Make().show();
    ASSERT_TRUE(Connect());
    bool sawWindow = false, stayed = false;
    QString text;
    QTimer::singleShot(150, window.get(), [&] {
        auto* wait = window->findChild<QDialog*>(QStringLiteral("TTWaitF"));
        sawWindow = wait && wait->isVisible();
        if (!wait) return;
        text = wait->findChild<QLabel*>(QStringLiteral("WaitFactSettL"))->text();
        wait->close();
        stayed = wait->isVisible();
    });
    Button("FactorySettingsBtn")->click();
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(text, window->GetSession().Tx(344));
    EXPECT_EQ(prompts.infos, QStringList{window->GetSession().Tx(343) + QLatin1Char('\n') + window->GetSession().Tx(1000)});
    Pump(50);
    auto* wait = window->findChild<QDialog*>(QStringLiteral("TTWaitF"));
    EXPECT_TRUE(!wait || !wait->isVisible());
    EXPECT_TRUE(Usable("FactorySettingsBtn"));
}
