/*
 * Runs the whole session over the in-memory USB bus: HIDComm, report framing and the simulated
 * unit behind SimUsbLink. SetUp sends USB port names to that link, other names to SimTransport,
 * and polls for the unit every 20 ms. The tests follow the session through identify, loss and
 * rediscovery with a fresh configuration read, restart into the loader, loss in the middle of a
 * request, a missing unit or missing permission, a unit that returns silent, a switch to a COM
 * link, and an oversized incoming message. Two command-line runs check the same paths from outside
 * the process.
 */
#include <QSignalSpy>

#include "SessionFixture.h"
#include "ToolProcesses.h"
#include "link/MemoryHidDevice.h"
#include "link/TransportFactory.h"
#include "sim/SimUsbLink.h"

namespace corvex::test {
namespace {

// The whole session over the in-memory USB bus: HIDComm, report framing, the simulated unit.
class UsbSessionTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // A short poll interval keeps the loss and return tests quick.
        session->SetUsbPollIntervalMs(20);
        session->SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            if (IsUsbPortName(name)) return usb.CreateTransport();
            return std::make_unique<sim::SimTransport>(device, name);
        });
    }

    // Opens by the name "USB" with the given timeout for the identify exchange.
    bool OpenUsb(int timeoutMs = 2000) { return session->OpenUsbLink(QStringLiteral("USB"), timeoutMs); }

    // Runs events in slices of up to 5 ms until the state matches or `ms` passes, and returns the
    // final comparison.
    bool WaitFor(Session::LinkState state, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (session->State() != state && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return session->State() == state;
    }
    // Counts monitor lines that end in a tab followed by exactly `text`, so a message that merely
    // contains the text elsewhere on the line is not counted.
    int Count(const QString& text) const {
        int n = 0;
        for (const QString& l : MonitorLines()) n += l.endsWith(QLatin1Char('\t') + text) ? 1 : 0;
        return n;
    }

    sim::SimUsbLink usb{device};
};

TEST_F(UsbSessionTest, IdentifyOverUsb) {
    ASSERT_TRUE(OpenUsb());
    EXPECT_EQ(session->State(), Session::LinkState::Connected);
    EXPECT_TRUE(session->UsbLink());
    EXPECT_EQ(session->PortName(), QStringLiteral("USB"));
    EXPECT_EQ(session->Identity().IdentityText(), device.IdentityText());
    EXPECT_EQ(session->Identity().SerialNumber(), device.Options().serialNumber);
    EXPECT_EQ(session->Identity().OperatorId(), device.Options().operatorId);
    // Blocks of a firmware transfer are 2048 bytes on USB.
    EXPECT_EQ(session->Identity().TransferBlockSize(), 2048);
    EXPECT_EQ(Count(QStringLiteral("USB is opened successfully.")), 1);
    // The first four commands the unit receives on connecting, in this order.
    EXPECT_EQ(device.ReceivedCommands().mid(0, 4), (QList<quint16>{91, 95, 97, 105}));

    session->CloseLink();
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
    EXPECT_EQ(Count(QStringLiteral("USB is closed.")), 1);
    // The port name "usb" from the command line takes the same road.
    ASSERT_TRUE(session->OpenComLink(QStringLiteral("usb")));
    EXPECT_TRUE(session->UsbLink());
}

TEST_F(UsbSessionTest, LostUnitIsFoundAgainAndReRead) {
    QSignalSpy lost(session, &Session::usbLinkLost);
    QSignalSpy restored(session, &Session::usbLinkRestored);
    int steps = 0;
    // Counts runs of the setup connect step; a value of 2 after the replug proves the
    // configuration was read again.
    session->AddConnectStep(Session::kSetupStep, [&] { ++steps; });
    ASSERT_TRUE(OpenUsb());
    ASSERT_EQ(steps, 1);

    usb.Unplug();
    ASSERT_TRUE(WaitFor(Session::LinkState::UsbLost));
    EXPECT_EQ(Count(QStringLiteral("USB device disconnected")), 1);
    EXPECT_TRUE(session->LinkActive()) << "the link stays active while the unit is looked for";
    EXPECT_EQ(lost.count(), 1);
    // Requests fail at once while the unit is away.
    EXPECT_FALSE(session->Channel().SendRequest(session->Channel().BuildRequest(91), 90));
    SessionFixture::Pump(150);
    // While the session looks for the unit, each failed attempt stays out of the monitor.
    EXPECT_EQ(Count(QStringLiteral("No USB device")), 0) << "looking for the unit is silent";
    EXPECT_EQ(session->State(), Session::LinkState::UsbLost);

    device.ClearReceived();
    usb.Plug();
    ASSERT_TRUE(WaitFor(Session::LinkState::Connected));
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(steps, 2) << "the configuration is read again";
    EXPECT_EQ(device.ReceivedCommands().value(0), 91);
    EXPECT_EQ(Count(QStringLiteral("USB is opened successfully.")), 2);
    EXPECT_FALSE(session->OperationInProgress());
}

// The simulated device restarts after 100 ms as a loader. The session must pass through UsbLost
// and come back Connected with an identity in bootloader mode.
TEST_F(UsbSessionTest, UnitRestartingIntoItsLoaderIsLinkedAgain) {
    ASSERT_TRUE(OpenUsb());
    device.Options().bootloader = true;
    emit device.restartRequested(100);
    ASSERT_TRUE(WaitFor(Session::LinkState::UsbLost));
    ASSERT_TRUE(WaitFor(Session::LinkState::Connected));
    EXPECT_TRUE(session->Identity().BootloaderMode());
    EXPECT_TRUE(session->UsbLink());
}

// The unit ignores command 380 and is unplugged 50 ms into the request. The request must fail well
// inside 30 s even though the timeout is 60 s, and the session must be left waiting for the unit.
TEST_F(UsbSessionTest, LossInTheMiddleOfARequestEndsItWithoutWaitingForTheTimeOut) {
    ASSERT_TRUE(OpenUsb());
    session->Channel().SetTimeoutMs(60000);
    device.Options().silentCommands.insert(380);
    QTimer::singleShot(50, [this] { usb.Unplug(); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(session->Channel().SendRequest(session->Channel().BuildRequest(380), 379));
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(session->State(), Session::LinkState::UsbLost);
}

// A failed first open is logged once, shows no error dialog, and starts no search, so plugging in
// afterwards changes nothing.
TEST_F(UsbSessionTest, NoUsbDevice) {
    usb.Unplug();
    EXPECT_FALSE(OpenUsb());
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
    EXPECT_FALSE(session->LinkActive());
    EXPECT_EQ(Count(QStringLiteral("No USB device")), 1);
    EXPECT_TRUE(prompts.errors.isEmpty());
    // Nothing looks for it afterwards.
    usb.Plug();
    SessionFixture::Pump(100);
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
}

// Opening while the unit is lost and still absent logs "No USB device" once and keeps looking, so
// the later plug reconnects.
TEST_F(UsbSessionTest, OpenWhileLostAndAbsentReportsAndKeepsLooking) {
    ASSERT_TRUE(OpenUsb());
    usb.Unplug();
    ASSERT_TRUE(WaitFor(Session::LinkState::UsbLost));
    EXPECT_FALSE(OpenUsb());
    EXPECT_EQ(Count(QStringLiteral("No USB device")), 1);
    EXPECT_EQ(session->State(), Session::LinkState::UsbLost);
    usb.Plug();
    EXPECT_TRUE(WaitFor(Session::LinkState::Connected));
}

// Missing permission produces one error dialog that names the udev rules file, and the monitor's
// last line names it too, instead of "No USB device".
TEST_F(UsbSessionTest, MissingPermissionNamesTheUdevRule) {
    usb.Unit().SetAccessDenied(true);
    EXPECT_FALSE(OpenUsb());
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("70-corvex.rules")));
    EXPECT_TRUE(MonitorLines().last().contains(QStringLiteral("70-corvex.rules")));
    EXPECT_EQ(Count(QStringLiteral("No USB device")), 0);
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
}

// The 300 ms open timeout bounds the identify attempt after the replug. When command 91 gets no
// answer the link closes for good, and the search stops.
TEST_F(UsbSessionTest, UnitThatComesBackSilentEndsTheLink) {
    ASSERT_TRUE(OpenUsb(300));
    usb.Unplug();
    ASSERT_TRUE(WaitFor(Session::LinkState::UsbLost));
    device.Options().silentCommands.insert(91);
    usb.Plug();
    ASSERT_TRUE(WaitFor(Session::LinkState::Disconnected, 5000));
    EXPECT_FALSE(session->LinkActive());
    EXPECT_EQ(Count(QStringLiteral("USB is closed.")), 1);
    // And it is not looked for any longer.
    device.Options().silentCommands.clear();
    SessionFixture::Pump(100);
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
}

// Opening a COM link ends the search for the lost unit, so plugging it back neither reconnects nor
// logs a second "opened successfully".
TEST_F(UsbSessionTest, ComLinkEndsTheSearchForALostUnit) {
    ASSERT_TRUE(OpenUsb());
    usb.Unplug();
    ASSERT_TRUE(WaitFor(Session::LinkState::UsbLost));
    ASSERT_TRUE(session->OpenComLink(QStringLiteral("SIM")));
    usb.Plug();
    SessionFixture::Pump(150);
    EXPECT_FALSE(session->UsbLink());
    EXPECT_EQ(session->PortName(), QStringLiteral("SIM"));
    EXPECT_EQ(Count(QStringLiteral("USB is opened successfully.")), 1);
}

// 40 × 64 = 2560 bytes with no zero, then an all-zero report closes them. This is logged once as
// too long, and the next identify still succeeds.
TEST_F(UsbSessionTest, TooLongMessageIsReportedAndTheLinkGoesOn) {
    ASSERT_TRUE(OpenUsb());
    for (int i = 0; i < 40; ++i) usb.SendRawReport(QByteArray(64, 'x'));
    usb.SendRawReport(QByteArray(64, '\0'));
    ASSERT_TRUE(session->RequestIdentity());
    EXPECT_EQ(Count(QStringLiteral("Incoming USB message too long")), 1);
    EXPECT_EQ(session->State(), Session::LinkState::Connected);
}

// The "demo-usb" port takes the CLI through the USB path with a simulated unit of firmware 4.5.
TEST(UsbCliTest, DemoUnitOverUsb) {
    const CliResult r = RunCli({QStringLiteral("--port"), QStringLiteral("demo-usb"), QStringLiteral("--fw"),
                                QStringLiteral("4.5"), QStringLiteral("identify"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("firmware") && r.out.contains("4.5")) << r.out.constData();
}

// With no unit to reach, the CLI exits with 1, and its error output carries one of the two
// messages the session gives for a failed USB open.
TEST(UsbCliTest, PortUsbWithoutAUnitSaysSo) {
    const CliResult r = RunCli({QStringLiteral("--port"), QStringLiteral("usb"), QStringLiteral("identify")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("No USB device") || r.err.contains("70-corvex.rules")) << r.err.constData();
}

}  // namespace
}  // namespace corvex::test
