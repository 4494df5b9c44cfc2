/*
 * Checks version handling and device identity. Versions round and saturate before comparison.
 * Gating::Compute turns a firmware and hardware version pair into the feature flags and numbers
 * tested at each threshold. The rest drives a session: identity text from command 90 sets the
 * versions, bootloader mode, block size and gating, and other commands store the serial, SIM and
 * operator identifiers. The connect sequence against the simulated device is checked for normal,
 * bootloader, silent-device and lost-link cases. The Gating tests call Compute directly, while
 * IdentityTest goes through the dispatcher and Connect.
 */
#include "SessionFixture.h"

#include <cmath>
#include <limits>

using namespace corvex;
using namespace corvex::test;

namespace {

// The helper builds gating straight from a version pair with no session, so the table tests need
// no fixture.
Gating For(double fw, double hw) { return Gating::Compute(Versions{fw, hw}); }

}  // namespace

TEST(Versions, RoundingAndPredicates) {
    // FwAtLeast compares at two decimals, so 4.099 counts as 4.10 and passes while 4.094 counts as
    // 4.09 and fails.
    EXPECT_TRUE((Versions{4.099, 0}).FwAtLeast(4.1));
    EXPECT_FALSE((Versions{4.094, 0}).FwAtLeast(4.1));
    // F3 gives the version in thousandths as an integer: 4.15 becomes 4150.
    EXPECT_EQ((Versions{4.15, 0}).F3(), 4150);
    // Halves round away from zero, so -1.005 at two decimals becomes -101 and not -100.
    EXPECT_EQ(RoundedUnits(-1.005, 2), -101);
    // A file's header can name any number as a version.
    EXPECT_EQ(RoundedUnits(2.7e75, 3), std::numeric_limits<qint64>::max());
    // Values beyond the qint64 range clamp to the type's limits, and NaN gives 0, so any number a
    // header names still yields a defined result.
    EXPECT_EQ(RoundedUnits(-2.7e75, 3), std::numeric_limits<qint64>::min());
    EXPECT_EQ(RoundedUnits(std::nan(""), 3), 0);
    // A huge hardware version clamps to the largest value, which lies above the window for inputs
    // 3 and 4, so they stay off.
    EXPECT_FALSE((Versions{4.21, 2.7e75}).HasInputs34());
    // Hardware counts for inputs 3 and 4 from 4.3 up to but not including 5.0. Since 4.295 rounds
    // to 4.30, it is included.
    const struct { double hw; bool inputs34; } hw[] = {{4.2, false}, {4.3, true}, {4.295, true}, {4.99, true}, {5.0, false}};
    for (const auto& c : hw) EXPECT_EQ((Versions{4.21, c.hw}).HasInputs34(), c.inputs34) << c.hw;
}

// The gating table across the thresholds where features appear.
TEST(Gating, VersionThresholds) {
    // Each row is one version pair with every flag and number it should give. The table shows that
    // rules differ per firmware branch: extraParams is on at 1.18 but off at 2.03, and
    // acknowledgeSms is on in the 1.x and 2.x rows from their thresholds but off in every row from
    // 4.00.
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
        // SCOPED_TRACE tags every failing expectation in this iteration with its versions, because
        // the row itself is not printed.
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

// Every flag and number the versions switch, just below and exactly at each of its thresholds
// (firmware and hardware), and at the end of a range where one stops.
template <auto Member>
int Read(const Gating& g) { return int(g.*Member); }

// Read turns a member pointer into a function returning int, so bool flags and integer values fit
// in one table with one expected column. Each flag is checked just below and exactly at its
// threshold, and where a range ends, on both sides of that end.
TEST(Gating, EveryThresholdAtItsEdge) {
    // The flag name is only text for the failure message, and the read pointer decides which
    // member is checked.
    const struct {
        const char* flag;
        int (*read)(const Gating&);
        double fw, hw;
        int expected;
    } cases[] = {
        // 1.x branch from 1.17, 1.18, 1.20, 1.21; the 2.x rules from 2.02 on
        {"extraParams", Read<&Gating::extraParams>, 1.16, 2.0, 0},
        {"extraParams", Read<&Gating::extraParams>, 1.17, 2.0, 1},
        {"extraParams", Read<&Gating::extraParams>, 1.999, 2.0, 1},
        {"extraParams", Read<&Gating::extraParams>, 2.00, 2.0, 0},
        {"extraParams", Read<&Gating::extraParams>, 2.03, 2.0, 0},
        {"extraParams", Read<&Gating::extraParams>, 2.04, 2.0, 1},
        {"inputNames", Read<&Gating::inputNames>, 1.16, 2.0, 0},
        {"inputNames", Read<&Gating::inputNames>, 1.17, 2.0, 1},
        {"inputNames", Read<&Gating::inputNames>, 2.01, 2.0, 0},
        {"inputNames", Read<&Gating::inputNames>, 2.02, 2.0, 1},
        {"powerSupply", Read<&Gating::powerSupply>, 2.03, 2.0, 0},
        {"powerSupply", Read<&Gating::powerSupply>, 2.04, 2.0, 1},
        {"dialingMode", Read<&Gating::dialingMode>, 1.16, 2.0, 0},
        {"dialingMode", Read<&Gating::dialingMode>, 1.17, 2.0, 1},
        {"dialingMode", Read<&Gating::dialingMode>, 2.03, 2.0, 0},
        {"dialingMode", Read<&Gating::dialingMode>, 2.04, 2.0, 1},
        {"acknowledgeCaptionId", Read<&Gating::acknowledgeCaptionId>, 1.19, 2.0, 43},
        {"acknowledgeCaptionId", Read<&Gating::acknowledgeCaptionId>, 1.20, 2.0, 44},
        {"acknowledgeCaptionId", Read<&Gating::acknowledgeCaptionId>, 2.06, 2.0, 43},
        {"acknowledgeCaptionId", Read<&Gating::acknowledgeCaptionId>, 2.07, 2.0, 44},
        {"acknowledgeSmsButtons", Read<&Gating::acknowledgeSmsButtons>, 1.17, 2.0, 0},
        {"acknowledgeSmsButtons", Read<&Gating::acknowledgeSmsButtons>, 1.18, 2.0, 1},
        {"acknowledgeSmsButtons", Read<&Gating::acknowledgeSmsButtons>, 2.04, 2.0, 0},
        {"acknowledgeSmsButtons", Read<&Gating::acknowledgeSmsButtons>, 2.05, 2.0, 1},
        {"acknowledgeSms", Read<&Gating::acknowledgeSms>, 2.04, 2.0, 0},
        {"acknowledgeSms", Read<&Gating::acknowledgeSms>, 2.05, 2.0, 1},
        {"acknowledgeSms", Read<&Gating::acknowledgeSms>, 3.99, 2.0, 1},
        {"acknowledgeSms", Read<&Gating::acknowledgeSms>, 4.00, 4.2, 0},
        {"restoreSms", Read<&Gating::restoreSms>, 1.20, 2.0, 0},
        {"restoreSms", Read<&Gating::restoreSms>, 1.21, 2.0, 1},
        {"restoreSms", Read<&Gating::restoreSms>, 2.07, 2.0, 0},
        {"restoreSms", Read<&Gating::restoreSms>, 2.08, 2.0, 1},
        {"restoreButtons", Read<&Gating::restoreButtons>, 2.07, 2.0, 0},
        {"restoreButtons", Read<&Gating::restoreButtons>, 2.08, 2.0, 1},
        {"restoreButtons", Read<&Gating::restoreButtons>, 3.99, 2.0, 1},
        {"restoreButtons", Read<&Gating::restoreButtons>, 4.00, 4.2, 0},
        {"inputNameButtons", Read<&Gating::inputNameButtons>, 2.01, 2.0, 0},
        {"inputNameButtons", Read<&Gating::inputNameButtons>, 2.02, 2.0, 1},
        {"inputNameButtons", Read<&Gating::inputNameButtons>, 3.99, 2.0, 1},
        {"inputNameButtons", Read<&Gating::inputNameButtons>, 4.00, 4.2, 0},
        {"generation4", Read<&Gating::generation4>, 3.99, 4.2, 0},
        {"generation4", Read<&Gating::generation4>, 4.00, 4.2, 1},
        {"readFirstFive", Read<&Gating::readFirstFive>, 3.99, 4.2, 1},
        {"readFirstFive", Read<&Gating::readFirstFive>, 4.00, 4.2, 0},
        {"inputFilterMax", Read<&Gating::inputFilterMax>, 3.99, 4.2, 60},
        {"inputFilterMax", Read<&Gating::inputFilterMax>, 4.00, 4.2, 6000},
        {"inputFilterHintId", Read<&Gating::inputFilterHintId>, 3.99, 4.2, 626},
        {"inputFilterHintId", Read<&Gating::inputFilterHintId>, 4.00, 4.2, 627},
        {"onboardVoltage", Read<&Gating::onboardVoltage>, 3.99, 4.2, 0},
        {"onboardVoltage", Read<&Gating::onboardVoltage>, 4.00, 4.2, 1},
        {"stepupVoltage", Read<&Gating::stepupVoltage>, 3.99, 4.2, 0},
        {"stepupVoltage", Read<&Gating::stepupVoltage>, 4.00, 4.29, 1},
        {"stepupVoltage", Read<&Gating::stepupVoltage>, 4.00, 4.3, 0},
        {"mobileNetwork", Read<&Gating::mobileNetwork>, 4.09, 4.3, 0},
        {"mobileNetwork", Read<&Gating::mobileNetwork>, 4.10, 4.3, 1},
        {"voiceFile", Read<&Gating::voiceFile>, 4.10, 4.3, 0},
        {"voiceFile", Read<&Gating::voiceFile>, 4.11, 4.3, 1},
        {"deviceClock", Read<&Gating::deviceClock>, 4.13, 4.3, 0},
        {"deviceClock", Read<&Gating::deviceClock>, 4.14, 4.3, 1},
        // the report type: above 4.15 on generation 4, from 5.03 on generation 5
        {"reportType", Read<&Gating::reportType>, 4.15, 4.3, 0},
        {"reportType", Read<&Gating::reportType>, 4.151, 4.3, 1},
        {"reportType", Read<&Gating::reportType>, 4.16, 4.3, 1},
        {"reportType", Read<&Gating::reportType>, 4.999, 4.3, 1},
        {"reportType", Read<&Gating::reportType>, 5.00, 5.0, 0},
        {"reportType", Read<&Gating::reportType>, 5.02, 5.0, 0},
        {"reportType", Read<&Gating::reportType>, 5.03, 5.0, 1},
        {"automaticReportLabelId", Read<&Gating::automaticReportLabelId>, 4.15, 4.3, 631},
        {"automaticReportLabelId", Read<&Gating::automaticReportLabelId>, 4.151, 4.3, 32},
        {"autoReportGroupTitleId", Read<&Gating::autoReportGroupTitleId>, 5.02, 5.0, 0},
        {"autoReportGroupTitleId", Read<&Gating::autoReportGroupTitleId>, 5.03, 5.0, 631},
        // input dependency: firmware 4.18 below hardware 5.0, 5.05 from hardware 5.0
        {"inputDependency", Read<&Gating::inputDependency>, 4.17, 4.3, 0},
        {"inputDependency", Read<&Gating::inputDependency>, 4.18, 4.3, 1},
        {"inputDependency", Read<&Gating::inputDependency>, 4.18, 4.99, 1},
        {"inputDependency", Read<&Gating::inputDependency>, 4.99, 5.0, 0},
        {"inputDependency", Read<&Gating::inputDependency>, 5.04, 5.0, 0},
        {"inputDependency", Read<&Gating::inputDependency>, 5.05, 5.0, 1},
        {"outputTriggerItems", Read<&Gating::outputTriggerItems>, 4.17, 4.3, 9},
        {"outputTriggerItems", Read<&Gating::outputTriggerItems>, 4.18, 4.3, 11},
        {"outputTriggerItems", Read<&Gating::outputTriggerItems>, 4.999, 4.3, 11},
        {"outputTriggerItems", Read<&Gating::outputTriggerItems>, 5.00, 5.0, 9},
        {"outputTriggerItems", Read<&Gating::outputTriggerItems>, 5.04, 5.0, 9},
        {"outputTriggerItems", Read<&Gating::outputTriggerItems>, 5.05, 5.0, 11},
        // inputs 3 and 4: hardware from 4.3 up to, not including, 5.0
        {"inputs34", Read<&Gating::inputs34>, 4.21, 4.29, 0},
        {"inputs34", Read<&Gating::inputs34>, 4.21, 4.3, 1},
        {"inputs34", Read<&Gating::inputs34>, 4.21, 4.99, 1},
        {"inputs34", Read<&Gating::inputs34>, 4.21, 5.0, 0},
        {"incomingCallActions", Read<&Gating::incomingCallActions>, 4.21, 4.29, 8},
        {"incomingCallActions", Read<&Gating::incomingCallActions>, 4.21, 4.3, 16},
        {"incomingCallActions", Read<&Gating::incomingCallActions>, 4.21, 4.99, 16},
        {"incomingCallActions", Read<&Gating::incomingCallActions>, 4.21, 5.0, 8},
        // network type: firmware 4.21 to below 5, hardware 4.3 to below 5
        {"networkType", Read<&Gating::networkType>, 4.209, 4.3, 0},
        {"networkType", Read<&Gating::networkType>, 4.21, 4.3, 1},
        {"networkType", Read<&Gating::networkType>, 4.999, 4.3, 1},
        {"networkType", Read<&Gating::networkType>, 5.00, 4.3, 0},
        {"networkType", Read<&Gating::networkType>, 4.21, 4.299, 0},
        {"networkType", Read<&Gating::networkType>, 4.21, 4.999, 1},
        {"networkType", Read<&Gating::networkType>, 4.21, 5.0, 0},
    };
    // The row's versions are computed fresh each time, so one row's result never affects another
    // row.
    for (const auto& c : cases)
        EXPECT_EQ(c.read(For(c.fw, c.hw)), c.expected) << c.flag << " at fw " << c.fw << " hw " << c.hw;
}

TEST(Gating, GenerationFourDetails) {
    // The 2.x rows show the older values: filter maximum 60, hint id 626, and both readFirstFive
    // and inputNameButtons on. From firmware 4.00 these become 6000 and 627, and both flags turn
    // off.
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
    // stepupVoltage depends on hardware below 4.3, so the same firmware 4.00 gives different
    // results on hardware 4.2 and 4.3.
    EXPECT_TRUE(g4.stepupVoltage);                // hardware below 4.3
    EXPECT_FALSE(For(4.00, 4.3).stepupVoltage);
    // incomingCallActions is 16 only inside the hardware window for inputs 3 and 4, and 8 outside
    // it.
    EXPECT_EQ(For(4.21, 4.3).incomingCallActions, 16);
    EXPECT_EQ(For(4.21, 5.0).incomingCallActions, 8);
    EXPECT_EQ(For(5.03, 5.0).automaticReportLabelId, 32);
    EXPECT_EQ(For(5.03, 5.0).autoReportGroupTitleId, 631);
    EXPECT_EQ(For(5.00, 5.0).autoReportGroupTitleId, 0);
    // At 4.13 mobileNetwork (from 4.10) and voiceFile (from 4.11) are already on, but deviceClock
    // (from 4.14) is not yet.
    const Gating f = For(4.13, 4.3);
    EXPECT_TRUE(f.mobileNetwork);
    EXPECT_TRUE(f.voiceFile);
    EXPECT_FALSE(f.deviceClock);
}

class IdentityTest : public SessionFixture {
protected:
    // The arguments are wrapped into a command 90 frame with message id 1 and a valid trailer. The
    // return value says whether the identity handler finished without error.
    bool Dispatch(const QByteArray& args) {
        return session->GetDispatcher().DispatchFrame(AppendCrc("$$90,1," + args), true).handled;
    }
    DeviceIdentity& id() { return session->Identity(); }
};

TEST_F(IdentityTest, IdentityTexts) {
    // Versions come after the "FW:" and "HW:" markers, and a space before the closing comma is
    // allowed. Once applied, the block size is 256 outside the bootloader, and gating is
    // recomputed from the new versions, so networkType is on for 4.21 and 4.3.
    EXPECT_TRUE(Dispatch("CORVEX FW: 4.21 HW: 4.3 ,"));
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 4.21);
    EXPECT_DOUBLE_EQ(id().HardwareVersion(), 4.3);
    EXPECT_FALSE(id().BootloaderMode());
    EXPECT_EQ(id().TransferBlockSize(), 256);
    EXPECT_TRUE(id().CurrentGating().networkType);

    // A second identity replaces both versions that the first one set.
    EXPECT_TRUE(Dispatch("SG 2.10 HW: 2.2,"));
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 2.10);
    EXPECT_DOUBLE_EQ(id().HardwareVersion(), 2.2);

    // Text with no markers still counts as handled. The earlier versions stay, and the whole text
    // is stored as the identity text.
    EXPECT_TRUE(Dispatch("no markers at all,"));  // versions kept, gating applied again
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 2.10);
    EXPECT_EQ(id().IdentityText(), QStringLiteral("no markers at all"));
}

// In bootloader mode the firmware version reads 0, so the 1.02 in the text is not taken as
// firmware. The hardware comes from the following "HW VER." field, the block size becomes 2048,
// and numberTableCleared is emitted exactly once.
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

// "abcd" cannot be read as a version. The handler fails, the earlier firmware 4.21 stays, and
// identityApplied is not emitted.
TEST_F(IdentityTest, BadVersionStopsTheHandler) {
    Dispatch("FW: 4.21 HW: 4.3,");
    int applied = 0;
    QObject::connect(&id(), &DeviceIdentity::identityApplied, [&] { ++applied; });
    EXPECT_FALSE(Dispatch("FW: abcd HW: 2.0,"));
    EXPECT_DOUBLE_EQ(id().FirmwareVersion(), 4.21);
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(Dispatch("BOOTLOADER FW VER. 1.02,"));  // no "HW VER." anywhere
    // Bootloader mode, set before the missing hardware field caused the failure, is not rolled
    // back. The identity is still never applied.
    EXPECT_TRUE(id().BootloaderMode());                  // what ran before the failure stays
    EXPECT_EQ(applied, 0);
}

TEST_F(IdentityTest, FieldHandlers) {
    // Commands 94, 96 and 104 store their first field as text: the serial number, SIM id and
    // operator id.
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
    // Connect sends 91, 95, 97 and 105 in that order. The device's answers fill the serial and SIM
    // id. Afterwards the state is Connected, the configuration loader has run, and the channel
    // timeout is back at kTimeoutMs.
    bool configurationLoaded = false;
    session->SetConfigurationLoader([&] { configurationLoaded = true; });
    ASSERT_TRUE(Connect());
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{91, 95, 97, 105}));
    EXPECT_EQ(id().SerialNumber(), device.Options().serialNumber);
    EXPECT_EQ(id().SimId(), device.Options().simId);
    EXPECT_EQ(session->State(), Session::LinkState::Connected);
    EXPECT_TRUE(configurationLoaded);
    EXPECT_EQ(session->Channel().TimeoutMs(), Session::kTimeoutMs);
    // The first monitor line ends with "SIM" followed by the text of string 327.
    EXPECT_TRUE(MonitorLines().first().endsWith(QStringLiteral("SIM") + session->Tx(327)));
}

TEST_F(IdentityTest, BootloaderDeviceLoadsNothing) {
    // A simulated bootloader device stops the sequence after 91. The bootloader view is switched
    // on and no configuration is loaded.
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
    // When the device ignores 91, Connect(100) fails and the link ends Disconnected and inactive.
    // The last monitor line is string 328, and the one before it is string 329 followed by the
    // current message id.
    device.Options().silentCommands = {91};
    EXPECT_FALSE(Connect(100));
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
    EXPECT_FALSE(session->LinkActive());
    const QStringList lines = MonitorLines();
    // The size is checked before indexing so the second-to-last line exists.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("SIM") + session->Tx(328)));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(session->Tx(329) + QString::number(session->Channel().MsgIds().Current())));
}

TEST_F(IdentityTest, SerialNumberFailureSkipsTheOtherIdentifiers) {
    // With the loader cleared, only the identifier reads run. When 95 goes unanswered it is sent a
    // second time, then 97 and 105 are skipped, yet Connect still returns true.
    session->SetConfigurationLoader({});
    device.Options().silentCommands = {95};
    ASSERT_TRUE(Connect(100));
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{91, 95, 95}));
}

TEST_F(IdentityTest, LostLinkEndsInTheDisconnectedState) {
    // Connect itself sends four frames (91, 95, 97, 105), so losing the link at frame 5 hits the
    // request that RequestIdentity sends. That call then returns false and the state falls to
    // Disconnected.
    session->SetConfigurationLoader({});
    ASSERT_TRUE(Connect());
    device.Options().loseLinkAtFrame = 5;  // the next frame the tool sends
    EXPECT_FALSE(session->RequestIdentity());
    EXPECT_EQ(session->State(), Session::LinkState::Disconnected);
}
