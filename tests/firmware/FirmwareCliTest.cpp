#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "ToolProcesses.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class FirmwareCli : public ::testing::Test {
protected:
    void SetUp() override {
        // A settings folder of our own, so the user's QVTool.ini never takes part.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    // The .dat made by the packing tool, as the demo and a technician's test bench make it.
    QString PackedFile(const QString& version, int size) {
        const QString path = dir.filePath(QStringLiteral("fw-%1.dat").arg(version));
        QProcess pack;
        pack.start(
            QStringLiteral(CORVEX_FWPACK_PATH),
            {QStringLiteral("--key"), kTestKeyText, QStringLiteral("--password-constant"), kTestConstant,
             QStringLiteral("--version"), version, QStringLiteral("--size"), QString::number(size), path});
        pack.waitForFinished(30000);
        EXPECT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FirmwareCli, UpdatesTheUnitOverAPseudoTerminalAndTheUnitConfirmsTheImage) {
    SimProcess unit(
        {QStringLiteral("--fw-key"), kTestKeyText, QStringLiteral("--fw-order"), QStringLiteral("repeated")});
    ASSERT_FALSE(unit.Path().isEmpty());
    const QString file = PackedFile(QStringLiteral("4.30"), 20000);
    const CliResult r = RunCli({QStringLiteral("--port"), unit.Path(), QStringLiteral("firmware"), file,
                                QStringLiteral("--yes"), QStringLiteral("--fw-key"), kTestKeyText,
                                QStringLiteral("--fw-password-constant"), kTestConstant});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("FW Update process complete successfully.")) << r.err.toStdString();
    // Progress: blocks, bytes, rate and time left; the last line names every block.
    EXPECT_TRUE(r.err.contains("block 79, 79 / 79 blocks")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("20000 / 20000 bytes")) << r.err.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(QRegularExpression(QStringLiteral("B/s, 0:00 left"))));
    const QString status = unit.WaitForOutput(QStringLiteral("firmware: "));
    EXPECT_TRUE(status.contains(
        QLatin1String("firmware: verified version=430 blocks=79 block-size=256 size=20000/20000")))
        << status.toStdString();
}

TEST_F(FirmwareCli, UnitThatCancelsGivesAFailureExitCode) {
    SimProcess unit(
        {QStringLiteral("--fw-key"), kTestKeyText, QStringLiteral("--fw-cancel-at"), QStringLiteral("3")});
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
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
}

}  // namespace
