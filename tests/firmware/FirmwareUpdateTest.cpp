/*
 * Runs FirmwareUpdate against the in-process simulated unit through a real session. Tests check
 * outcomes, the prompts shown, the frames the unit received and the simulator's own status. Each
 * test connects, packs an image with the shared key, hands its path to Run and compares Result
 * fields with what the unit recorded. Simulator options script the unit: request order or script,
 * cancel and stall points, silent commands, loader mode, the version after the restart, a
 * different key. Signals from the update and the session let tests act at an exact moment, such as
 * stopping at block 6 or during verification.
 */
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "firmware/FirmwareUpdate.h"
#include "session/Operation.h"
#include "sim/SimFirmware.h"

using namespace corvex;
using namespace corvex::test;
using sim::FirmwarePack;
using sim::SimFirmware;
using Outcome = FirmwareUpdate::Outcome;
using Order = sim::SimFirmwareOptions::Order;

namespace {

// The info text expected after a confirmed update to 4.30, both lines.
const QString kUpdated430 = QStringLiteral("FW Update process complete successfully.\nThe unit was updated to 4.30.");

class FirmwareUpdateTest : public FirmwareFixture {
protected:
    // Waiting for the unit's new version takes moments here, not a minute.
    void SetUp() override {
        FirmwareFixture::SetUp();
        // 1.5 s to see the new version, asked every 50 ms, keeps the verification phase short.
        update().SetConfirmTimeoutMs(1500);
        update().SetIdentityPollMs(50);
    }
};

struct OrderCase {
    Order order;
    const char* name;
};

// Built on FirmwareFixture, so the confirm timeout and poll interval keep their defaults here.
class UpdateOrders : public FirmwareFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(UpdateOrders, UnitReceivesTheImageItAnnouncedWhateverOrderItAsks) {
    device.Options().firmwareUpdate.order = GetParam().order;
    ASSERT_TRUE(Connect());
    const QByteArray image = FirmwarePack::MakeImage("4.30", 5000);
    QList<int> progressBlocks;
    int lastDone = 0;
    qint64 lastBytes = 0;
    // Fires once per request served, so its count equals the unit's requests, while done counts
    // distinct blocks.
    QObject::connect(&update(), &FirmwareUpdate::progress, [&](int block, int count, int done, qint64 bytes) {
        EXPECT_EQ(count, 20);  // 256-byte blocks on a serial link
        progressBlocks.append(block);
        lastDone = done;
        lastBytes = bytes;
    });
    // Drops the frames from connecting, so FramesWith sees only the update's frames.
    device.ClearReceived();

    const FirmwareUpdate::Result r = Run(ImageFile(image));

    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(prompts.infos, QStringList{kUpdated430});
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
    // Exactly one question: the confirmation that names the version.
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(
        prompts.questions.value(0).startsWith(QStringLiteral("Firmware version 4.30 will be uploaded.")));
    const SimFirmware::Status& st = device.Firmware().GetStatus();
    EXPECT_EQ(st.state, SimFirmware::State::Verified) << st.Summary().toStdString();
    EXPECT_EQ(device.Firmware().ReceivedImage(), image);
    EXPECT_EQ(st.announcedVersion, 430);
    EXPECT_EQ(st.blockSize, 256);
    EXPECT_EQ(st.unexpectedBlocks, 0);
    EXPECT_EQ(r.blocksServed, st.requestsSent);
    EXPECT_EQ(progressBlocks.size(), st.requestsSent);
    // The last progress names block 20 in every order, including OutOfOrder and Repeated.
    EXPECT_EQ(progressBlocks.last(), 20);
    EXPECT_EQ(lastDone, 20);  // repeats count once
    EXPECT_EQ(lastBytes, 5000);

    // Every block request is acknowledged with the unit's own identifier.
    QList<quint16> acked;
    for (const ParsedFrame& f : FramesWith(30)) acked.append(f.msgId);
    EXPECT_EQ(acked, st.requestIds);

    // The monitor shows block frames without their data; the wire carried the data.
    int blockLines = 0;
    for (const QString& l : MonitorLines())
        if (l.contains(QLatin1String("$$65,"))) {
            ++blockLines;
            EXPECT_TRUE(l.contains(QLatin1String(",---,*"))) << l.toStdString();
        }
    EXPECT_EQ(blockLines, st.requestsSent);
    // 256 data bytes as hex take 512 characters in the fourth field of the first block frame.
    EXPECT_EQ(FramesWith(65).first().pieces.value(3).size(), 512);
    // Afterwards the session has left firmware mode, the identity's transfer block size is back to
    // 0 and no operation is left open.
    EXPECT_FALSE(session->FirmwareUpdateRunning());
    EXPECT_EQ(session->Identity().TransferBlockSize(), 0);
    EXPECT_FALSE(session->OperationInProgress());
}

INSTANTIATE_TEST_SUITE_P(Orders, UpdateOrders,
                         ::testing::Values(OrderCase{Order::InOrder, "InOrder"},
                                           OrderCase{Order::OutOfOrder, "OutOfOrder"},
                                           OrderCase{Order::Repeated, "Repeated"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmwareUpdateTest, WithoutKeysNothingIsSentAndTheMessageSaysWhatToConfigure) {
    ASSERT_TRUE(Connect());
    // Empty settings hold neither key nor constant. The update must stop before asking for a file,
    // so the function below must never run.
    update().SetSettings({});
    device.ClearReceived();
    bool asked = false;
    const FirmwareUpdate::Result r = update().Run([&] {
        asked = true;
        return QString();
    });
    EXPECT_EQ(r.outcome, Outcome::NotStarted);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(device.Received().isEmpty());
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String("PositionKey=")));
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String("PasswordConstant=")));
    // The window takes no command-line options; it names the file it reads the keys from.
    EXPECT_FALSE(prompts.errors[0].contains(QLatin1String("--fw-key")));
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String("[Firmware]")));
}

TEST_F(FirmwareUpdateTest, DecliningTheConfirmationOrARefusedFileSendsNothingButTheIdentityRequest) {
    ASSERT_TRUE(Connect());
    prompts.answers = {false};
    device.ClearReceived();
    EXPECT_EQ(Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000))).outcome, Outcome::NotStarted);
    // Only command 91, the identity request, reaches the unit; neither the announcement nor any
    // block follows.
    EXPECT_EQ(device.ReceivedCommands(), QList<quint16>{91});

    device.ClearReceived();
    // An empty file is refused with the length error, again after only the identity request.
    EXPECT_EQ(Run(WriteFile(QByteArray())).outcome, Outcome::NotStarted);
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("File length ERROR.")});
    EXPECT_EQ(device.ReceivedCommands(), QList<quint16>{91});
}

TEST_F(FirmwareUpdateTest, UnitThatDoesNotAnswerIsAnUnknownDevice) {
    ASSERT_TRUE(Connect());
    // A 100 ms channel timeout and a silenced command 91 make the identity request go unanswered
    // quickly.
    session->Channel().SetTimeoutMs(100);
    device.Options().silentCommands.insert(91);
    EXPECT_EQ(Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000))).outcome, Outcome::NotStarted);
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("Unknown device.")});
}

TEST_F(FirmwareUpdateTest, UnitCancelEndsTheTransferWith317) {
    // The unit cancels when block 4 is due, so the last block served is 3.
    device.Options().firmwareUpdate.cancelAtBlock = 4;
    ASSERT_TRUE(Connect());
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(r.outcome, Outcome::DeviceCancelled);
    EXPECT_EQ(r.lastBlock, 3);
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("FW Update is canceled.")});
    EXPECT_TRUE(prompts.infos.isEmpty());
}

TEST_F(FirmwareUpdateTest, SilentUnitEndsTheTransferAfterTheStallLimitWithWhatToDo) {
    // The unit stops asking after block 4 and the stall limit is 1 s. 3000 bytes make ceil(3000 /
    // 256) = 12 blocks, hence "4 of 12".
    device.Options().firmwareUpdate.stallAtBlock = 5;
    update().SetSettings(TestSettings(1));
    ASSERT_TRUE(Connect());
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(r.outcome, Outcome::Stalled);
    EXPECT_EQ(r.blocksServed, 4);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(QLatin1String("4 of 12 blocks")));
    EXPECT_TRUE(prompts.warnings[0].contains(QLatin1String("boot loader")));
    EXPECT_TRUE(prompts.warnings[0].contains(QLatin1String("can be repeated")));
    EXPECT_TRUE(prompts.infos.isEmpty());
}

TEST_F(FirmwareUpdateTest, StopInTheMiddleSendsNoFurtherBlockAndSaysHowFarItGot) {
    ASSERT_TRUE(Connect());
    QObject::connect(&update(), &FirmwareUpdate::progress, [&](int block, int, int, qint64) {
        // Stops from inside the progress handler for block 6: that block's frame has gone out, and
        // no seventh may follow.
        if (block == 6) update().Stop();
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 5000)));
    EXPECT_EQ(r.outcome, Outcome::Stopped);
    EXPECT_EQ(r.lastBlock, 6);
    EXPECT_EQ(FramesWith(65).size(), 6);
    // Another 100 ms of events shows nothing was queued after the stop; the unit stays
    // mid-transfer.
    Pump(100);
    EXPECT_EQ(FramesWith(65).size(), 6);
    EXPECT_EQ(device.Firmware().GetStatus().state, SimFirmware::State::Receiving);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(QLatin1String("6 of 20 blocks")));
    EXPECT_TRUE(prompts.infos.isEmpty());
    EXPECT_FALSE(update().Running());
}

TEST_F(FirmwareUpdateTest, BlockNumberOutOfRangeEndsWith321AfterItsAcknowledgement) {
    ASSERT_TRUE(Connect());
    quint16 requestId = 0;
    // The unit answers command 63 with a request for block 99, beyond the 12 blocks of a 3000-byte
    // image. The request's identifier is kept to match the acknowledgement.
    device.Register(63, [&](const ParsedFrame&) {
        const QByteArray request = device.Frame(66, {"99"});
        requestId = ParseFrame(request, false).msgId;
        return QList<QByteArray>{request};
    });
    device.ClearReceived();
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(r.outcome, Outcome::Failed);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].startsWith(QStringLiteral("Error during FW update process.")));
    // The bad request is still acknowledged once, with its own identifier, and no block frame is
    // sent.
    ASSERT_EQ(FramesWith(30).size(), 1);
    EXPECT_EQ(FramesWith(30)[0].msgId, requestId);
    EXPECT_TRUE(FramesWith(65).isEmpty());
}

TEST_F(FirmwareUpdateTest, LinkClosedDuringTheTransferIsAFailureNotASuccess) {
    ASSERT_TRUE(Connect());
    device.Options().firmwareUpdate.stallAtBlock = 3;
    QObject::connect(&update(), &FirmwareUpdate::progress, [&](int block, int, int, qint64) {
        // The unit stalls at block 3, and the link closes 20 ms after block 2 while the update
        // waits; the result must be Failed, with no success text.
        if (block == 2) QTimer::singleShot(20, [this] { session->CloseLink(); });
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_TRUE(prompts.infos.isEmpty());
}

// On USB the unit first restarts into its loader: the link drops and comes back, and the
// update waits for it. Here the test brings the link back as the USB reconnect will.
TEST_F(FirmwareUpdateTest, UsbLoaderSwitchWaitsForTheLinkToReturnInTheBootLoader) {
    // A probe that always answers true makes the update treat the link as USB, which needs the
    // restart into the loader first.
    update().SetUsbLinkProbe([] { return true; });
    ASSERT_TRUE(Connect());
    int reopened = 0;
    QObject::connect(session, &Session::linkStateChanged, [&](Session::LinkState s) {
        // Only the first disconnect during the update gets a reconnect, 50 ms later. reopened
        // counts every such disconnect, so a second drop would show as 2.
        if (s == Session::LinkState::Disconnected && update().Running() && reopened++ == 0)
            QTimer::singleShot(50, [this] { Connect(); });
    });
    const QByteArray image = FirmwarePack::MakeImage("4.30", 5000);
    const FirmwareUpdate::Result r = Run(ImageFile(image));
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(reopened, 1);
    const SimFirmware::Status& st = device.Firmware().GetStatus();
    EXPECT_EQ(st.loaderSwitches, 1);
    EXPECT_EQ(st.state, SimFirmware::State::Verified);
    EXPECT_EQ(st.blockSize, 2048);  // the loader's block size
    EXPECT_EQ(device.Firmware().ReceivedImage(), image);
}

TEST_F(FirmwareUpdateTest, UsbLoaderSwitchThatNeverComesBackEndsWith341) {
    update().SetUsbLinkProbe([] { return true; });
    // Allows 300 ms for the link to return. Nothing reconnects here, so the wait runs out and both
    // errors appear in order.
    update().SetLoaderSwitchTimeoutMs(300);
    ASSERT_TRUE(Connect());
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(prompts.errors,
              (QStringList{QStringLiteral("Device cannot proceed with the update sequence by USB"),
                           QStringLiteral("Error during FW update process.")}));
    EXPECT_TRUE(FramesWith(65).isEmpty());
}

TEST_F(FirmwareUpdateTest, UnitAlreadyInTheBootLoaderIsServedWithoutASwitch) {
    update().SetUsbLinkProbe([] { return true; });
    // A unit already in its loader needs no restart, so loaderSwitches stays 0.
    device.Options().bootloader = true;
    ASSERT_TRUE(Connect());
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 5000)));
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(device.Firmware().GetStatus().loaderSwitches, 0);
    // After the new firmware starts, the unit leaves its loader.
    Pump(100);
    EXPECT_FALSE(device.Options().bootloader);
}

// A unit that asks for blocks in a scripted order. Success needs every block acknowledged; a
// last-block request that comes early is served and the transfer goes on.
struct ScriptCase {
    const char* name;
    QList<int> script;  // of 20 blocks
    bool done;
};

class BlockScripts : public FirmwareUpdateTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(BlockScripts, SuccessOnlyWhenEveryBlockWentOut) {
    // script lists the block numbers the unit asks for, in order; the 1 s stall limit keeps
    // unfinished runs short.
    device.Options().firmwareUpdate.script = GetParam().script;
    update().SetSettings(TestSettings(1));
    ASSERT_TRUE(Connect());
    const QByteArray image = FirmwarePack::MakeImage("4.30", 5000);
    const FirmwareUpdate::Result r = Run(ImageFile(image));
    if (GetParam().done) {
        EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
        EXPECT_EQ(prompts.infos, QStringList{kUpdated430});
        EXPECT_EQ(device.Firmware().ReceivedImage(), image);
    } else {
        EXPECT_NE(r.outcome, Outcome::Done);
        EXPECT_TRUE(prompts.infos.isEmpty()) << prompts.infos.join('|').toStdString();
        // Each failing script names distinct blocks, so blocks delivered equals the script's
        // length, for example 5 for SkipsTheMiddle.
        EXPECT_EQ(r.blocksDelivered, GetParam().script.size());
        EXPECT_TRUE(r.message.contains(QStringLiteral("%1 of 20 blocks").arg(GetParam().script.size())))
            << r.message.toStdString();
    }
}

// Inclusive at both ends: Range(1, 19) gives 19 numbers.
QList<int> Range(int from, int to) {
    QList<int> out;
    for (int b = from; b <= to; ++b) out << b;
    return out;
}

// Only scripts that ask for all 20 blocks finish, in any order; an early request for block 20 does
// not end the transfer.
INSTANTIATE_TEST_SUITE_P(Scripts, BlockScripts,
                         ::testing::Values(ScriptCase{"FirstThenLast", {1, 20}, false},
                                           ScriptCase{"SkipsTheMiddle", {1, 2, 3, 19, 20}, false},
                                           ScriptCase{"LastOnly", {20}, false},
                                           ScriptCase{"LastFirstThenTheRest", QList<int>{20} + Range(1, 19), true},
                                           ScriptCase{"Backwards", [] {
                                                          QList<int> b = Range(1, 20);
                                                          std::reverse(b.begin(), b.end());
                                                          return b;
                                                      }(),
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit that asks without end is not served without end: the same block asked over and over,
// or far more requests than the image has blocks, ends the update with how far it got.
struct EndlessCase {
    const char* name;
    QList<int> script;  // of 20 blocks
    int blockFrames;     // served before the bound ends it
    const char* why;
    const char* howFar;
};

class EndlessRequests : public FirmwareUpdateTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessRequests, EndTheUpdateAsAFailureThatSaysHowFarItGot) {
    device.Options().firmwareUpdate.script = GetParam().script;
    update().SetSettings(TestSettings(1));
    ASSERT_TRUE(Connect());
    // Both bounds end the update as a failure while the unit is still asking.
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 5000)));
    EXPECT_EQ(r.outcome, Outcome::Failed) << r.message.toStdString();
    EXPECT_EQ(FramesWith(65).size(), GetParam().blockFrames);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String(GetParam().why))) << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String(GetParam().howFar))) << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.infos.isEmpty());
}

// 500 requests for block 1: 16 are served and the 17th in a row ends it. With 1 and 2 in turn, 144
// frames are served and the 145th request, over seven times the 20 blocks, ends it with only 2
// distinct blocks delivered.
INSTANTIATE_TEST_SUITE_P(
    Bounds, EndlessRequests,
    ::testing::Values(EndlessCase{"SameBlockOverAndOver", QList<int>(500, 1), 16,
                                  "asked for block 1 17 times in a row", "1 of 20 blocks"},
                      EndlessCase{"TwoBlocksInTurn",
                                  [] {
                                      QList<int> s;
                                      for (int i = 0; i < 250; ++i) s << 1 << 2;
                                      return s;
                                  }(),
                                  // four rounds of the 20 blocks and 64 more
                                  144, "asked for 145 blocks of a 20-block image", "2 of 20 blocks"}),
    [](const auto& info) { return std::string(info.param.name); });

// Block 0 and a number that does not read are acknowledged and answered with 321 at once.
TEST_F(FirmwareUpdateTest, BlockZeroOrAnUnreadableNumberEndsAtOnceWith321) {
    // Block 1 is served first, then the bad number comes. For -1 the simulated unit sends 1x,
    // which does not read as a number.
    for (const int bad : {0, -1}) {
        device.Options().firmwareUpdate.script = {1, bad};
        prompts.errors.clear();
        device.ClearReceived();
        // Each round connects again.
        ASSERT_TRUE(Connect());
        const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 5000)));
        EXPECT_EQ(r.outcome, Outcome::Failed);
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_TRUE(prompts.errors[0].startsWith(QStringLiteral("Error during FW update process.")));
        EXPECT_TRUE(prompts.errors[0].contains(bad == 0 ? QLatin1String("block 0;") : QLatin1String("block 1x;")))
            << prompts.errors[0].toStdString();
        EXPECT_EQ(FramesWith(30).size(), 2) << "both requests acknowledged";
        EXPECT_EQ(FramesWith(65).size(), 1);
        EXPECT_TRUE(prompts.infos.isEmpty());
    }
}

// After the transfer the unit must name the announced version; what it names decides.
TEST_F(FirmwareUpdateTest, OnlyTheAnnouncedVersionAfterTheRestartIsSuccess) {
    // The unit will report 4.21 after its restart instead of the announced 4.30. The transfer
    // itself goes through, but the result is Failed, with the reported version in unitVersion.
    device.Options().firmwareUpdate.versionAfterUpdate = 4.21;
    ASSERT_TRUE(Connect());
    const FirmwareUpdate::Result other = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(other.outcome, Outcome::Failed);
    EXPECT_DOUBLE_EQ(other.unitVersion, 4.21);
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("The transfer is complete, but the unit reports firmware "
                                                         "4.21 instead of 4.30. The update did not take effect.")});
    EXPECT_TRUE(prompts.infos.isEmpty());
}

// The update's operation knows its block count from the start: "0 of N" before the first block.
TEST_F(FirmwareUpdateTest, TheOperationShowsTheBlockCountBeforeTheFirstBlock) {
    ASSERT_TRUE(Connect());
    QList<std::pair<qint64, qint64>> steps;
    // Hooks each operation the session starts and records every progress step as (done, total).
    QObject::connect(session, &Session::operationStarted, [&](Operation* op) {
        QObject::connect(op, &Operation::progressChanged, [&](qint64 done, qint64 total) { steps.append({done, total}); });
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    ASSERT_FALSE(steps.isEmpty());
    // A 3000-byte image here is 12 blocks, so the first step is (0, 12) and the last (12, 12).
    EXPECT_EQ(steps.first(), std::make_pair(qint64(0), qint64(r.blockCount)));
    EXPECT_EQ(steps.last(), std::make_pair(qint64(r.blockCount), qint64(r.blockCount)));
}

// The unit may still answer once as before while it restarts: its last identity within the
// time decides, not its first.
TEST_F(FirmwareUpdateTest, AUnitThatFirstNamesItsOldVersionAndThenTheNewOneWasUpdated) {
    device.Options().firmwareUpdate.versionAfterUpdate = 4.21;
    ASSERT_TRUE(Connect());
    int identities = 0;
    // On the first identity applied during verification the unit's firmware switches to 4.30. That
    // answer still named 4.21, so only a later poll can name 4.30.
    QObject::connect(&session->Identity(), &DeviceIdentity::identityApplied, [&] {
        if (update().CurrentPhase() == FirmwareUpdate::Phase::Verifying && ++identities == 1)
            device.Options().firmware = 4.30;  // restarted into the new firmware
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    // At least two identities: the old version first, then the new one.
    EXPECT_GE(identities, 2);
    EXPECT_EQ(prompts.infos, QStringList{kUpdated430});
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('|').toStdString();
}

// Stop (or Ctrl+C) while the tool waits for the new version says that the user stopped the
// check: not the warning of a unit that did not answer in time, and not a success. The wait
// ends there: nothing more is asked, and the minute the unit would have had does not run out.
TEST_F(FirmwareUpdateTest, StopWhileWaitingForTheNewVersionSaysTheUserStoppedTheCheck) {
    // A whole minute to confirm; the test must end long before that, showing the Stop ends the
    // wait.
    update().SetConfirmTimeoutMs(60000);
    ASSERT_TRUE(Connect());
    QElapsedTimer verifying;
    qsizetype framesAtStop = -1;
    QObject::connect(&update(), &FirmwareUpdate::phaseChanged, [&](FirmwareUpdate::Phase p) {
        if (p != FirmwareUpdate::Phase::Verifying) return;
        verifying.start();
        // Silences the identity command so no answer can end the wait. 300 ms later the current
        // operation is cancelled, and the frame count at that moment marks where identity requests
        // must stop.
        device.Options().silentCommands.insert(91);
        QTimer::singleShot(300, session, [&] {
            framesAtStop = device.Received().size();
            session->CurrentOperation()->Cancel();
        });
    });
    Operation::Outcome operationEnd = Operation::Outcome::Running;
    QObject::connect(session, &Session::operationStarted, [&](Operation* op) {
        QObject::connect(op, &Operation::finished, [&](const Operation::Result& res) { operationEnd = res.outcome; });
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    ASSERT_GE(framesAtStop, 0) << "never stopped while waiting for the version";
    EXPECT_LT(verifying.elapsed(), 60000) << "the wait ran its whole time";
    int askedAfterStop = 0;
    // Counts identity requests (command 91) the unit received after the cancel.
    for (qsizetype i = framesAtStop; i < device.Received().size(); ++i) askedAfterStop += device.Received()[i].cmd == 91;
    EXPECT_EQ(askedAfterStop, 0) << "asked for the version after the Stop";
    EXPECT_EQ(operationEnd, Operation::Outcome::Cancelled);
    EXPECT_EQ(r.outcome, Outcome::Stopped);
    // Every block was delivered; only the check was stopped.
    EXPECT_EQ(r.blocksDelivered, r.blockCount);
    EXPECT_TRUE(prompts.infos.isEmpty());
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(QLatin1String("stopped by the user"))) << prompts.warnings[0].toStdString();
    // "within" would belong to the warning about a unit that did not answer in time, which must
    // not be shown.
    EXPECT_FALSE(prompts.warnings[0].contains(QLatin1String("within"))) << prompts.warnings[0].toStdString();
}

// One update object serves every update while the window stays open: each update counts the
// unit's block requests afresh, so the tenth is served as the first was.
TEST_F(FirmwareUpdateTest, TenUpdatesInARowOnOneObjectAllSucceed) {
    ASSERT_TRUE(Connect());
    // Ten runs of 20 blocks make 200 requests, more than the 145 that end a single update, so the
    // request count has to start again with each run.
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        prompts.infos.clear();
        const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 5000)));
        ASSERT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
        EXPECT_EQ(r.blocksServed, 20);
        EXPECT_EQ(prompts.infos, QStringList{kUpdated430});
        EXPECT_EQ(device.Firmware().GetStatus().state, SimFirmware::State::Verified);
    }
}

// The unit received an image it could not verify (made for other keys): it stays in its loader.
TEST_F(FirmwareUpdateTest, UnitThatStaysInItsLoaderWasNotUpdated) {
    // The unit checks with a key other than the one the file was made with, so it takes the image
    // but cannot verify it and ends in Mismatch.
    device.Options().firmwareUpdate.positionKey = FirmwarePack::ParseKey(QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"));
    ASSERT_TRUE(Connect());
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    EXPECT_EQ(device.Firmware().GetStatus().state, SimFirmware::State::Mismatch);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    // unitInLoader tells the caller the unit did not start new firmware.
    EXPECT_TRUE(r.unitInLoader);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QLatin1String("stays in its loader"))) << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.infos.isEmpty());
}

// No answer after the transfer: complete, but not confirmed (a warning, not the success text).
TEST_F(FirmwareUpdateTest, UnitThatDoesNotAnswerAfterTheTransferIsUnconfirmed) {
    ASSERT_TRUE(Connect());
    QObject::connect(&update(), &FirmwareUpdate::phaseChanged, [&](FirmwareUpdate::Phase p) {
        if (p != FirmwareUpdate::Phase::Verifying) return;
        // From verification on, each identity request goes unanswered for 200 ms until the 1.5 s
        // confirm time runs out.
        device.Options().silentCommands.insert(91);
        session->Channel().SetTimeoutMs(200);
    });
    const FirmwareUpdate::Result r = Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000)));
    // Unconfirmed gives one warning only: no error and no success text.
    EXPECT_EQ(r.outcome, Outcome::Unconfirmed);
    EXPECT_TRUE(prompts.infos.isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].startsWith(
        QStringLiteral("The transfer is complete, but the unit did not confirm its new version")));
}

// A loader that does not name its hardware: the question names the hardware the file is for.
TEST_F(FirmwareUpdateTest, LoaderWithoutHardwareIsUpdatedAfterAQuestionThatNamesTheHardware) {
    device.Options().bootloader = true;
    // The loader's identity text carries no hardware version, so the session's hardware reads 0.
    device.Options().identityText = QStringLiteral("CORVEX BOOTLOADER FW VER. 1.02");
    ASSERT_TRUE(Connect());
    ASSERT_DOUBLE_EQ(session->Identity().GetVersions().hardware, 0);

    // Declined: nothing but the identity request went out.
    prompts.answers = {false};
    device.ClearReceived();
    EXPECT_EQ(Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000))).outcome, Outcome::NotStarted);
    ASSERT_EQ(prompts.questions.size(), 1);
    // The question names the hardware range a 4.30 file is for.
    EXPECT_TRUE(prompts.questions[0].contains(QLatin1String("firmware 4.30) is for hardware 4.00 to 4.99")))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(device.ReceivedCommands(), QList<quint16>{91});

    // A hardware given that the file does not suit is refused before anything is sent.
    update().SetAssumedHardware(3.5);
    device.ClearReceived();
    EXPECT_EQ(Run(ImageFile(FirmwarePack::MakeImage("4.30", 3000))).outcome, Outcome::NotStarted);
    EXPECT_EQ(prompts.errors.value(0), QStringLiteral("Device with HW version 3.50 can not update with FW version 4.30"));
    EXPECT_EQ(device.ReceivedCommands(), QList<quint16>{91});

    // Clearing the assumed hardware brings the question back.
    update().SetAssumedHardware(std::nullopt);
    prompts.questions.clear();
    // The new firmware names itself from its versions again.
    QObject::connect(&update(), &FirmwareUpdate::phaseChanged, [&](FirmwareUpdate::Phase p) {
        // Once the transfer starts, the identity text is cleared so the unit reports its versions
        // after the restart and 4.30 can be confirmed.
        if (p == FirmwareUpdate::Phase::Transferring) device.Options().identityText.clear();
    });
    const QByteArray image = FirmwarePack::MakeImage("4.30", 3000);
    const FirmwareUpdate::Result r = Run(ImageFile(image));
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(prompts.questions.size(), 2) << "the hardware, then the version";
    EXPECT_EQ(device.Firmware().ReceivedImage(), image);
}

}  // namespace
