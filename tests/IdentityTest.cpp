#include "SessionFixture.h"

using namespace corvex;
using namespace corvex::test;

namespace {

Gating For(double fw, double hw) { return Gating::Compute(Versions{fw, hw}); }

}  // namespace

TEST(Versions, RoundingAndPredicates) {
    EXPECT_TRUE((Versions{4.099, 0}).FwAtLeast(4.1));
    EXPECT_FALSE((Versions{4.094, 0}).FwAtLeast(4.1));
    EXPECT_EQ((Versions{4.15, 0}).F3(), 4150);
    EXPECT_EQ(RoundedUnits(-1.005, 2), -101);
    const struct { double hw; bool inputs34; } hw[] = {{4.2, false}, {4.3, true}, {4.295, true}, {4.99, true}, {5.0, false}};
    for (const auto& c : hw) EXPECT_EQ((Versions{4.21, c.hw}).HasInputs34(), c.inputs34) << c.hw;
}

// The gating table across the thresholds where features appear.
TEST(Gating, VersionThresholds) {
    const struct {
        double fw, hw;
        bool extra, names, power, ackSms, ackButtons, dialing, restore, gen4, reportType, dependency, networkType;
        int ackCaption, triggers;
    } cases[] = {
        // fw    hw   extra  names  power  ackSms ackBtn dial   restor gen4   report dep    net   cap trig
        {1.16, 2.0, false, false, false, false, false, false, false, false, false, false, false, 43, 9},
        {1.18, 2.0, true, true, false, true, true, true, false, false, false, false, false, 43, 9},
        {1.21, 2.0, true, true, false, true, true, true, true, false, false, false, false, 44, 9},
        {2.03, 2.0, false, true, false, false, false, false, false, false, false, false, false, 43, 9},
        {2.04, 2.0, true, true, true, false, false, true, false, false, false, false, false, 43, 9},
        {2.05, 2.0, true, true, true, true, true, true, false, false, false, false, false, 43, 9},
        {2.08, 2.0, true, true, true, true, true, true, true, false, false, false, false, 44, 9},
        {4.00, 4.2, true, true, true, false, true, true, true, true, false, false, false, 44, 9},
        {4.15, 4.3, true, true, true, false, true, true, true, true, false, false, false, 44, 9},
        {4.16, 4.3, true, true, true, false, true, true, true, true, true, false, false, 44, 9},
        {4.18, 4.3, true, true, true, false, true, true, true, true, true, true, false, 44, 11},
        {4.21, 4.3, true, true, true, false, true, true, true, true, true, true, true, 44, 11},
        {4.20, 5.0, true, true, true, false, true, true, true, true, true, false, false, 44, 11},
        {5.02, 5.0, true, true, true, false, true, true, true, true, false, false, false, 44, 9},
        {5.04, 5.0, true, true, true, false, true, true, true, true, true, false, false, 44, 9},
        {5.05, 5.0, true, true, true, false, true, true, true, true, true, true, false, 44, 11},
    };
    for (const auto& c : cases) {
        const Gating g = For(c.fw, c.hw);
        SCOPED_TRACE(testing::Message() << "fw " << c.fw << " hw " << c.hw);
        EXPECT_EQ(g.extraParams, c.extra);
        EXPECT_EQ(g.inputNames, c.names);
        EXPECT_EQ(g.powerSupply, c.power);
        EXPECT_EQ(g.acknowledgeSms, c.ackSms);
        EXPECT_EQ(g.acknowledgeSmsButtons, c.ackButtons);
        EXPECT_EQ(g.dialingMode, c.dialing);
        EXPECT_EQ(g.restoreSms, c.restore);
        EXPECT_EQ(g.generation4, c.gen4);
        EXPECT_EQ(g.reportType, c.reportType);
        EXPECT_EQ(g.inputDependency, c.dependency);
        EXPECT_EQ(g.networkType, c.networkType);
        EXPECT_EQ(g.acknowledgeCaptionId, c.ackCaption);
        EXPECT_EQ(g.outputTriggerItems, c.triggers);
    }
}

TEST(Gating, GenerationFourDetails) {
    const Gating old = For(2.10, 2.2);
    EXPECT_EQ(old.inputFilterMax, 60);
    EXPECT_EQ(old.inputFilterHintId, 626);
    EXPECT_TRUE(old.readFirstFive);
    EXPECT_TRUE(old.inputNameButtons);
    const Gating g4 = For(4.00, 4.2);
    EXPECT_EQ(g4.inputFilterMax, 6000);
    EXPECT_EQ(g4.inputFilterHintId, 627);
    EXPECT_FALSE(g4.readFirstFive);
    EXPECT_FALSE(g4.inputNameButtons);
    EXPECT_FALSE(g4.restoreButtons);
    EXPECT_TRUE(g4.stepupVoltage);                // hardware below 4.3
    EXPECT_FALSE(For(4.00, 4.3).stepupVoltage);
    EXPECT_EQ(For(4.21, 4.3).incomingCallActions, 16);
    EXPECT_EQ(For(4.21, 5.0).incomingCallActions, 8);
    EXPECT_EQ(For(5.03, 5.0).automaticReportLabelId, 32);
    EXPECT_EQ(For(5.03, 5.0).autoReportGroupTitleId, 631);
    EXPECT_EQ(For(5.00, 5.0).autoReportGroupTitleId, 0);
    const Gating f = For(4.13, 4.3);
    EXPECT_TRUE(f.mobileNetwork);
    EXPECT_TRUE(f.voiceFile);
    EXPECT_FALSE(f.deviceClock);
}

class IdentityTest : public SessionFixture {
protected:
    bool Dispatch(const QByteArray& args) {
        return session->GetDispatcher().DispatchFrame(AppendCrc("$$90,1," + args), true).handled;
    }
    DeviceIdentity& id() { return session->Identity(); }
};

TEST_F(IdentityTest, IdentityTexts) {
    EXPECT_TRUE(Dispatch("CORVEX FW: 4.21 HW: 4.3 ,"));
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 4.21);
    EXPECT_DOUBLE_EQ(id().HardwareVersion(), 4.3);
    EXPECT_FALSE(id().BootloaderMode());
    EXPECT_EQ(id().TransferBlockSize(), 256);
    EXPECT_TRUE(id().CurrentGating().networkType);

    EXPECT_TRUE(Dispatch("SG 2.10 HW: 2.2,"));
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 2.10);
    EXPECT_DOUBLE_EQ(id().HardwareVersion(), 2.2);

    EXPECT_TRUE(Dispatch("no markers at all,"));  // versions kept, gating applied again
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 2.10);
    EXPECT_EQ(id().IdentityText(), QStringLiteral("no markers at all"));
}

TEST_F(IdentityTest, BootloaderTakesHardwareFromALaterField) {
    int cleared = 0;
    QObject::connect(&id(), &DeviceIdentity::numberTableCleared, [&] { ++cleared; });
    EXPECT_TRUE(Dispatch("BOOTLOADER FW VER. 1.02,HW VER. 4.3,"));
    EXPECT_TRUE(id().BootloaderMode());
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 0);
    EXPECT_DOUBLE_EQ(id().HardwareVersion(), 4.3);
    EXPECT_EQ(id().TransferBlockSize(), 2048);
    EXPECT_EQ(cleared, 1);
}

TEST_F(IdentityTest, BadVersionStopsTheHandler) {
    Dispatch("FW: 4.21 HW: 4.3,");
    int applied = 0;
    QObject::connect(&id(), &DeviceIdentity::identityApplied, [&] { ++applied; });
    EXPECT_FALSE(Dispatch("FW: abcd HW: 2.0,"));
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 4.21);
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(Dispatch("BOOTLOADER FW VER. 1.02,"));  // no "HW VER." anywhere
    EXPECT_TRUE(id().BootloaderMode());                  // what ran before the failure stays
    EXPECT_EQ(applied, 0);
}

TEST_F(IdentityTest, FieldHandlers) {
    auto& d = session->GetDispatcher();
    d.DispatchFrame(AppendCrc("$$94,1,CVX0000001,"), true);
    d.DispatchFrame(AppendCrc("$$96,1,8935901,"), true);
    d.DispatchFrame(AppendCrc("$$104,1,28401,"), true);
    EXPECT_EQ(id().SerialNumber(), QStringLiteral("CVX0000001"));
    EXPECT_EQ(id().SimId(), QStringLiteral("8935901"));
    EXPECT_EQ(id().OperatorId(), QStringLiteral("28401"));
}

// After-connect sequence against the simulated device.
TEST_F(IdentityTest, AfterConnectReadsIdentifiers) {
    bool configurationLoaded = false;
    session->SetConfigurationLoader([&] { configurationLoaded = true; });
    ASSERT_TRUE(Connect());
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{91, 95, 97, 105}));
    EXPECT_EQ(id().SerialNumber(), device.Options().serialNumber);
    EXPECT_EQ(id().SimId(), device.Options().simId);
    EXPECT_EQ(session->State(), Session::LinkState::Connected);
    EXPECT_TRUE(configurationLoaded);
    EXPECT_EQ(session->Channel().TimeoutMs(), Session::kTimeoutMs);
    EXPECT_TRUE(MonitorLines().first().endsWith(QStringLiteral("SIM") + session->Tx(327)));
}

TEST_F(IdentityTest, BootloaderDeviceLoadsNothing) {
    device.Options().bootloader = true;
    bool configurationLoaded = false, bootloaderView = false;
    session->SetConfigurationLoader([&] { configurationLoaded = true; });
    QObject::connect(session, &Session::bootloaderViewChanged, [&](bool b) { bootloaderView = b; });
    ASSERT_TRUE(Connect());
    EXPECT_EQ(device.ReceivedCommands(), QList<quint16>{91});
    EXPECT_TRUE(bootloaderView);
    EXPECT_FALSE(configurationLoaded);
}

TEST_F(IdentityTest, SilentDeviceClosesTheLinkAgain) {
    device.Options().silentCommands = {91};
    EXPECT_FALSE(Connect(100));
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
    EXPECT_FALSE(session->LinkActive());
    const QStringList lines = MonitorLines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("SIM") + session->Tx(328)));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(session->Tx(329) + QString::number(session->Channel().MsgIds().Current())));
}

TEST_F(IdentityTest, SerialNumberFailureSkipsTheOtherIdentifiers) {
    session->SetConfigurationLoader({});
    device.Options().silentCommands = {95};
    ASSERT_TRUE(Connect(100));
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{91, 95, 95}));
}

TEST_F(IdentityTest, LostLinkEndsInTheDisconnectedState) {
    session->SetConfigurationLoader({});
    ASSERT_TRUE(Connect());
    device.Options().loseLinkAtFrame = 5;  // the next frame the tool sends
    EXPECT_FALSE(session->RequestIdentity());
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
}
