// corvex-cli as a technician meets it: what it says and which exit code it gives when the
// unit, the port or the user's input is not as expected.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ToolProcesses.h"

using namespace corvex::test;

namespace {

int SentLines(const QByteArray& monitor) { return int(monitor.count("\xc2\xbb\xc2\xbb\xc2\xbb")); }

}  // namespace

// A unit that gives no SIM identifier: named, not printed as an empty value, and not exit 0.
TEST(CliFirstUse, IdentifyNamesTheIdentifiersTheUnitDidNotGive) {
    SimProcess sim({"--silent", "97"});
    ASSERT_FALSE(sim.Path().isEmpty());
    const CliResult r = RunCli({"--port", sim.Path(), "identify", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("SIM identifier")) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_TRUE(o["sim"].isNull());
    EXPECT_FALSE(o["serial"].toString().isEmpty());
    const CliResult plain = RunCli({"--port", sim.Path(), "identify"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(plain.out.contains("SIM:         (not read)")) << plain.out.constData();
}

// The cause of an open failure, and no claim that a unit did not answer.
TEST(CliFirstUse, PortThatDoesNotOpenSaysWhy) {
    const CliResult r = RunCli({"--port", "/dev/no-such-port", "identify"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("/dev/no-such-port does not exist")) << r.err.constData();
    EXPECT_FALSE(r.err.contains("no answer")) << r.err.constData();
}

TEST(CliFirstUse, SimulatedUnitOptionsAreRefusedWithARealPort) {
    const CliResult r = RunCli({"--port", "/dev/ttyS0", "--fw", "2.10", "identify"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--fw")) << r.err.constData();
}

// The link goes in the middle of the upload: stderr says how far it got, the exit code is 1.
TEST(CliFirstUse, InterruptedUploadSaysHowFarItGot) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("edit.json"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"setup":{"callDuration":9},"numbers":[{"slot":2,"number":"+3598"},{"slot":3,"number":"+3599"}]})");
    }
    // How many lines the read before the upload takes, on a unit like the one below.
    int readLines = 0;
    {
        SimProcess sim;
        const CliResult read = RunCli({"--port", sim.Path(), "--monitor", "read", "--json"});
        ASSERT_EQ(read.exitCode, 0);
        readLines = SentLines(read.err);
        ASSERT_GT(readLines, 10);
    }
    // The connect's identity and identifiers, the read, the device name, then the link goes
    // at the second phone number.
    SimProcess sim({"--lose-link-at", QString::number(readLines + 3)});
    ASSERT_FALSE(sim.Path().isEmpty());
    const CliResult r = RunCli({"--port", sim.Path(), "upload", "--from", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Link lost during the upload: 1 of 2 changed phone numbers and 1 of ")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("the unit holds a mix of old and new settings")) << r.err.constData();
}

TEST(CliFirstUse, UsageMistakesAreRefusedWithExitCode2) {
    const CliResult both = RunCli({"--port", "demo", "--yes", "--no", "identify"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.contains("--yes and --no")) << both.err.constData();
    const CliResult unknown = RunCli({"--port", "demo", "frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("'frobnicate'")) << unknown.err.constData();
}

TEST(CliFirstUse, EachCommandHasItsOwnHelp) {
    const CliResult r = RunCli({"read", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("Usage: corvex-cli --port PORT read")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("--out FILE")) << r.out.constData();
    EXPECT_FALSE(r.out.contains("--from")) << r.out.constData();
    EXPECT_EQ(RunCli({"ports"}).exitCode, 0);
}

// A read that fails leaves the backup it would have replaced as it was.
TEST(CliFirstUse, FailedReadNeverEmptiesTheOutputFile) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("backup.json"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"kept\":true}");
    }
    SimProcess sim({"--silent", "380"});
    const CliResult failed = RunCli({"--port", sim.Path(), "read", "--out", out});
    EXPECT_EQ(failed.exitCode, 1);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{\"kept\":true}");
    f.close();
    SimProcess good;
    EXPECT_EQ(RunCli({"--port", good.Path(), "read", "--out", out}).exitCode, 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(f.readAll()).object().contains("setup"));
}

TEST(CliFirstUse, UploadCheckValidatesAFileWithoutAUnit) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.json"));
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    for (const auto& [path, text] : {std::pair{good, QByteArray(R"({"setup":{"callDuration":5}})")},
                                     std::pair{bad, QByteArray(R"({"setup":{"callDuration":"five"}})")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const CliResult ok = RunCli({"upload", "--check", "--from", good});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.constData();
    const CliResult refused = RunCli({"upload", "--check", "--from", bad});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("setup.callDuration")) << refused.err.constData();
}
