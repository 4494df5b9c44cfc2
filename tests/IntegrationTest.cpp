/*
 * Runs the tool end to end against a simulated unit, in three ways: the command-line program
 * talking to a simulator process's port, a Session over the real serial transport, and a
 * PtySimHost that puts an in-process SimDevice behind a pseudo-terminal. The last case overrides
 * Prompts::Error with a nested event loop that stands in for a modal box. It then checks that the
 * request's acknowledgement is still seen by the channel while that loop runs.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include "FakePrompts.h"
#include "ToolProcesses.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"

using namespace corvex;
using namespace corvex::test;

TEST(Integration, CliIdentifiesTheSimulatedUnitOverAPseudoTerminal) {
    SimProcess sim({"--fw", "4.21", "--hw", "4.3", "--serial", "CVX7654321"});
    // An empty path means the simulator gave no port, so nothing after this could run.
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
    // Checks the exact wording of the not-responding message on the error stream, not just that
    // the exit code is non-zero.
    EXPECT_TRUE(mute.err.contains("ERROR!!! Device not responding!"));
}

TEST(Integration, SessionOverTheRealSerialTransport) {
    SimProcess sim({"--fw", "2.10", "--hw", "2.2"});
    ASSERT_FALSE(sim.Path().isEmpty());
    test::FakePrompts prompts;
    ServiceTool sessionTool(prompts);
    Session& session = sessionTool.GetSession();
    ASSERT_TRUE(session.OpenComLink(sim.Path()));
    EXPECT_DOUBLE_EQ(session.Identity().FirmwareVersion(), 2.10);
    // Twenty requests on one open link must each succeed, so an exchange that spoils the next one
    // shows up as a failure.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(session.RequestIdentity());
    session.CloseLink();
    EXPECT_TRUE(session.OpenComLink(sim.Path()));  // the port can be opened again
    session.CloseLink();
}

// The device's error text opens a modal box in the middle of a request; the acknowledgement
// that follows must still reach the waiting request while the box is open.
TEST(Integration, AcknowledgementArrivesWhileAnErrorBoxIsOpen) {
    // Error keeps the base call so the text still lands in errors (checked below), then runs
    // whileOpen inside the call, while the request is still waiting.
    class BoxPrompts : public test::FakePrompts {
    public:
        std::function<void()> whileOpen;
        void Error(const QString& text) override {
            FakePrompts::Error(text);
            if (whileOpen) whileOpen();
        }
    } prompts;
    sim::SimDevice device;
    sim::PtySimHost host(device);
    QString error;
    ASSERT_TRUE(host.Start(&error));
    ServiceTool sessionTool(prompts);
    Session& session = sessionTool.GetSession();
    // An empty loader means connecting reads nothing, so request 41 below is the only exchange on
    // the wire.
    session.SetConfigurationLoader({});
    ASSERT_TRUE(session.OpenComLink(host.SlavePath()));
    bool ackSeenWhileOpen = false;
    prompts.whileOpen = [&] {
        // A modal box runs its own event loop until the user closes it.
        QEventLoop box;
        // Polls every 5 ms because the ack can only be seen by checking the channel from inside
        // the nested loop.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (session.Channel().AckReceived()) {
                ackSeenWhileOpen = true;
                box.quit();
            }
        });
        poll.start(5);
        // Ends the loop after 2000 ms regardless, so a lost ack leaves ackSeenWhileOpen false
        // instead of hanging the test.
        QTimer::singleShot(2000, &box, &QEventLoop::quit);
        box.exec();
    };
    // The device sends its reply before the ack, so the ack arrives only after Error has opened
    // the box.
    device.Options().replyBeforeAck = true;
    device.Register(41, [&device](const ParsedFrame&) {
        // Frame 5 carries the text that the session passes to Prompts::Error, which triggers
        // whileOpen.
        return QList<QByteArray>{device.Frame(5, {"SIM card missing"})};
    });
    EXPECT_TRUE(session.Channel().SendRequest(session.Channel().BuildRequest(41)));
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("SIM card missing")});
    EXPECT_TRUE(ackSeenWhileOpen);
    session.CloseLink();
}
