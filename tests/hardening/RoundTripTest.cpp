// A read followed by an upload of the same values leaves the unit exactly as it was, also
// where the unit holds values a user could not enter.
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "UnitState.h"
#include "ToolProcesses.h"
#include "settings/DeviceSettings.h"
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"
#include "tool/SettingsJson.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class RoundTrip : public SessionFixture {};

}  // namespace

TEST_F(RoundTrip, JsonReadThenUploadLeavesTheUnitUnchanged) {
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(testing::Message() << "fw " << p.fw << " hw " << p.hw);
        // SetUp runs again for each profile, so every firmware and hardware pair starts from the
        // fixture's initial state.
        SetUp();
        device.Options().firmware = p.fw;
        device.Options().hardware = p.hw;
        // The odd values go in before the snapshot, so `before` holds values outside the entry
        // ranges, and the comparison after the upload shows they passed through untouched.
        SeedOddValues(device);
        const QString before = Stored(device);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(tool->Settings().ReadSetupBtnClick());
        const QJsonObject doc = SettingsJson::ToJson(*tool);
        QString error;
        QStringList ignored;
        // The document just produced is fed back into the same tool. Every key it holds must be
        // taken, or `ignored` would name it.
        ASSERT_TRUE(SettingsJson::FromJson(*tool, doc, &error, &ignored)) << error.toStdString();
        EXPECT_TRUE(ignored.isEmpty()) << ignored.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(tool->Settings().UploadSetupBtnClick()) << prompts.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Stored(device), before);
        // No refused write means the equality is not because the unit dropped changed values.
        EXPECT_EQ(device.Settings().GetState().rejectedWrites, 0);
        // The link is closed before the next profile's SetUp.
        session->CloseLink();
    }
}

// The voice-file attachment is read with the other groups; a group never read is never
// written with the window's default.
TEST_F(RoundTrip, VoiceFileAttachmentIsReadBeforeItIsUploaded) {
    device.Options().firmware = 4.21;
    device.Options().hardware = 4.3;
    device.Settings().GetState().voiceAttach = 2;
    ASSERT_TRUE(Connect());
    // This upload runs before any explicit read, and the 2 stored on the unit must still survive
    // it.
    ASSERT_TRUE(tool->Settings().UploadSetupBtnClick());
    EXPECT_EQ(device.Settings().GetState().voiceAttach, 2);
    ASSERT_TRUE(tool->Settings().ReadSetupBtnClick());
    EXPECT_EQ(device.Settings().GetState().voiceAttach, 2);
    ASSERT_TRUE(tool->Settings().UploadSetupBtnClick());
    EXPECT_EQ(device.Settings().GetState().voiceAttach, 2);
}

// Unlike the fixture tests, this one runs the simulator and the command-line tool as separate
// processes.
TEST(RoundTripCli, ReadJsonThenUploadItPrintsTheSameAgain) {
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(testing::Message() << "fw " << p.fw << " hw " << p.hw);
        SimProcess sim({"--fw", QString::number(p.fw), "--hw", QString::number(p.hw)});
        // An empty path means the simulator offered no port to connect to.
        ASSERT_FALSE(sim.Path().isEmpty());
        QTemporaryDir dir;
        // Units before generation 4 take no upload without a primary number.
        const QString primary = dir.filePath(QStringLiteral("primary.json"));
        {
            QFile f(primary);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(R"({"numbers":[{"slot":1,"number":"+359888000001","incomingCall":1}]})");
        }
        // The primary-number upload lets units before generation 4 accept the later upload.
        ASSERT_EQ(RunCli({"--port", sim.Path(), "upload", "--from", primary}).exitCode, 0);
        const CliResult first = RunCli({"--port", sim.Path(), "read", "--json"});
        ASSERT_EQ(first.exitCode, 0) << first.err.constData();
        const QString file = dir.filePath(QStringLiteral("unit.json"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(first.out);
        }
        const CliResult upload = RunCli({"--port", sim.Path(), "upload", "--from", file});
        EXPECT_EQ(upload.exitCode, 0) << upload.err.constData();
        // An "ignored" notice on the error output would mean the upload dropped a key that the
        // read itself printed.
        EXPECT_FALSE(upload.err.contains("ignored")) << upload.err.constData();
        const CliResult again = RunCli({"--port", sim.Path(), "read", "--json"});
        ASSERT_EQ(again.exitCode, 0) << again.err.constData();
        // The two outputs are compared as parsed JSON, so only the values and structure count.
        EXPECT_EQ(QJsonDocument::fromJson(again.out), QJsonDocument::fromJson(first.out));
    }
}
