// Numbers on the command line of corvex-cli and corvex-sim: only a finite value inside the
// option's range is taken, anything else is exit 2 before a unit hears of it; a timed voice
// recording is stopped however the command ends.
#include <QProcess>
#include <QThread>

#include <cmath>
#include <gtest/gtest.h>

#include "ToolProcesses.h"
#include "tool/CliNumbers.h"

using namespace corvex;
using namespace corvex::test;

TEST(CliNumbers, OnlyFiniteNumbersInsideTheRange) {
    const struct {
        const char* text;
        bool real, integer;  // taken as a number in [0, 600], as a whole number in [0, 600]
        double value;
    } cases[] = {
        {"nan", false, false, 0},    {"NaN", false, false, 0},     {"inf", false, false, 0},
        {"-inf", false, false, 0},   {"infinity", false, false, 0}, {"1e99", false, false, 0},
        {"-0", true, true, 0},       {"0", true, true, 0},         {"600", true, true, 600},
        {"600.0001", false, false, 0}, {"-0.5", false, false, 0},  {"0.5", true, false, 0.5},
        {"1e2", true, false, 100},   {"", false, false, 0},        {"abc", false, false, 0},
        {"12abc", false, false, 0},  {"0x10", false, false, 0},    {"99999999999999999999", false, false, 0},
        {"-1", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QLatin1String(c.text);
        double real = -1;
        QString error;
        EXPECT_EQ(CliNumbers::Real(QStringLiteral("seconds"), text, 0, 600, &real, &error), c.real);
        if (c.real) {
            EXPECT_EQ(real, c.value);
            EXPECT_FALSE(std::signbit(real));
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("--seconds needs a number from 0 to 600"))) << error.toStdString();
        }
        int whole = -1;
        error.clear();
        EXPECT_EQ(CliNumbers::Int(QStringLiteral("count"), text, 0, 600, &whole, &error), c.integer);
        if (c.integer) {
            EXPECT_EQ(whole, int(c.value));
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    qint64 big = 0;
    EXPECT_TRUE(CliNumbers::Integer(QStringLiteral("n"), QStringLiteral("9223372036854775807"), 0,
                                    std::numeric_limits<qint64>::max(), &big, nullptr));
    EXPECT_FALSE(CliNumbers::Integer(QStringLiteral("n"), QStringLiteral("9223372036854775808"), 0,
                                     std::numeric_limits<qint64>::max(), &big, nullptr));
}

// Refused before the connection: the unit never starts recording, and the tool never waits.
TEST(CliNumbers, VoiceRecordRefusesSecondsThatAreNotANumberInRange) {
    SimProcess sim;
    ASSERT_FALSE(sim.Path().isEmpty());
    for (const char* seconds : {"nan", "inf", "-inf", "-0", "0", "1e99", "600.5", "5s"}) {
        SCOPED_TRACE(seconds);
        // The "=" form: a value such as "-inf" is not taken for an option of its own.
        const CliResult r = RunCli({"--port", sim.Path(), "--yes", "voice", "record", QStringLiteral("--seconds=") + seconds});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("--seconds")) << r.err.constData();
    }
    EXPECT_EQ(RunCli({"--port", sim.Path(), "voice", "status"}).out.trimmed(), QByteArray("no file"));
    for (const char* count : {"nan", "0", "1e99", "99999999999", "2.5"})
        EXPECT_EQ(RunCli({"--port", sim.Path(), "status", "--watch", QStringLiteral("--count=") + count}).exitCode, 2) << count;
}

// SIGTERM (as Ctrl+C) in the middle of a timed recording: the recording is stopped and kept
// before the tool quits, so the unit does not go on recording.
TEST(CliNumbers, AnInterruptedTimedRecordingIsStopped) {
    SimProcess sim;
    ASSERT_FALSE(sim.Path().isEmpty());
    QProcess cli;
    cli.setReadChannel(QProcess::StandardError);  // the monitor lines; waitForReadyRead watches this channel
    cli.start(QStringLiteral(CORVEX_CLI_PATH),
              {"--port", sim.Path(), "--monitor", "--yes", "voice", "record", "--seconds", "60"});
    QByteArray err;
    // The start goes out as command 455 with argument 1; its acknowledgement follows.
    while (!err.contains("455,") && cli.waitForReadyRead(10000)) err += cli.readAllStandardError();
    ASSERT_TRUE(err.contains("455,")) << err.constData();
    QThread::msleep(800);
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(15000));
    EXPECT_EQ(cli.exitCode(), 130);
    const CliResult status = RunCli({"--port", sim.Path(), "voice", "status"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.out.contains(" bytes")) << status.out.constData();  // a finished recording
}

TEST(CliNumbers, SimulatorRefusesNumbersOutsideItsRanges) {
    const QList<QStringList> bad = {
        {"--fw", "nan"},         {"--hw", "inf"},          {"--events", "1e99"},     {"--events", "99999999999"},
        {"--delay=-1"},       {"--dump-block", "0"},    {"--inputs", "16"},       {"--status-burst", "nan"},
        {"--factory-reset", "3"}, {"--toggle-input", "2:nan"}, {"--silent", "1e3"},  {"--baud", "inf"},
    };
    for (const QStringList& args : bad) {
        QProcess sim;
        sim.start(QStringLiteral(CORVEX_SIM_PATH), QStringList{"--pty"} + args);
        ASSERT_TRUE(sim.waitForFinished(10000)) << args.join(' ').toStdString();
        EXPECT_EQ(sim.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(sim.readAllStandardError().contains(args[0].section(QLatin1Char('='), 0, 0).toUtf8()))
            << args.join(' ').toStdString();
    }
}
