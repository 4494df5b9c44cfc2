/*
 * Startup tests of the main window built through WindowFixture. They cover what a first run with
 * no stored settings shows, how values written to the main and monitor INI files are applied when
 * the window is constructed, how one run's size, language, monitor state and serial port carry
 * over to the next, and how unreadable stored values fall back to the defaults. SetUp empties the
 * settings folder, so a later window sees only what an earlier window in the same test wrote
 * before it was reset.
 */
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "WindowFixture.h"
#include "i18n/Texts.h"

using namespace corvex;
using namespace corvex::test;

namespace {

const QString kCaption = QStringLiteral("Corvex Service Tool v.1.0.0.0");

}  // namespace

TEST_F(WindowFixture, FirstStartWithoutStoredStateOpensAtMinimumSizeInEnglishWithTheMonitorHidden) {
    // SetUp removed the folder, so this confirms nothing recreated it before the window existed;
    // the later isDir check shows that making the window creates it.
    ASSERT_FALSE(QFileInfo::exists(SettingsFolder::Path()));
    TQVServMainF& w = Make();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    EXPECT_TRUE(QFileInfo(SettingsFolder::Path()).isDir());
    // 800x700 is the first-start size, and it is also what unreadable stored sizes fall back to.
    EXPECT_EQ(w.size(), QSize(800, 700));
    EXPECT_EQ(w.windowTitle(), kCaption);
    // Index 1 is English, so the combo box, the session's texts and the English captions below
    // must all agree.
    EXPECT_EQ(Find<QComboBox>("LanguageCBox")->currentIndex(), 1);
    EXPECT_EQ(w.GetSession().GetTexts().LanguageIndex(), 1);
    EXPECT_EQ(Button("RestartBtn")->text(), QStringLiteral("Restart Device"));
    EXPECT_EQ(Tabs()->tabText(TabIndex("FirmwareUpdaterTab")), QStringLiteral("Firmware Updater"));

    // Hidden, to be docked when shown; the script page goes with it.
    EXPECT_TRUE(w.Monitor()->isHidden());
    // With the monitor docked by default and its view unchecked, the script tab stays hidden.
    EXPECT_TRUE(Find<QCheckBox>("DockCB")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("TransferViewVisibleCB")->isChecked());
    EXPECT_FALSE(TabVisible("ScriptTabSheet"));

    // Disconnected panel.
    EXPECT_EQ(CurrentPage(), QStringLiteral("SetupTab"));
    // Without a link, the page tabs are disabled and only the setup page is current.
    EXPECT_FALSE(Tabs()->isEnabled());
    // No unit on USB here: the serial ports are offered first.
    EXPECT_TRUE(Find<QRadioButton>("COMPortRB")->isChecked());
    EXPECT_TRUE(Find("ComCBox")->isEnabled());
    EXPECT_TRUE(Find("RefreshBtn")->isEnabled());
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Open"));
    // The "tag" property of 0 goes with the "Open" caption in the disconnected state.
    EXPECT_EQ(Button("CommOpenCloseBtn")->property("tag").toInt(), 0);
    EXPECT_TRUE(Button("CommOpenCloseBtn")->isEnabled());
    EXPECT_TRUE(Find("PrgImg")->isHidden());
    for (const char* name : {"RestartBtn", "FactorySettingsBtn", "ReadFromFileBtn", "SaveToFileBtn"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    for (const char* page : {"SetupTab", "InTab", "EventsTab", "ScriptTabSheet", "FirmwareUpdaterTab"})
        EXPECT_NE(w.TabPage(QLatin1String(page)), nullptr) << page;
    EXPECT_NE(Find("SysStatusGB"), nullptr);
    EXPECT_NE(Find("ConfGBox"), nullptr);
    EXPECT_NE(Find("MainP"), nullptr);
}

TEST_F(WindowFixture, StoredStateIsRestoredBeforeTheLanguageIsApplied) {
    // These values are written before Make() so the constructor reads them; captions matching
    // Texts::Text(id, 0) show that language 0 was applied after restoring.
    WriteIni(SettingsFolder::MainWindowIni(), {{"QVServMainF/Width", 1000},
                                               {"QVServMainF/Height", 760},
                                               {"LanguageCBox/ItemIndex", 0},
                                               {"TransferViewVisibleCB/Checked", true},
                                               {"DockCB/Checked", false}});
    // The monitor's settings live in their own file; its unchecked dock mode shows as a floating
    // monitor once the window is shown.
    WriteIni(SettingsFolder::MonitorWindowIni(), {{"DockModeCB/Checked", false}});
    TQVServMainF& w = Make();
    EXPECT_EQ(w.size(), QSize(1000, 760));
    EXPECT_EQ(Find<QComboBox>("LanguageCBox")->currentIndex(), 0);
    EXPECT_EQ(w.GetSession().GetTexts().LanguageIndex(), 0);
    EXPECT_EQ(Button("RestartBtn")->text(), Texts::Text(108, 0));
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), Texts::Text(101, 0));
    EXPECT_EQ(Find<QCheckBox>("DockModeCB")->text(), Texts::Text(700, 0));

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(w.Monitor()->isHidden());
    EXPECT_TRUE(w.Monitor()->isFloating());
    EXPECT_FALSE(Find<QCheckBox>("DockModeCB")->isChecked());
    EXPECT_TRUE(TabVisible("ScriptTabSheet"));
}

TEST_F(WindowFixture, StateOfOneRunIsTheStartOfTheNext) {
    {
        TQVServMainF& w = Make();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.resize(1100, 820);
        // FormKeyPress shows the monitor, which is what makes TransferViewVisibleCB checked in the
        // next run.
        Find<QComboBox>("LanguageCBox")->setCurrentIndex(2);
        w.FormKeyPress();
        ASSERT_FALSE(w.Monitor()->isHidden());
        w.close();
        // The first window is closed and destroyed before the second is built, so the second
        // starts only from what was stored.
        window.reset();
    }
    TQVServMainF& w = Make();
    EXPECT_EQ(Find<QComboBox>("LanguageCBox")->currentIndex(), 2);
    EXPECT_EQ(Button("RestartBtn")->text(), Texts::Text(108, 2));
    EXPECT_TRUE(Find<QCheckBox>("TransferViewVisibleCB")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("DockCB")->isChecked());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_GE(w.width(), 1100);
    EXPECT_EQ(w.height(), 820);
    EXPECT_FALSE(w.Monitor()->isHidden());
    EXPECT_FALSE(w.Monitor()->isFloating());
    EXPECT_TRUE(TabVisible("ScriptTabSheet"));
}

TEST_F(WindowFixture, TheLastSerialPortIsOfferedAtTheNextStart) {
    {
        Make();
        // Connect opens the host's port path, which the next window should select again in
        // ComCBox.
        ASSERT_TRUE(Connect());
        window->close();
        window.reset();
    }
    Make();
    EXPECT_TRUE(Find<QRadioButton>("COMPortRB")->isChecked());
    EXPECT_EQ(Find<QComboBox>("ComCBox")->currentText(), host.SlavePath());
    ASSERT_TRUE(Button("CommOpenCloseBtn")->isEnabled());
    // Opening the offered port brings the link up, so the restored choice is usable and not just
    // shown.
    Button("CommOpenCloseBtn")->click();
    EXPECT_TRUE(window->GetSession().LinkActive());
    window.reset();

    // USB was the last choice, but no unit is on USB now: the serial port is offered.
    WriteIni(SettingsFolder::MainWindowIni(), {{"Port/Type", "USB"}});
    Make();
    EXPECT_TRUE(Find<QRadioButton>("COMPortRB")->isChecked());
    EXPECT_EQ(Find<QComboBox>("ComCBox")->currentText(), host.SlavePath());
}

TEST_F(WindowFixture, UnreadableStoredValuesFallBackToTheDefaults) {
    WriteIni(SettingsFolder::MainWindowIni(),
             {{"QVServMainF/Width", "wide"}, {"QVServMainF/Height", 10}, {"LanguageCBox/ItemIndex", 7}});
    TQVServMainF& w = Make();
    EXPECT_EQ(w.size(), QSize(800, 700));
    EXPECT_EQ(Find<QComboBox>("LanguageCBox")->currentIndex(), 1);
    EXPECT_EQ(Button("RestartBtn")->text(), QStringLiteral("Restart Device"));
}
