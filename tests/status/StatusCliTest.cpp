// status, output, clock and voice from the command line against corvex-sim on a
// pseudo-terminal.
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

#include <gtest/gtest.h>

#include "ToolProcesses.h"

namespace corvex::test {
namespace {

// Splits the tool's output into non-empty lines, so the trailing newline after the last JSON
// object does not count as a fifth line in the watch test.
QStringList Lines(const QByteArray& out) { return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

TEST(StatusCli, WatchPrintsAJsonLinePerFrameAndSeesTheToggledInput) {
    // The option is passed to the simulator as given; the checks below then expect input 2 to be
    // reported on in some frames and off in others.
    SimProcess sim({QStringLiteral("--toggle-input"), QStringLiteral("2:150")});
    // An empty path means no pseudo-terminal was opened, and every later call would fail on the
    // port, so the test stops here.
    ASSERT_FALSE(sim.Path().isEmpty());
    // --count bounds the watch so the tool exits on its own after four frames; --json makes each
    // frame one object on its own line.
    const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("status"), QStringLiteral("--watch"),
                                QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = Lines(r.out);
    // Exactly one line per frame, with no header or summary line: four frames give four lines.
    ASSERT_EQ(lines.size(), 4);
    QSet<bool> input2;
    for (const QString& l : lines) {
        const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
        // Every streamed frame must be marked complete; the failing line is printed with the
        // message.
        ASSERT_TRUE(o.value(QStringLiteral("complete")).toBool()) << l.toStdString();
        EXPECT_DOUBLE_EQ(o.value(QStringLiteral("supply")).toDouble(), 12.1);
        // The inputs array is zero-based, so index 1 is input 2.
        input2.insert(o.value(QStringLiteral("inputs")).toArray().at(1).toBool());
    }
    // A set of bools holds at most two values, so a size of 2 means at least one frame had input 2
    // on and another had it off.
    EXPECT_EQ(input2.size(), 2);  // seen both ways
}

TEST(StatusCli, OutputSwitchesAndStatusShowsIt) {
    SimProcess sim;
    const QStringList port{QStringLiteral("--port"), sim.Path()};
    CliResult r = RunCli(port + QStringList{QStringLiteral("output"), QStringLiteral("2"), QStringLiteral("on")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The reply names the output and its new state, with nothing else on stdout.
    EXPECT_EQ(r.out.trimmed(), QByteArray("output 2: on"));
    r = RunCli(port + QStringList{QStringLiteral("status")});
    ASSERT_EQ(r.exitCode, 0);
    // The outputs print as three digits; with only output 2 switched on, the middle digit is the
    // one set.
    EXPECT_TRUE(r.out.contains("outputs=010")) << r.out.toStdString();
    // An output or a state that does not exist is refused as such, and nothing is switched.
    for (const QStringList& bad : {QStringList{QStringLiteral("4"), QStringLiteral("on")},
                                   QStringList{QStringLiteral("1"), QStringLiteral("half")},
                                   QStringList{QStringLiteral("0"), QStringLiteral("off")},
                                   QStringList{QStringLiteral("2")}}) {
        // Names the refused argument list in any failure report from this pass of the loop.
        SCOPED_TRACE(bad.join(QLatin1Char(' ')).toStdString());
        r = RunCli(port + QStringList{QStringLiteral("output")} + bad);
        // Exit code 2 is the usage refusal, kept apart from the 1 that other tests expect when the
        // unit's data is no success.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Each bad form gets the same usage line on stderr, and stdout stays empty.
        EXPECT_TRUE(r.err.contains("usage: output N on|off (N = 1, 2 or 3)")) << r.err.toStdString();
    }
    r = RunCli(port + QStringList{QStringLiteral("status")});
    // The status still shows "010", so none of the four refused commands switched an output.
    EXPECT_TRUE(r.out.contains("outputs=010")) << r.out.toStdString();
}

TEST(StatusCli, ClockSetAndRead) {
    SimProcess sim;
    const QStringList port{QStringLiteral("--port"), sim.Path()};
    CliResult r = RunCli(port + QStringList{QStringLiteral("clock"), QStringLiteral("--set"), QStringLiteral("05.03.2024 09:07:05")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The last digit of the seconds is left open because the unit's clock keeps running between
    // setting and printing.
    EXPECT_TRUE(r.out.startsWith("05.03.2024 09:07:0")) << r.out.toStdString();
    // A day that does not exist, or another way of writing the date, is refused as such and
    // the unit keeps its time.
    for (const char* bad : {"30.02.2024 09:07:05", "2024-03-05", "05.03.2024 25:00:00", "05.03.2024"}) {
        SCOPED_TRACE(bad);
        // The bad dates are plain ASCII literals, so a Latin-1 conversion is enough.
        r = RunCli(port + QStringList{QStringLiteral("clock"), QStringLiteral("--set"), QString::fromLatin1(bad)});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // An impossible day, an ISO date, hour 25 and a date with no time all get the same format
        // message.
        EXPECT_TRUE(r.err.contains("--set needs a date and time as \"dd.MM.yyyy hh:mm:ss\"")) << r.err.toStdString();
    }
    r = RunCli(port + QStringList{QStringLiteral("clock")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only "09:0" is checked: after setting 09:07:05, any reading up to 09:09:59 passes, which
    // allows for the time the refused attempts took.
    EXPECT_TRUE(r.out.startsWith("05.03.2024 09:0")) << r.out.toStdString();
}

// The rule that makes a reported year unknown refuses to set it (exit 2, nothing sent); a time
// the PC's own zone skips is still a time for the unit, which keeps time without a zone.
TEST(StatusCli, ClockSetRefusesAnImplausibleTimeAndTakesOneThePcZoneSkips) {
    SimProcess sim;
    const QStringList port{QStringLiteral("--port"), sim.Path()};
    const QStringList set = port + QStringList{QStringLiteral("clock"), QStringLiteral("--set")};
    CliResult r = RunCli(set + QStringList{QStringLiteral("05.03.2024 09:07:05")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 1970 lies outside the year range the tool accepts, so setting it is a usage refusal (exit
    // 2), not a failure reported by the unit.
    r = RunCli(set + QStringList{QStringLiteral("01.01.1970 00:00:00")});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the year 1970 is outside 2000-2099")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nothing was sent")) << r.err.toStdString();
    r = RunCli(port + QStringList{QStringLiteral("clock")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The clock still reads the time set above, which confirms that nothing was sent for the
    // refused year.
    EXPECT_TRUE(r.out.startsWith("05.03.2024 09:0")) << r.out.toStdString();

    // 29 March 2026 03:30 does not exist in Vilnius (the clocks go from 03:00 to 04:00).
    const QByteArray tz = qgetenv("TZ");
    // The zone is changed in this process's environment, which the tool started by RunCli is
    // expected to take over.
    qputenv("TZ", "Europe/Vilnius");
    r = RunCli(set + QStringList{QStringLiteral("29.03.2026 03:30:00")});
    // The previous zone is restored before any check. A null value means TZ was not set at all, so
    // it is unset rather than set to empty, and later tests see the zone they started with.
    if (tz.isNull()) qunsetenv("TZ"); else qputenv("TZ", tz);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The skipped local time comes back unchanged as 03:30, so the tool did not move it to a time
    // that exists in that zone.
    EXPECT_TRUE(r.out.startsWith("29.03.2026 03:30:0")) << r.out.toStdString();
}

// What the unit sent is no status, no clock set, no recorder state: exit 1, never success.
TEST(StatusCli, MissingOrImplausibleDataIsNoSuccess) {
    {
        // With this option the status the tool receives lacks its input and output fields; the
        // tool still prints a line, with "?" for the inputs, but exits 1.
        SimProcess sim({QStringLiteral("--status-fields"), QString()});
        const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("status")});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("inputs=?")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("lacked the input and output fields")) << r.err.toStdString();
    }
    {
        // The fields are inputs 0, outputs 1, then a signal 50 above 2^32 and a supply of 150 V,
        // followed by battery 3.9 and two more voltages.
        SimProcess sim({QStringLiteral("--status-fields"), QStringLiteral("0,1,4294967346,150,3.9,12.0,4.0")});
        const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("status"), QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // Signal and supply become JSON null rather than numbers, while the exit code stays 0 and
        // the plausible battery and outputs are still reported.
        EXPECT_TRUE(o.value(QStringLiteral("signal")).isNull()) << r.out.toStdString();
        EXPECT_TRUE(o.value(QStringLiteral("supply")).isNull());
        EXPECT_DOUBLE_EQ(o.value(QStringLiteral("battery")).toDouble(), 3.9);
        // Output field 1 sets output 1, which is array index 0.
        EXPECT_TRUE(o.value(QStringLiteral("outputs")).toArray().at(0).toBool());
    }
    {
        SimProcess sim({QStringLiteral("--clock-stuck")});
        const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("clock"), QStringLiteral("--set"),
                                    QStringLiteral("05.03.2024 09:07:05")});
        // The unit answers but its clock does not move to the new time, and the tool reports that
        // as failure rather than success.
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("did not take the new time")) << r.err.toStdString();
    }
    {
        SimProcess sim({QStringLiteral("--recorder-report"), QStringLiteral("ERROR")});
        const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("voice"), QStringLiteral("status")});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("error")) << r.err.toStdString();
    }
    {
        // A recorder report the tool cannot accept prints "?" alone on stdout and exits 1.
        SimProcess sim({QStringLiteral("--recorder-report"), QStringLiteral("+CREC: 7,1,-5")});
        const CliResult r = RunCli({QStringLiteral("--port"), sim.Path(), QStringLiteral("voice"), QStringLiteral("status")});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_EQ(r.out.trimmed(), QByteArray("?"));
    }
}

TEST(StatusCli, ClockOnAUnitWithoutOne) {
    // Firmware 4.11 is below 4.14, the first version the tool reads a clock on.
    SimProcess sim({QStringLiteral("--fw"), QStringLiteral("4.11")});
    // Refused for what it is, before anything is asked or set: not a silent or broken unit.
    for (const QStringList& args : {QStringList{QStringLiteral("clock")},
                                    QStringList{QStringLiteral("clock"), QStringLiteral("--set"), QStringLiteral("now")}}) {
        const CliResult r = RunCli(QStringList{QStringLiteral("--port"), sim.Path()} + args);
        // Both the read and the set are refused with exit 1 and nothing on stdout; "now" is never
        // parsed, because the refusal comes first.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("this unit has no clock the tool can read (firmware 4.14 and later)"))
            << r.err.toStdString();
    }
}

TEST(StatusCli, VoiceRecordForSecondsThenStatusThenDeclinedRecordAndDelete) {
    SimProcess sim;
    const QStringList port{QStringLiteral("--port"), sim.Path()};
    CliResult r = RunCli(port + QStringList{QStringLiteral("voice"), QStringLiteral("status")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A fresh simulator has no voice file.
    EXPECT_EQ(r.out.trimmed(), QByteArray("no file"));
    r = RunCli(port + QStringList{QStringLiteral("voice"), QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("0.5")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // After a half-second recording the tool reports the file size in bytes.
    EXPECT_TRUE(r.out.contains(" bytes")) << r.out.toStdString();
    // Another recording would replace this one: --no keeps it.
    EXPECT_EQ(RunCli(port + QStringList{QStringLiteral("--no"), QStringLiteral("voice"), QStringLiteral("record")}).exitCode, 3);
    // --yes confirms the deletion without a prompt.
    r = RunCli(port + QStringList{QStringLiteral("--yes"), QStringLiteral("voice"), QStringLiteral("delete")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(RunCli(port + QStringList{QStringLiteral("voice"), QStringLiteral("status")}).out.trimmed(), QByteArray("no file"));
    r = RunCli(port + QStringList{QStringLiteral("voice"), QStringLiteral("sing")});
    // An unknown voice subcommand is a usage refusal (exit 2) that lists the accepted ones.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("usage: voice record|play|stop|delete|status")) << r.err.toStdString();
}

}  // namespace
}  // namespace corvex::test
