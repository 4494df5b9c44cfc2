#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include "FakePrompts.h"
#include "ToolProcesses.h"
#include "session/Session.h"

using namespace corvex;
using namespace corvex::test;

TEST(Integration, CliIdentifiesTheSimulatedUnitOverAPseudoTerminal) {
    SimProcess sim({"--fw", "4.21", "--hw", "4.3", "--serial", "CVX7654321"});
    ASSERT_FALSE(sim.Path().isEmpty());
    const CliResult r = RunCli({"--port", sim.Path(), "identify", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["firmware"].toDouble(), 4.21);
    EXPECT_EQ(o["hardware"].toDouble(), 4.3);
    EXPECT_EQ(o["bootloader"].toBool(), false);
    EXPECT_EQ(o["serial"].toString(), QStringLiteral("CVX7654321"));
    EXPECT_FALSE(o["sim"].toString().isEmpty());
    EXPECT_FALSE(o["operator"].toString().isEmpty());
    EXPECT_TRUE(o["identity"].toString().contains(QStringLiteral("FW: 4.21")));
}

TEST(Integration, CliFailuresEndWithAMessageAndNonZeroExit) {
    const CliResult missing = RunCli({"--port", "/dev/no-such-port", "identify"});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_FALSE(missing.err.isEmpty());

    SimProcess silent({"--silent", "91"});
    ASSERT_FALSE(silent.Path().isEmpty());
    const CliResult mute = RunCli({"--port", silent.Path(), "--monitor", "identify"});
    EXPECT_NE(mute.exitCode, 0);
    EXPECT_TRUE(mute.err.contains("ERROR!!! Device not responding!"));
}

TEST(Integration, SessionOverTheRealSerialTransport) {
    SimProcess sim({"--fw", "2.10", "--hw", "2.2"});
    ASSERT_FALSE(sim.Path().isEmpty());
    test::FakePrompts prompts;
    Session session(prompts);
    ASSERT_TRUE(session.OpenComLink(sim.Path()));
    EXPECT_DOUBLE_EQ(session.Identity().FirmwareVersion(), 2.10);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(session.RequestIdentity());
    session.CloseLink();
    EXPECT_TRUE(session.OpenComLink(sim.Path()));  // the port can be opened again
    session.CloseLink();
}
