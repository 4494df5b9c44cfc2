/*
 * Runs the command-line tool as a child process and checks its exit codes and stderr text. The
 * unit is either a simulated one behind a pseudo-terminal or the tool's built-in demo-usb port.
 * Each test's .dat files come from the separate packing tool. The fixture gives every test its own
 * temporary folder, which holds both the packed files and the settings folder the children read.
 * Exit codes seen here: 0 after a confirmed update, 1 when the unit cancels or a signal stops the
 * transfer, 2 for missing keys or unsuitable hardware, 3 when the question is declined.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "ToolProcesses.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class FirmwareCli : public ::testing::Test {
protected:
    // QProcess children inherit this environment, so both the packing tool and the tool under test
    // look for their settings inside the temporary folder.
    void SetUp() override {
        // A settings folder of our own, so the user's QVTool.ini never takes part.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    // The .dat made by the packing tool, as the demo and a technician's test bench make it.
    QString PackedFile(const QString& version, int size, const QString& constant = kTestConstant) {
        // Each version gets its own file name, so a second call with the same version overwrites
        // the earlier file, as happens on each round of the interrupt test.
        const QString path = dir.filePath(QStringLiteral("fw-%1.dat").arg(version));
        QProcess pack;
        pack.start(
            QStringLiteral(CORVEX_FWPACK_PATH),
            {QStringLiteral("--key"), kTestKeyText, QStringLiteral("--password-constant"), constant,
             QStringLiteral("--version"), version, QStringLiteral("--size"), QString::number(size), path});
        // Waits up to 30 s. ASSERT cannot leave a function that returns a value, so a failed pack
        // is only recorded and the path is returned anyway; the test then fails on the tool's
        // complaint about the file.
        pack.waitForFinished(30000);
        EXPECT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FirmwareCli, UpdatesTheUnitOverAPseudoTerminalAndTheUnitConfirmsTheImage) {
    // The repeated order makes the simulated unit ask for some blocks more than once; the tool
    // must still end with every block counted once.
    SimProcess unit(
        {QStringLiteral("--fw-key"), kTestKeyText, QStringLiteral("--fw-order"), QStringLiteral("repeated")});
    ASSERT_FALSE(unit.Path().isEmpty());
    // 20000 bytes in 256-byte blocks over the pseudo-terminal give ceil(20000 / 256) = 79 blocks,
    // the count checked in the progress text and in the unit's own status line.
    const QString file = PackedFile(QStringLiteral("4.30"), 20000);
    const CliResult r = RunCli({QStringLiteral("--port"), unit.Path(), QStringLiteral("firmware"), file,
                                QStringLiteral("--yes"), QStringLiteral("--fw-key"), kTestKeyText,
                                QStringLiteral("--fw-password-constant"), kTestConstant});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("FW Update process complete successfully.")) << r.err.toStdString();
    // Progress: blocks, bytes, rate and time left; the last line names every block.
    EXPECT_TRUE(r.err.contains("block 79, 79 / 79 blocks")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("20000 / 20000 bytes")) << r.err.toStdString();
    // The final progress line ends with a rate in bytes per second and zero time left.
    EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(QRegularExpression(QStringLiteral("B/s, 0:00 left"))));
    // The simulated unit prints its state on its own output. The line starting with "firmware: "
    // shows it verified version 430 (4.30 without the point) at the full 20000 bytes.
    const QString status = unit.WaitForOutput(QStringLiteral("firmware: "));
    EXPECT_TRUE(status.contains(
        QLatin1String("firmware: verified version=430 blocks=79 block-size=256 size=20000/20000")))
        << status.toStdString();
}

TEST_F(FirmwareCli, UnitThatCancelsGivesAFailureExitCode) {
    SimProcess unit(
        {QStringLiteral("--fw-key"), kTestKeyText, QStringLiteral("--fw-cancel-at"), QStringLiteral("3")});
    // --fw-cancel-at 3 makes the unit cancel at its third block. The tool reports the
    // cancellation, exits with 1, and no success text may appear.
    const CliResult r =
        RunCli({QStringLiteral("--port"), unit.Path(), QStringLiteral("firmware"),
                PackedFile(QStringLiteral("4.30"), 3000), QStringLiteral("--yes"), QStringLiteral("--fw-key"),
                kTestKeyText, QStringLiteral("--fw-password-constant"), kTestConstant});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("FW Update is canceled.")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("successfully"));
}

TEST_F(FirmwareCli, WithoutKeysItSaysWhatToConfigureAndDoesNotTouchThePort) {
    const QString file = PackedFile(QStringLiteral("4.30"), 3000);
    // No key options and a port that does not exist. The expected text names the settings section
    // and the option that supplies the key, and the absence of "no answer" shows no exchange with
    // the port was tried.
    const CliResult r = RunCli({QStringLiteral("--port"), QStringLiteral("/dev/nonexistent-port"),
                                QStringLiteral("firmware"), file, QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("[Firmware]")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--fw-key"));
    EXPECT_FALSE(r.err.contains("no answer"));
}

TEST_F(FirmwareCli, DecliningTheQuestionIsExitCode3) {
    SimProcess unit({QStringLiteral("--fw-key"), kTestKeyText});
    const CliResult r =
        RunCli({QStringLiteral("--port"), unit.Path(), QStringLiteral("firmware"),
                PackedFile(QStringLiteral("4.30"), 3000), QStringLiteral("--no"), QStringLiteral("--fw-key"),
                kTestKeyText, QStringLiteral("--fw-password-constant"), kTestConstant});
    // --no answers the confirmation with no. Exit code 3 keeps a declined question apart from
    // failures (1) and refusals (2).
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    // The question was asked and answered, and nothing followed it.
    EXPECT_TRUE(r.err.contains("Firmware version 4.30 will be uploaded.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("[no]")) << r.err.toStdString();
    // Progress lines contain "blocks", so none may follow the answer.
    EXPECT_FALSE(r.err.contains("blocks")) << r.err.toStdString();
    // The unit never heard an announcement: it still runs its own firmware, not its loader.
    const CliResult after = RunCli({QStringLiteral("--port"), unit.Path(), QStringLiteral("identify"), QStringLiteral("--json")});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_TRUE(after.out.contains("\"bootloader\": false")) << after.out.toStdString();
}

// Ctrl+C (or SIGTERM) in the middle of the transfer stops it like STOP UPDATE: nothing more is
// sent, the program says where the unit is and what to do, and exits with 1.
TEST_F(FirmwareCli, InterruptStopsTheTransferAndSaysWhereTheUnitIs) {
    for (const int signal : {SIGINT, SIGTERM}) {
        QProcess cli;
        // --fw-stall-at 5 makes the demo unit stop requesting after block 4, so the tool is
        // waiting with nothing in flight when the signal arrives. Over this USB demo the blocks
        // are 2048 bytes, so 20000 bytes give ceil(20000 / 2048) = 10 blocks.
        cli.start(QStringLiteral(CORVEX_CLI_PATH),
                  {QStringLiteral("--port"), QStringLiteral("demo-usb"), QStringLiteral("--fw-stall-at"),
                   QStringLiteral("5"), QStringLiteral("firmware"), PackedFile(QStringLiteral("4.30"), 20000),
                   QStringLiteral("--yes"), QStringLiteral("--fw-key"), kTestKeyText,
                   QStringLiteral("--fw-password-constant"), kTestConstant});
        ASSERT_TRUE(cli.waitForStarted(10000));
        QByteArray err;
        QElapsedTimer t;
        t.start();
        // The unit stops asking after block 4; the tool then waits for it.
        while (!err.contains("4 / 10 blocks") && t.elapsed() < 20000 && cli.state() == QProcess::Running) {
            cli.waitForReadyRead(200);
            err += cli.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("4 / 10 blocks")) << err.toStdString();
        SendSignal(cli, signal);
        ASSERT_TRUE(cli.waitForFinished(10000));
        err += cli.readAllStandardError();
        // NormalExit means the tool handled the signal and ended on its own rather than being
        // killed by it, and it does so for both signals in turn.
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("4 of 10 blocks")) << err.toStdString();
        // The closing text writes "4 of 10", where progress lines write "4 / 10". It tells the
        // user the unit waits in its loader and that the same command can be run again.
        EXPECT_TRUE(err.contains("waits in its loader; repeat the same command")) << err.toStdString();
        EXPECT_FALSE(err.contains("successfully")) << err.toStdString();
    }
}

// A unit stuck in a loader that names no hardware: refused without --assume-hw, updated with it.
TEST_F(FirmwareCli, LoaderWithoutHardwareNeedsTheHardwareFromTheLabel) {
    const QString file = PackedFile(QStringLiteral("4.30"), 5000);
    // --bootloader with --hw 0 makes the demo unit a loader that reports no hardware version, so
    // the tool has nothing to check the file against by itself.
    const QStringList common = {QStringLiteral("--port"), QStringLiteral("demo-usb"), QStringLiteral("--bootloader"),
                                QStringLiteral("--hw"), QStringLiteral("0"), QStringLiteral("firmware"), file,
                                QStringLiteral("--yes"), QStringLiteral("--fw-key"), kTestKeyText,
                                QStringLiteral("--fw-password-constant"), kTestConstant};
    const CliResult refused = RunCli(common);
    EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--assume-hw")) << refused.err.toStdString();
    // The refusal names the hardware range a 4.30 file suits, 4.00 to 4.99, so the user can
    // compare it with the label.
    EXPECT_TRUE(refused.err.contains("4.00 to 4.99")) << refused.err.toStdString();

    // 3.50 lies outside that range, so the assumed hardware is refused by the same hardware rule,
    // again with exit 2.
    const CliResult wrongHw = RunCli(common + QStringList{QStringLiteral("--assume-hw"), QStringLiteral("3.50")});
    EXPECT_EQ(wrongHw.exitCode, 2) << wrongHw.err.toStdString();
    EXPECT_TRUE(wrongHw.err.contains("can not update with FW version 4.30")) << wrongHw.err.toStdString();

    const CliResult updated = RunCli(common + QStringList{QStringLiteral("--assume-hw"), QStringLiteral("4.30")});
    EXPECT_EQ(updated.exitCode, 0) << updated.err.toStdString();
    EXPECT_TRUE(updated.err.contains("The unit was updated to 4.30.")) << updated.err.toStdString();
}

// The packing tool writes the password constant in code page 1251, as the tool reads it.
TEST_F(FirmwareCli, PasswordConstantWithCyrillicLettersOpens) {
    // The constant contains non-Latin letters, which tests the code-page conversion on both the
    // packing and the reading side; a different conversion would give a different archive password
    // and the file would not open.
    const QString constant = QStringLiteral("Пароль1");
    const CliResult r = RunCli({QStringLiteral("--port"), QStringLiteral("demo-usb"), QStringLiteral("firmware"),
                                PackedFile(QStringLiteral("4.30"), 3000, constant), QStringLiteral("--yes"),
                                QStringLiteral("--fw-key"), kTestKeyText, QStringLiteral("--fw-password-constant"),
                                constant});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The unit was updated to 4.30.")) << r.err.toStdString();
}

}  // namespace
