/*
 * Drives the main window's connection panel with the unit reachable over the in-memory USB bus.
 * MakeWithUsb routes USB port names to a SimUsbLink bound to the fixture's simulated device and
 * every other name to a SimTransport. It also shortens the session's USB poll interval so loss and
 * return are noticed quickly. The tests check which port the panel picks at start-up, and the
 * open, unplug, replug and close cycle as seen in the open/close button, the port radio buttons
 * and the tabs.
 */
#include <QRadioButton>

#include "gui/WindowFixture.h"
#include "link/TransportFactory.h"
#include "sim/SimUsbLink.h"

namespace corvex::test {
namespace {

// The connection panel with "USB" chosen, the unit on the in-memory USB bus.
class UsbPanelTest : public WindowFixture {
protected:
    // Both settings must be made before anything opens a port, because the factory chooses the
    // transport when a link is opened.
    TQVServMainF& MakeWithUsb() {
        TQVServMainF& w = Make();
        w.GetSession().SetUsbPollIntervalMs(20);
        w.GetSession().SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            // IsUsbPortName decides the route, so whatever the USB radio button passes goes to the
            // SimUsbLink.
            if (IsUsbPortName(name)) return usb.CreateTransport();
            return std::make_unique<sim::SimTransport>(device, name);
        });
        return w;
    }
    // Polls the session state for up to 3 s while pumping the window, then returns the final
    // comparison, so a timeout reads as false.
    bool WaitFor(Session::LinkState state) {
        QElapsedTimer t;
        t.start();
        while (window->GetSession().State() != state && t.elapsed() < 3000) Pump(5);
        return window->GetSession().State() == state;
    }
    // Waits for the operation started by connecting, such as reading the configuration, to finish;
    // button states are checked only after that.
    bool Idle() {
        QElapsedTimer t;
        t.start();
        while (window->GetSession().OperationInProgress() && t.elapsed() < 3000) Pump(5);
        return !window->GetSession().OperationInProgress();
    }

    // Bound to the same simulated device as SimTransport, so the same unit answers on either
    // route.
    sim::SimUsbLink usb{device};
};

TEST_F(UsbPanelTest, StartsOnUsbWhenAUnitIsThereUnlessSerialWasTheLastChoice) {
    TQVServMainF& w = MakeWithUsb();
    w.ChooseStartPort();
    EXPECT_TRUE(Find<QRadioButton>("USBPortRB")->isChecked());
    EXPECT_FALSE(Find("ComCBox")->isEnabled());
    // Looking for the unit says nothing to it.
    EXPECT_FALSE(w.GetSession().LinkActive());
    // The window is destroyed, so the next Make starts fresh and reads the ini written below.
    window.reset();

    // A saved last choice of COM outweighs a unit being present on USB.
    WriteIni(SettingsFolder::MainWindowIni(), {{"Port/Type", "COM"}, {"Port/Name", "/dev/ttyS7"}});
    MakeWithUsb().ChooseStartPort();
    EXPECT_TRUE(Find<QRadioButton>("COMPortRB")->isChecked());
    EXPECT_EQ(Find<QComboBox>("ComCBox")->currentText(), QStringLiteral("/dev/ttyS7"));
}

TEST_F(UsbPanelTest, OpenLossAndReturnOfTheUnit) {
    TQVServMainF& w = MakeWithUsb();
    // A unit on USB at start: USB is chosen.
    w.ChooseStartPort();
    ASSERT_TRUE(Find<QRadioButton>("USBPortRB")->isChecked());
    Button("CommOpenCloseBtn")->click();
    ASSERT_EQ(w.GetSession().State(), Session::LinkState::Connected);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Close"));
    EXPECT_FALSE(Find("USBPortRB")->isEnabled());
    EXPECT_TRUE(Tabs()->isEnabled());
    EXPECT_TRUE(Usable("RestartBtn"));

    // Unplugged: the panel reads "Open", the tabs and device buttons are off, the link waits.
    usb.Unplug();
    ASSERT_TRUE(WaitFor(Session::LinkState::UsbLost));
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Open"));
    EXPECT_TRUE(Button("CommOpenCloseBtn")->isEnabled());
    EXPECT_FALSE(Tabs()->isEnabled());
    EXPECT_FALSE(Usable("RestartBtn"));
    EXPECT_TRUE(Find("USBPortRB")->isEnabled());
    // The link stays active while the unit is away, which is what lets it come back without a
    // click.
    EXPECT_TRUE(w.GetSession().LinkActive());
    EXPECT_TRUE(MonitorLines().join('\n').contains(QStringLiteral("USB device disconnected")));

    // Plugged back in: linked again without a click.
    usb.Plug();
    ASSERT_TRUE(WaitFor(Session::LinkState::Connected));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Close"));
    EXPECT_TRUE(Button("CommOpenCloseBtn")->isEnabled());
    EXPECT_TRUE(Tabs()->isEnabled());

    Button("CommOpenCloseBtn")->click();
    // Clicking Close while connected takes the session straight to Disconnected, with no waiting.
    EXPECT_EQ(w.GetSession().State(), Session::LinkState::Disconnected);
    EXPECT_FALSE(w.GetSession().LinkActive());
    EXPECT_EQ(Button("CommOpenCloseBtn")->text(), QStringLiteral("Open"));
}

}  // namespace
}  // namespace corvex::test
