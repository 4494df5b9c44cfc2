#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "ToolProcesses.h"
#include "firmware/FirmwareUpdate.h"
#include "link/MemoryHidDevice.h"
#include "link/TransportFactory.h"
#include "sim/SimFirmware.h"
#include "sim/SimUsbLink.h"

using namespace corvex;
using namespace corvex::test;
using sim::FirmwarePack;
using sim::SimFirmware;
using Outcome = FirmwareUpdate::Outcome;

namespace {

// The update against the simulated unit on the in-memory USB bus: the unit restarts into its
// loader on the switch request, drops off the bus and enumerates again, and the session finds
// it by itself.
class FirmwareUsbTest : public FirmwareFixture {
protected:
    void SetUp() override {
        FirmwareFixture::SetUp();
        session->SetUsbPollIntervalMs(20);
        update().SetConfirmTimeoutMs(3000);
        update().SetIdentityPollMs(50);
        session->SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            if (IsUsbPortName(name)) return usb.CreateTransport(name);
            return std::make_unique<sim::SimTransport>(device, name);
        });
        // Any moment the device buttons come free before the update has ended is a fault.
        QObject::connect(session, &Session::operationInProgressChanged, &update(), [this](bool busy) {
            if (!busy && update().Running()) ++busyDropped;
        });
    }
    bool OpenUsb(const QString& port = QStringLiteral("USB")) { return session->OpenUsbLink(port, 2000); }

    // One machine's USB: this unit, and others a test plugs in beside it.
    std::shared_ptr<MemoryHidBus> bus = std::make_shared<MemoryHidBus>();
    sim::SimUsbLink usb{device, bus};
    int busyDropped = 0;
};

TEST_F(FirmwareUsbTest, UpdateSwitchesToTheLoaderReconnectsAndTheUnitVerifiesTheImage) {
    device.Options().firmwareUpdate.order = sim::SimFirmwareOptions::Order::OutOfOrder;
    // With the new firmware the unit restarts once more and names its version after it.
    device.Options().firmwareUpdate.restartAfterUpdateMs = 100;
    ASSERT_TRUE(OpenUsb());
    ASSERT_FALSE(session->Identity().BootloaderMode());
    int lost = 0, restored = 0;
    QObject::connect(session, &Session::usbLinkLost, [&] { ++lost; });
    QObject::connect(session, &Session::usbLinkRestored, [&] { ++restored; });
    bool busyWhileTransferring = false;
    bool loaderWhileTransferring = false;
    QObject::connect(&update(), &FirmwareUpdate::phaseChanged, [&](FirmwareUpdate::Phase p) {
        if (p != FirmwareUpdate::Phase::Transferring) return;
        busyWhileTransferring = session->OperationInProgress();
        loaderWhileTransferring = session->Identity().BootloaderMode() && session->UsbLink();
    });
    const QByteArray image = FirmwarePack::MakeImage("4.30", 20000);

    const FirmwareUpdate::Result r = Run(ImageFile(image));

    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(r.blockCount, 10);
    EXPECT_EQ(prompts.infos, QStringList{QStringLiteral(
                                 "FW Update process complete successfully.\nThe unit was updated to 4.30.")});
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    EXPECT_EQ(lost, 2);
    EXPECT_EQ(restored, 2);
    EXPECT_DOUBLE_EQ(session->Identity().GetVersions().firmware, 4.30);
    EXPECT_FALSE(session->Identity().BootloaderMode());
    EXPECT_TRUE(loaderWhileTransferring);
    EXPECT_TRUE(busyWhileTransferring);
    EXPECT_EQ(busyDropped, 0) << "the reconnect let go of the update's busy state";
    const SimFirmware::Status& st = device.Firmware().GetStatus();
    EXPECT_EQ(st.loaderSwitches, 1);
    EXPECT_EQ(st.state, SimFirmware::State::Verified) << st.Summary().toStdString();
    EXPECT_EQ(st.blockSize, 2048);
    EXPECT_EQ(st.receivedSize, 20000);
    EXPECT_EQ(st.receivedCrc, st.announcedCrc);
    EXPECT_EQ(st.unexpectedBlocks, 0);
    EXPECT_EQ(device.Firmware().ReceivedImage(), image);
    EXPECT_EQ(session->State(), Session::LinkState::Connected);
    EXPECT_FALSE(session->OperationInProgress());
    EXPECT_FALSE(session->FirmwareUpdateRunning());
}

TEST_F(FirmwareUsbTest, StoppedUpdateLeavesTheUnitInItsLoaderAndCanBeRepeated) {
    ASSERT_TRUE(OpenUsb());
    QObject::connect(&update(), &FirmwareUpdate::progress, [&](int block, int, int, qint64) {
        if (block == 3) update().Stop();
    });
    const QByteArray image = FirmwarePack::MakeImage("4.30", 20000);
    const FirmwareUpdate::Result stopped = Run(ImageFile(image));
    EXPECT_EQ(stopped.outcome, Outcome::Stopped);
    EXPECT_EQ(stopped.lastBlock, 3);
    EXPECT_EQ(FramesWith(65).size(), 3);
    Pump(100);
    EXPECT_EQ(FramesWith(65).size(), 3);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(QLatin1String("3 of 10 blocks")));
    EXPECT_EQ(device.Firmware().GetStatus().state, SimFirmware::State::Receiving);
    EXPECT_EQ(session->State(), Session::LinkState::Connected);
    EXPECT_TRUE(session->Identity().BootloaderMode());
    EXPECT_FALSE(session->OperationInProgress());
    EXPECT_EQ(busyDropped, 0);

    // The unit waits in its loader: the next update goes straight to the transfer.
    update().disconnect();
    device.ClearReceived();
    const FirmwareUpdate::Result again = Run(ImageFile(image));
    EXPECT_EQ(again.outcome, Outcome::Done) << again.message.toStdString();
    EXPECT_EQ(device.Firmware().GetStatus().loaderSwitches, 1);
    EXPECT_EQ(device.Firmware().GetStatus().state, SimFirmware::State::Verified);
    EXPECT_EQ(device.Firmware().ReceivedImage(), image);
}

// The command line's demo unit on its in-memory USB bus goes through the same switch.
TEST(FirmwareUsbCli, DemoUnitOverUsbIsUpdatedThroughItsLoader) {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString file = dir.filePath(QStringLiteral("fw.dat"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(TestDat(FirmwarePack::MakeImage("4.30", 20000)));
    f.close();
    const CliResult r = RunCli({QStringLiteral("--port"), QStringLiteral("demo-usb"), QStringLiteral("firmware"),
                                file, QStringLiteral("--yes"), QStringLiteral("--fw-key"), kTestKeyText,
                                QStringLiteral("--fw-password-constant"), kTestConstant});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("FW Update process complete successfully.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The unit was updated to 4.30.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("block 10, 10 / 10 blocks")) << r.err.toStdString();
}

// A second unit waits in its loader on the same machine. While the unit being updated restarts
// into its loader, the other one is the only unit on the bus: the update must wait for its own.
class TwoUnitsTest : public FirmwareUsbTest {
protected:
    sim::SimDevice other{[] {
        sim::SimOptions o;
        o.bootloader = true;
        o.serialNumber = QStringLiteral("CVX0099999");
        return o;
    }()};
    bool LoaderUnitTouched() const {
        for (const ParsedFrame& f : other.Received())
            if (f.cmd == 63 || f.cmd == 65) return true;
        return false;
    }
};

TEST_F(TwoUnitsTest, TheUnitOpenedAsTheFirstIsTheOneUpdated) {
    device.Options().firmwareUpdate.restartDownMs = 300;
    ASSERT_TRUE(OpenUsb());
    sim::SimUsbLink otherUsb{other, bus};  // plugged in after the link was opened
    const QByteArray image = FirmwarePack::MakeImage("4.30", 20000);
    const FirmwareUpdate::Result r = Run(ImageFile(image));
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(device.Firmware().GetStatus().state, SimFirmware::State::Verified);
    EXPECT_EQ(device.Firmware().ReceivedImage(), image);
    EXPECT_FALSE(LoaderUnitTouched()) << "the image went to the other unit";
    EXPECT_EQ(other.Firmware().GetStatus().state, SimFirmware::State::Idle);
}

TEST_F(TwoUnitsTest, AUnitChosenBySerialNumberIsTheOneUpdated) {
    // The unit in its loader enumerates first; the serial number picks the other.
    auto machine = std::make_shared<MemoryHidBus>();
    sim::SimUsbLink otherUsb{other, machine};
    sim::SimUsbLink mine{device, machine};
    session->SetTransportFactory([&](const QString& name) -> std::unique_ptr<Transport> {
        return mine.CreateTransport(name);
    });
    ASSERT_TRUE(OpenUsb(QStringLiteral("usb:") + device.Options().serialNumber));
    EXPECT_FALSE(session->Identity().BootloaderMode());
    const QByteArray image = FirmwarePack::MakeImage("4.30", 20000);
    const FirmwareUpdate::Result r = Run(ImageFile(image));
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(device.Firmware().ReceivedImage(), image);
    EXPECT_FALSE(LoaderUnitTouched());
}

// The loader names its own hardware; the file is checked again against it before anything is sent.
TEST_F(FirmwareUsbTest, FileIsCheckedAgainstTheLoadersHardware) {
    ASSERT_TRUE(OpenUsb());
    QObject::connect(&update(), &FirmwareUpdate::phaseChanged, [&](FirmwareUpdate::Phase p) {
        if (p == FirmwareUpdate::Phase::SwitchingToLoader) device.Options().hardware = 3.5;
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 20000)));
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_TRUE(r.unitInLoader);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith(
        QStringLiteral("Device with HW version 3.50 can not update with FW version 4.30")))
        << prompts.errors[0].toStdString();
    EXPECT_TRUE(FramesWith(65).isEmpty());
    for (const ParsedFrame& f : FramesWith(63)) EXPECT_EQ(f.pieces.value(3), "0") << "only the switch request";
}

// The unit vanishes in the middle of the transfer: the update ends at once and says what to do.
TEST_F(FirmwareUsbTest, LostLinkDuringTheTransferEndsAtOnce) {
    ASSERT_TRUE(OpenUsb());
    QObject::connect(&update(), &FirmwareUpdate::progress, [&](int block, int, int, qint64) {
        if (block == 3) usb.Unplug();
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 20000)));
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_TRUE(r.unitInLoader);
    ASSERT_EQ(prompts.errors.size(), 1) << prompts.warnings.join('|').toStdString();
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String("3 of 10 blocks"))) << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String("The unit waits in its loader; repeat the same update.")))
        << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.infos.isEmpty());
    EXPECT_FALSE(session->FirmwareUpdateRunning());
}

}  // namespace
