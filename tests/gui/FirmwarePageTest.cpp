/*
 * Tests the firmware page against the simulated unit's firmware: a complete update over the link,
 * the guards on the port and the window during an update, a stop while in the boot loader, missing
 * keys, and where the file dialog starts. SetUp gives the simulated unit and the window's ini file
 * the same test key and writes a 4.30 image as fw.dat into a temporary folder. Page() points the
 * page's file chooser at that file, so a test calls it before clicking FWUpdBtn. Handlers on the
 * progress signal act at chosen block numbers to sample or click buttons in mid-transfer.
 */
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "WindowFixture.h"
#include "app/FirmwarePage.h"
#include "firmware/FirmwareFixture.h"
#include "i18n/Texts.h"
#include "sim/SimFirmware.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class FirmwarePageTest : public WindowFixture {
protected:
    // The unit's position key and the ini's PositionKey and PasswordConstant entries come from the
    // same test values.
    void SetUp() override {
        WindowFixture::SetUp();
        device.Options().firmwareUpdate.positionKey = TestKeyBytes();
        WriteIni(SettingsFolder::MainWindowIni(),
                 {{QStringLiteral("Firmware/PositionKey"), kTestKeyText},
                  {QStringLiteral("Firmware/PasswordConstant"), kTestConstant}});
        QFile f(dir.filePath(QStringLiteral("fw.dat")));
        f.open(QIODevice::WriteOnly);
        // The image is 5000 bytes. The boot-loader test sees it as 3 blocks, and the update
        // through the running firmware reports 20 blocks.
        f.write(TestDat(sim::FirmwarePack::MakeImage("4.30", 5000)));
    }
    // Replacing the chooser means FWUpdBtn takes fw.dat without showing any dialog.
    FirmwarePage* Page() {
        auto* page = window->findChild<FirmwarePage*>();
        page->SetFileChooser([this] { return dir.filePath(QStringLiteral("fw.dat")); });
        return page;
    }
    QString Text(const char* label) const { return Find<QLabel>(label)->text(); }
    QTemporaryDir dir;
};

TEST_F(FirmwarePageTest, UpdateOverTheSerialLinkShowsProgressAndTheUnitStartingItsNewFirmware) {
    TQVServMainF& w = Make();
    w.show();
    ASSERT_TRUE(Connect());
    Page();
    Tabs()->setCurrentWidget(w.TabPage(QStringLiteral("FirmwareUpdaterTab")));
    EXPECT_TRUE(Text("FWStateL").contains(QLatin1String("runs firmware 4.21")));
    bool stopUsableDuringTransfer = false, updateUsableDuringTransfer = true;
    // At block 5 the transfer is underway: Stop must be visible and usable, and Update must not
    // be.
    QObject::connect(
        &w.GetTool().Firmware(), &FirmwareUpdate::progress, &w, [&](int block, int, int, qint64) {
            if (block != 5) return;
            stopUsableDuringTransfer = Find("StopUpdBtn")->isVisibleTo(&w) && Usable("StopUpdBtn");
            updateUsableDuringTransfer = Usable("FWUpdBtn");
        });

    Button("FWUpdBtn")->click();

    EXPECT_EQ(prompts.infos, QStringList{QStringLiteral(
                                 "FW Update process complete successfully.\nThe unit was updated to 4.30.")});
    EXPECT_TRUE(stopUsableDuringTransfer);
    EXPECT_FALSE(updateUsableDuringTransfer);
    EXPECT_EQ(Find<QProgressBar>("PrgBar")->value(), 100);
    EXPECT_EQ(Text("FWProgressL"), QStringLiteral("20 / 20"));
    EXPECT_EQ(device.Firmware().GetStatus().state, sim::SimFirmware::State::Verified);
    EXPECT_FALSE(Usable("StopUpdBtn"));
    EXPECT_TRUE(Usable("FWUpdBtn"));
    // The unit is read afresh: the page shows the firmware it runs now, no link to reopen.
    Pump(300);
    // After the pump the unit has been read again over the same link, so the page shows the new
    // version.
    EXPECT_TRUE(Text("FWStateL").contains(QLatin1String("runs firmware 4.30")))
        << Text("FWStateL").toStdString();
    EXPECT_DOUBLE_EQ(w.GetSession().Identity().GetVersions().firmware, 4.30);
}

// During an update the port choice is locked; Close and closing the window ask first.
TEST_F(FirmwarePageTest, PortAndWindowCloseAreGuardedDuringTheUpdate) {
    TQVServMainF& w = Make();
    w.show();
    ASSERT_TRUE(Connect());
    Page();
    bool portChoiceLocked = false;
    QObject::connect(&w.GetTool().Firmware(), &FirmwareUpdate::progress, &w, [&](int block, int, int, qint64) {
        // At block 3 the answer "no" keeps the update going past Close. At block 6 the answer
        // "yes" stops it, and the window then closes.
        if (block == 3) {
            portChoiceLocked = !Usable("USBPortRB") && !Usable("COMPortRB") && !Usable("ComCBox");
            prompts.answers = {false};  // keep the update going
            Button("CommOpenCloseBtn")->click();
        } else if (block == 6) {
            prompts.answers = {true};  // stop it, then the window closes
            w.close();
        }
    });
    Button("FWUpdBtn")->click();
    EXPECT_TRUE(portChoiceLocked);
    ASSERT_GE(prompts.questions.size(), 3);
    EXPECT_TRUE(prompts.questions.last().startsWith(QStringLiteral("A firmware update is running.")));
    // Six blocks arrived: the first question did not stop the transfer, and the second one did.
    EXPECT_EQ(device.Firmware().GetStatus().blocksReceived, 6) << "the first question kept it going";
    EXPECT_TRUE(Text("FWResultL").contains(QLatin1String("stopped")));
    Pump(200);
    // The window hides only after the stopped update has wound down, which the pump allows for.
    EXPECT_FALSE(w.isVisible()) << "closed once the update had ended";
}

TEST_F(FirmwarePageTest, VisibleStopEndsTheTransferAndTheLoaderViewSaysTheUpdateCanBeRepeated) {
    device.Options().bootloader = true;
    TQVServMainF& w = Make();
    w.show();
    ASSERT_TRUE(Connect());
    Page();
    EXPECT_TRUE(Text("FWStateL").startsWith(QLatin1String("BOOT LOADER")));
    QObject::connect(&w.GetTool().Firmware(), &FirmwareUpdate::progress, &w,
                     [&](int block, int, int, qint64) {
                         // A click at block 1 stops the transfer after its first block.
                         if (block == 1) Button("StopUpdBtn")->click();
                     });

    Button("FWUpdBtn")->click();

    // The simulated unit is left mid-receive, not verified, so it is still waiting in the boot
    // loader.
    EXPECT_EQ(device.Firmware().GetStatus().state, sim::SimFirmware::State::Receiving);
    EXPECT_EQ(Text("FWProgressL"), QStringLiteral("1 / 3"));  // 2048-byte blocks in the loader
    EXPECT_TRUE(Text("FWResultL").contains(QLatin1String("stopped")));
    EXPECT_TRUE(Text("FWResultL").contains(QLatin1String("1 of 3 blocks")));
    // A stopped update shows no success box; the result label alone reports it.
    EXPECT_TRUE(prompts.infos.isEmpty());
    EXPECT_TRUE(Text("FWStateL").startsWith(QLatin1String("BOOT LOADER")));
    EXPECT_TRUE(Usable("FWUpdBtn"));
}

TEST_F(FirmwarePageTest, WithoutKeysThePageNamesTheSettingsFileAndSendsNothing) {
    TQVServMainF& w = Make();
    // The keys are removed after the window has been made and the error still appears, so they are
    // read when the update starts.
    QSettings(SettingsFolder::MainWindowIni(), QSettings::IniFormat).remove(QStringLiteral("Firmware"));
    w.show();
    ASSERT_TRUE(Connect());
    Page();
    device.ClearReceived();
    Button("FWUpdBtn")->click();
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(SettingsFolder::MainWindowIni()));
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String("PositionKey=")));
    EXPECT_FALSE(prompts.errors[0].contains(QLatin1String("--fw-key"))) << "the window takes no such option";
    Pump(50);
    // Received was cleared just before the click, so an empty list means nothing reached the unit.
    EXPECT_TRUE(device.Received().isEmpty());
}

// The firmware file dialog opens in the folder of the last file any dialog of the window chose,
// proposes the firmware file chosen before while it is still there, and lists firmware files
// first in the window's language.
TEST_F(FirmwarePageTest, FileDialogStartsInTheLastFolderWithTheLastFirmwareFile) {
    TQVServMainF& w = Make();
    auto* page = w.findChild<FirmwarePage*>();
    ASSERT_TRUE(page);
    // Remembering the file also sets the last-used folder shared by the window's dialogs.
    FirmwarePage::RememberFile(dir.filePath(QStringLiteral("fw.dat")));
    EXPECT_EQ(QDir(SettingsFolder::LastFileFolder()).canonicalPath(), QDir(dir.path()).canonicalPath());

    std::unique_ptr<QFileDialog> dialog(page->NewFileDialog());
    EXPECT_EQ(dialog->directory().canonicalPath(), QDir(dir.path()).canonicalPath());
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(), QStringLiteral("fw.dat"));
    EXPECT_EQ(dialog->nameFilters().value(0), Texts::Text(1506, Texts::English));

    // After switching to Bulgarian and deleting fw.dat, the dialog keeps the folder, proposes no
    // missing file and takes its filter from the new language.
    Find<QComboBox>("LanguageCBox")->setCurrentIndex(Texts::Bulgarian);
    QFile::remove(dir.filePath(QStringLiteral("fw.dat")));
    dialog.reset(page->NewFileDialog());
    EXPECT_EQ(dialog->directory().canonicalPath(), QDir(dir.path()).canonicalPath());
    for (const QString& f : dialog->selectedFiles()) EXPECT_NE(QFileInfo(f).fileName(), QStringLiteral("fw.dat"));
    EXPECT_EQ(dialog->nameFilters().value(0), Texts::Text(1506, Texts::Bulgarian));
}

}  // namespace
