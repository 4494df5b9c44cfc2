/*
 * Exercises the main window's connection panel against a simulated unit reached through the
 * fixture host's serial path. The tests cover opening and identifying the unit, closing the link,
 * a unit that never answers, a port that cannot be opened, the USB choice with no device present,
 * and closing the window while linked. AddDeviceButtons places the device buttons on their pages,
 * so the page rules and busy rules can be checked on them. Handlers on Session and CommandChannel
 * signals catch the intermediate states that Connect() has already passed by the time it returns.
 * The checks then read widgets by object name, the monitor lines, the window title and the
 * recorded prompts.
 */
#include <QTimer>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include "WindowFixture.h"
#include "app/ConnectionLamp.h"
#include "i18n/Texts.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// This is the title with no link. While linked, " - " and the unit's identity line follow it.
const QString kCaption = QStringLiteral("Corvex Service Tool v.1.0.0.0");

// Buttons the later pages will bring, placed where those pages put them.
void AddDeviceButtons(TQVServMainF& w) {
    // Each button's object name equals its text, so Find and Button can locate it by name. The
    // parent must already have a layout.
    const auto add = [](QWidget* parent, const char* name) {
        auto* b = new QPushButton(QLatin1String(name), parent);
        b->setObjectName(QLatin1String(name));
        parent->layout()->addWidget(b);
    };
    add(w.TabPage("SetupTab"), "ReadSetupBtn");
    add(w.TabPage("InTab"), "UploadInBtn");
    add(w.TabPage("ScriptTabSheet"), "ScriptUploadBtn");
    add(w.TabPage("FirmwareUpdaterTab"), "FWUpdBtn");
    add(w.TabPage("EventsTab"), "GetEvetsExecBtn");
    // This button goes into a group box rather than a tab page, so the rules are also checked on a
    // device button that sits outside the pages.
    add(w.findChild<QGroupBox*>("SysStatusGB"), "SetActionOut1Btn");
}

}  // namespace

// Covers the full round trip: the panel locked while connecting, the identity filled in once
// linked, and everything cleared when Close is clicked.
TEST_F(WindowFixture, ConnectingShowsTheDeviceAndClosingReturnsToTheDisconnectedPanel) {
    TQVServMainF& w = Make();
    AddDeviceButtons(w);
    w.show();

    // What the panel shows while the identity request waits.
    bool sawConnecting = false, buttonEnabledWhileConnecting = true, portChoiceEnabledWhileConnecting = true;
    bool deviceButtonsWhileIdentifying = true;
    // Connected is signalled before the serial number and identifiers have arrived. The flags
    // record what is enabled at that moment, because by the time Connect() returns those states
    // are over.
    QObject::connect(&w.GetSession(), &Session::linkStateChanged, &w, [&](Session::LinkState s) {
        // Connected, but the serial number and identifiers are still being asked for.
        if (s == Session::LinkState::Connected)
            deviceButtonsWhileIdentifying = Find("ReadSetupBtn")->isEnabled() ||
                                            Find("RestartBtn")->isEnabled() ||
                                            Button("CommOpenCloseBtn")->isEnabled();
        if (s != Session::LinkState::Connecting) return;
        sawConnecting = true;
        buttonEnabledWhileConnecting = Button("CommOpenCloseBtn")->isEnabled();
        portChoiceEnabledWhileConnecting = Find("COMPortRB")->isEnabled() || Find("ComCBox")->isEnabled();
    });
    bool busyShown = false;
    // The |= means a single busy signal while PrgImg is visible is enough. A later busy=false
    // cannot clear the flag.
    QObject::connect(&w.GetSession().Channel(), &CommandChannel::busyChanged, &w,
                     [&](bool busy) { busyShown |= busy && !Find("PrgImg")->isHidden(); });

    ASSERT_TRUE(Connect());
    EXPECT_TRUE(sawConnecting);
    EXPECT_FALSE(buttonEnabledWhileConnecting);
    EXPECT_FALSE(portChoiceEnabledWhileConnecting);
    EXPECT_TRUE(busyShown);
    EXPECT_FALSE(deviceButtonsWhileIdentifying);
    EXPECT_TRUE(Find("PrgImg")->isHidden());

    // The simulated unit's defaults give firmware 4.21 and hardware 4.30. The same string appears
    // in the title and in the caption label.
    const QString identity = QStringLiteral("CORVEX GSM FW: 4.21 HW: 4.30");
    EXPECT_EQ(w.windowTitle(), kCaption + QStringLiteral(" - ") + identity);
    EXPECT_EQ(Find<QLabel>("DevInfoCaptionLbl")->text(), identity);
    EXPECT_EQ(Find<QLineEdit>("SerialNumEdit")->text(), device.Options().serialNumber);
    EXPECT_EQ(Find<QLineEdit>("SIMEdit")->text(), device.Options().simId);
    EXPECT_EQ(Find<QLineEdit>("COPEdit")->text(), device.Options().operatorId);
    EXPECT_TRUE(Find<QLineEdit>("SerialNumEdit")->isReadOnly());
    // While linked, the monitor window's title is the port path. After the close it is empty.
    EXPECT_EQ(w.Monitor()->windowTitle(), host.SlavePath());
    EXPECT_TRUE(Find<ConnectionLamp>("ComLed1")->IsLit());

    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Close"));
    // The tag property is 1 while linked and 0 without a link. It is checked alongside the button
    // text.
    EXPECT_EQ(Button("CommOpenCloseBtn")->property("tag").toInt(), 1);
    EXPECT_TRUE(Button("CommOpenCloseBtn")->isEnabled());
    for (const char* name : {"USBPortRB", "COMPortRB", "ComCBox", "RefreshBtn"})
        EXPECT_FALSE(Find(name)->isEnabled()) << name;
    EXPECT_TRUE(Tabs()->isEnabled());
    EXPECT_EQ(CurrentPage(), QStringLiteral("SetupTab"));
    EXPECT_TRUE(TabVisible("EventsTab"));  // firmware 4.21 has the mobile network
    for (const char* name :
         {"RestartBtn", "FactorySettingsBtn", "ReadFromFileBtn", "SaveToFileBtn", "ReadSetupBtn",
          "UploadInBtn", "SetActionOut1Btn", "FWUpdBtn", "ScriptUploadBtn", "GetEvetsExecBtn"})
        EXPECT_TRUE(Usable(name)) << name;

    // Clicking Close ends the link without any event pumping: the checks that follow run straight
    // away.
    Button("CommOpenCloseBtn")->click();
    EXPECT_FALSE(w.GetSession().LinkActive());
    EXPECT_TRUE(MonitorLines().last().endsWith(host.SlavePath() + QStringLiteral(" is closed.")));
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Open"));
    EXPECT_EQ(Button("CommOpenCloseBtn")->property("tag").toInt(), 0);
    EXPECT_EQ(w.windowTitle(), kCaption);
    EXPECT_TRUE(Find<QLabel>("DevInfoCaptionLbl")->text().isEmpty());
    for (const char* name : {"SerialNumEdit", "SIMEdit", "COPEdit"})
        EXPECT_TRUE(Find<QLineEdit>(name)->text().isEmpty()) << name;
    EXPECT_TRUE(w.Monitor()->windowTitle().isEmpty());
    EXPECT_FALSE(Find<ConnectionLamp>("ComLed1")->IsLit());
    EXPECT_FALSE(Tabs()->isEnabled());
    for (const char* name : {"COMPortRB", "USBPortRB", "ComCBox", "RefreshBtn"})
        EXPECT_TRUE(Find(name)->isEnabled()) << name;
    // No device button stays live without a link, not even outside the pages.
    for (const char* name : {"RestartBtn", "FactorySettingsBtn", "ReadFromFileBtn", "SaveToFileBtn",
                             "SetActionOut1Btn", "FWUpdBtn", "GetEvetsExecBtn"})
        EXPECT_FALSE(Usable(name)) << name;
    // A normal open and close raises no error box.
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// Which device buttons are enabled depends on the current tab. A running operation disables every
// button that talks to the unit, whatever the tab, but Open/Close stays usable.
TEST_F(WindowFixture, PageAndBusyRulesForTheDeviceButtons) {
    TQVServMainF& w = Make();
    AddDeviceButtons(w);
    w.FormKeyPress();  // the script page exists only with the monitor
    ASSERT_TRUE(Connect());

    // On the firmware page the setup and file buttons are off. Restart, factory reset, script
    // upload and event read stay on.
    Tabs()->setCurrentWidget(w.TabPage("FirmwareUpdaterTab"));
    for (const char* name :
         {"ReadSetupBtn", "UploadInBtn", "ReadFromFileBtn", "SaveToFileBtn", "SetActionOut1Btn"})
        EXPECT_FALSE(Find(name)->isEnabled()) << name;
    for (const char* name : {"RestartBtn", "FactorySettingsBtn", "ScriptUploadBtn", "GetEvetsExecBtn"})
        EXPECT_TRUE(Find(name)->isEnabled()) << name;

    // ReadFromFileBtn is off on the script page and comes back on the inputs page.
    Tabs()->setCurrentWidget(w.TabPage("ScriptTabSheet"));
    EXPECT_FALSE(Find("ReadFromFileBtn")->isEnabled());
    Tabs()->setCurrentWidget(w.TabPage("InTab"));
    EXPECT_TRUE(Find("ReadFromFileBtn")->isEnabled());
    EXPECT_TRUE(Find("ReadSetupBtn")->isEnabled());

    // A user operation in progress: nothing that talks to the device, whatever page is chosen.
    w.GetSession().SetOperationInProgress(true);
    Tabs()->setCurrentWidget(w.TabPage("SetupTab"));
    for (const char* name :
         {"ReadSetupBtn", "SetActionOut1Btn", "RestartBtn", "ScriptUploadBtn", "ReadFromFileBtn"})
        EXPECT_FALSE(Find(name)->isEnabled()) << name;
    // Close stays usable during an operation so the link can still be ended.
    EXPECT_TRUE(Button("CommOpenCloseBtn")->isEnabled());
    w.GetSession().SetOperationInProgress(false);
    for (const char* name :
         {"ReadSetupBtn", "SetActionOut1Btn", "RestartBtn", "ScriptUploadBtn", "ReadFromFileBtn"})
        EXPECT_TRUE(Find(name)->isEnabled()) << name;
}

// A unit answering as a boot loader locks the settings pages until its firmware reports that it
// has started.
TEST_F(WindowFixture, DeviceInBootLoaderOffersOnlyTheFirmwareAndScriptPages) {
    device.Options().bootloader = true;
    TQVServMainF& w = Make();
    AddDeviceButtons(w);
    w.FormKeyPress();
    ASSERT_TRUE(Connect());

    // On connect the window switches to the firmware page by itself.
    EXPECT_EQ(CurrentPage(), QStringLiteral("FirmwareUpdaterTab"));
    EXPECT_FALSE(TabEnabled("SetupTab"));
    EXPECT_FALSE(TabEnabled("InTab"));
    EXPECT_TRUE(TabEnabled("FirmwareUpdaterTab"));
    EXPECT_TRUE(TabEnabled("ScriptTabSheet"));
    EXPECT_TRUE(Usable("ScriptUploadBtn"));
    EXPECT_TRUE(Usable("FWUpdBtn"));
    EXPECT_FALSE(Usable("ReadSetupBtn"));
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - CORVEX BOOTLOADER FW VER. 1.02")));
    // Neither identifiers nor configuration are asked of a boot loader.
    EXPECT_EQ(device.ReceivedCommands(), QList<quint16>{91});
    EXPECT_TRUE(Find<QLineEdit>("SerialNumEdit")->text().isEmpty());

    // The unit starts its firmware: the settings pages come back.
    device.SendUnsolicited("System is started!\r\n");
    // The unsolicited line needs event pumping before the tabs react, so the pages are checked
    // afterwards.
    Pump(300);
    EXPECT_TRUE(TabEnabled("SetupTab"));
    EXPECT_TRUE(TabEnabled("InTab"));
}

// The unit stays silent to command 91, the one command the boot-loader test above sees sent.
// Connect() therefore fails and the panel must return to its disconnected state.
TEST_F(WindowFixture, UnitThatDoesNotAnswerEndsInTheDisconnectedPanel) {
    device.Options().silentCommands = {91};
    TQVServMainF& w = Make();
    // With a 200 ms timeout, the wait for the missing answer ends quickly.
    w.SetConnectTimeoutMs(200);
    EXPECT_FALSE(Connect());

    const QStringList lines = MonitorLines();
    // The monitor must show at least three lines: the opening, at least one no-response error and
    // the closing, in that order.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().endsWith(host.SlavePath() + QStringLiteral(" is opened successfully.")));
    EXPECT_TRUE(lines.filter(QStringLiteral("ERROR!!! Device not responding!")).size() >= 1)
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().endsWith(host.SlavePath() + QStringLiteral(" is closed.")));
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Open"));
    EXPECT_EQ(Button("CommOpenCloseBtn")->property("tag").toInt(), 0);
    EXPECT_TRUE(Button("CommOpenCloseBtn")->isEnabled());
    EXPECT_FALSE(Tabs()->isEnabled());
    EXPECT_EQ(w.windowTitle(), kCaption);
    // Told, with what to check.
    ASSERT_EQ(prompts.errors.size(), 1);
    // Exactly one error box is shown, and its text begins with the path of the port that stayed
    // silent.
    EXPECT_TRUE(prompts.errors[0].startsWith(QStringLiteral("No unit answered on ") + host.SlavePath()));
}

// Opening a path that does not exist fails with a single error box that names the cause. The port
// choice stays open so another path can be tried.
TEST_F(WindowFixture, PortThatCannotBeOpenedIsReportedInAnErrorBox) {
    TQVServMainF& w = Make();
    EXPECT_FALSE(w.OpenComPort(QStringLiteral("/dev/corvex-no-such-port")));
    ASSERT_EQ(prompts.errors.size(), 1);
    // The cause alone, without the general words of 334 that would contradict it.
    EXPECT_FALSE(prompts.errors.first().startsWith(Texts::Text(334, 1)));
    EXPECT_TRUE(prompts.errors.first().contains(QStringLiteral("/dev/corvex-no-such-port does not exist")));
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Open"));
    EXPECT_TRUE(Find("ComCBox")->isEnabled());
    EXPECT_TRUE(Find("COMPortRB")->isEnabled());
}

// Choosing USB with no USB device attached writes a line to the monitor, and the link stays
// closed.
TEST_F(WindowFixture, UsbChoiceReportsThatNoUsbDeviceIsPresent) {
    TQVServMainF& w = Make();
    Find<QRadioButton>("USBPortRB")->click();
    Button("CommOpenCloseBtn")->click();
    QStringList lines = MonitorLines();
#ifdef _WIN32
    // Wine has no CM_Get_Device_Interface_PropertyW, without which the HID layer does not start:
    // the cause follows there.
    if (!lines.isEmpty() && lines.last().endsWith(QStringLiteral("\tHID initialization failed"))) lines.removeLast();
#endif
    // Any Wine HID line has already been dropped, so the last remaining line must be the no-device
    // message.
    ASSERT_FALSE(lines.isEmpty());
    // Empty marker, then the time stamp.
    EXPECT_TRUE(lines.last().startsWith(QLatin1Char(' ')));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\tNo USB device"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(w.GetSession().LinkActive());
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Open"));
}

// Selecting COM enables the list, Refresh and the lamp; selecting USB disables them and empties
// the text.
TEST_F(WindowFixture, PortChoiceEnablesTheListAndRefreshKeepsATypedPath) {
    Make();
    auto* com = Find<QRadioButton>("COMPortRB");
    com->click();
    EXPECT_TRUE(Find("ComCBox")->isEnabled());
    EXPECT_TRUE(Find("RefreshBtn")->isEnabled());
    EXPECT_TRUE(Find("ComLed1")->isEnabled());
    // The typed path is not necessarily in the refreshed list, yet Refresh must keep it as the
    // current text.
    Find<QComboBox>("ComCBox")->setEditText(host.SlavePath());
    Button("RefreshBtn")->click();
    EXPECT_EQ(Find<QComboBox>("ComCBox")->currentText(), host.SlavePath());

    Find<QRadioButton>("USBPortRB")->click();
    EXPECT_FALSE(Find("ComCBox")->isEnabled());
    EXPECT_FALSE(Find("RefreshBtn")->isEnabled());
    EXPECT_FALSE(Find("ComLed1")->isEnabled());
    EXPECT_TRUE(Find<QComboBox>("ComCBox")->currentText().isEmpty());
}

// Return in the combo box's line edit opens the typed port, just as the Open button does.
TEST_F(WindowFixture, EnterInThePortFieldOpensThePort) {
    TQVServMainF& w = Make();
    Find<QRadioButton>("COMPortRB")->click();
    auto* port = Find<QComboBox>("ComCBox");
    port->setEditText(host.SlavePath());
    QTest::keyClick(port->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(w.GetSession().LinkActive());
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Close"));
}

// Closing the window while linked closes the port first, then stores the window settings to the
// main ini file.
TEST_F(WindowFixture, ClosingTheWindowWhileLinkedClosesTheLinkFirst) {
    TQVServMainF& w = Make();
    w.show();
    ASSERT_TRUE(Connect());
    w.close();
    EXPECT_FALSE(w.GetSession().LinkActive());
    EXPECT_TRUE(MonitorLines().last().endsWith(host.SlavePath() + QStringLiteral(" is closed.")));
    QSettings stored(SettingsFolder::MainWindowIni(), QSettings::IniFormat);
    // These are the values the ini file holds after the close: item index 1 in the language box
    // and an unchecked transfer view.
    EXPECT_EQ(stored.value("LanguageCBox/ItemIndex").toInt(), 1);
    EXPECT_FALSE(stored.value("TransferViewVisibleCB/Checked").toBool());
}

// The user closes the window while "Read from device" waits on a slow unit: the read ends with
// the link and no message box pops up over a window that is gone.
TEST_F(WindowFixture, ClosingDuringAReadEndsItWithoutMessageBoxes) {
    TQVServMainF& w = Make(true);  // the real message boxes
    w.show();
    ASSERT_TRUE(Connect());
    // Each reply is delayed by 40 ms, so the read is still running when the window closes at 150
    // ms.
    device.Options().replyDelayMs = 40;
    QStringList boxes;
    QTimer watchdog;
    // Every 20 ms any modal widget is recorded and closed, so a box can neither block the test nor
    // go unnoticed.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            boxes.append(modal->windowTitle());
            modal->close();
        }
    });
    watchdog.start(20);
    // This stays -1 unless the close has run. Received().size() is never negative, so the check
    // after the read also fails if the close never ran.
    qsizetype framesAtClose = -1;
    QTimer::singleShot(150, &w, [&] {
        w.close();
        framesAtClose = device.Received().size();
    });
    Button("ReadSetupBtn")->click();  // returns when the read has ended
    EXPECT_EQ(device.Received().size(), framesAtClose);  // nothing more was sent
    // Queued events get 100 ms before the link state and the recorded boxes are checked.
    Pump(100);
    EXPECT_FALSE(w.GetSession().LinkActive());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
}
