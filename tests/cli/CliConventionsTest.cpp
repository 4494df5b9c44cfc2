// corvex-cli as a user of ordinary command-line tools expects it: help that shows what the user
// needs, a suggestion for a typo, one line with the real cause when a port does not open,
// signs of life on stderr, and a script from standard input.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "ToolProcesses.h"
#include "link/SerialTransport.h"

using namespace corvex;
using namespace corvex::test;

namespace {

QStringList Lines(const QByteArray& text) {
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

TEST(CliHelp, ShowsTheUsersOptionsAndCommandsByTaskWithoutTheSimulatedUnit) {
    const CliResult r = RunCli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* heading : {"Unit commands:", "Settings commands:", "Files commands:", "Operation commands:",
                                "Firmware commands:"})
        EXPECT_TRUE(r.out.contains(heading)) << heading;
    EXPECT_GE(r.out.count("  Example: corvex-cli"), 5);
    EXPECT_TRUE(r.out.contains("--port PORT")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("--config FILE")) << r.out.constData();
    for (const char* simOnly : {"--drop-ack", "--corrupt-crc", "--flood-at", "--lose-link-at"})
        EXPECT_FALSE(r.out.contains(simOnly)) << simOnly;
    // Every command once, each in the column of the others.
    const QStringList lines = Lines(r.out);
    qsizetype column = -1;
    for (const char* name : {"read", "save-config", "factory-reset", "firmware"}) {
        const QString start = QStringLiteral("  %1 ").arg(QLatin1String(name));
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
        ASSERT_NE(line, lines.end()) << name;
        const qsizetype at = line->indexOf(QRegularExpression(QStringLiteral("\\S")), start.size());
        if (column < 0) column = at;
        EXPECT_EQ(at, column) << name;
    }

    for (const QStringList& args : {QStringList{"--help-all"}, QStringList{"--port", "demo", "--help"}}) {
        const CliResult all = RunCli(args);
        EXPECT_EQ(all.exitCode, 0);
        EXPECT_TRUE(all.out.contains("--drop-ack")) << args.join(' ').toStdString();
        EXPECT_TRUE(all.out.contains("Settings commands:"));
    }
}

// The help and the errors name ports and folders as the system the program runs on does: a
// technician on Windows types COM5 and knows %LOCALAPPDATA%, not /dev/ttyUSB0 and ~/.config.
TEST(CliHelp, NamesPortsAndFoldersAsTheSystemDoes) {
#ifdef _WIN32
    const QStringList own{"COM3", "'COM*'", "%LOCALAPPDATA%\\Corvex\\corvex-service-tool\\QVTool_INI\\QVTool.ini"};
    const QStringList foreign{"/dev/", "~/.config"};
    const QString portKind = QStringLiteral("COM port");
#else
    const QStringList own{"/dev/ttyUSB0", "'/dev/ttyUSB*'", "~/.config/Corvex/corvex-service-tool/QVTool_INI/QVTool.ini"};
    const QStringList foreign{"COM3", "LOCALAPPDATA"};
    const QString portKind = QStringLiteral("serial port path");
#endif
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"help", "identify"}}) {
        // Compared without line breaks, wherever the help breaks its lines.
        const QString text = QString::fromUtf8(RunCli(args).out).simplified();
        SCOPED_TRACE(text.toStdString());
        if (args.size() == 1) {
            for (const QString& name : own) EXPECT_TRUE(text.contains(name)) << name.toStdString();
        }
        EXPECT_TRUE(text.contains(QStringLiteral("--port ") + own[0])) << args.join(' ').toStdString();
        for (const QString& name : foreign) EXPECT_FALSE(text.contains(name)) << name.toStdString();
    }
    const CliResult noPort = RunCli({"identify"});
    EXPECT_EQ(noPort.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(noPort.err).contains(portKind)) << noPort.err.constData();
}

// man corvex-cli has an entry for every command and every option --help lists.
TEST(CliHelp, ManPageCoversEveryCommandAndOptionOfHelp) {
    QFile man(QStringLiteral(CORVEX_CLI_MAN_PAGE));
    ASSERT_TRUE(man.open(QIODevice::ReadOnly)) << CORVEX_CLI_MAN_PAGE;
    const QString page = QString::fromUtf8(man.readAll());
    const auto roff = [](QString name) { return name.replace(QLatin1Char('-'), QStringLiteral("\\-")); };

    const CliResult r = RunCli({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    QStringList commands;
    QStringList options;
    enum { Before, Commands, Options } part = Before;
    static const QRegularExpression commandLine(QStringLiteral("^  ([a-z][a-z0-9-]*)  "));
    static const QRegularExpression optionName(QStringLiteral("--([a-z][a-z0-9-]*)"));
    for (const QString& line : Lines(r.out)) {
        if (line.endsWith(QLatin1String(" commands:"))) {
            part = Commands;
        } else if (line == QLatin1String("Options:")) {
            part = Options;
        } else if (!line.startsWith(QLatin1String("  "))) {
            if (part == Options) break;
        } else if (part == Commands) {
            if (const auto m = commandLine.match(line); m.hasMatch()) commands.append(m.captured(1));
        } else if (part == Options && line.startsWith(QLatin1String("  -"))) {
            // The option's own name, not those its description mentions.
            if (const auto m = optionName.match(line.section(QLatin1Char(' '), 0, 4)); m.hasMatch())
                options.append(m.captured(1));
        }
    }
    ASSERT_TRUE(commands.contains(QStringLiteral("report"))) << r.out.constData();
    ASSERT_TRUE(options.contains(QStringLiteral("port"))) << r.out.constData();
    for (const QString& c : commands) {
        const QRegularExpression entry(QStringLiteral("^\\.B ") + QRegularExpression::escape(roff(c)) + QStringLiteral("( |$)"),
                                       QRegularExpression::MultilineOption);
        EXPECT_TRUE(entry.match(page).hasMatch()) << "no entry for the command " << c.toStdString();
    }
    for (const QString& o : options)
        EXPECT_TRUE(page.contains(QStringLiteral("\\-\\-") + roff(o))) << "no entry for the option --" << o.toStdString();
}

TEST(CliHelp, HelpCommandIsTheCommandsOwnHelp) {
    for (const char* command : {"read", "script", "events", "ports"}) {
        const CliResult viaHelp = RunCli({"help", command});
        const CliResult viaOption = RunCli({command, "--help"});
        EXPECT_EQ(viaHelp.exitCode, 0) << command;
        EXPECT_FALSE(viaHelp.out.isEmpty()) << command;
        EXPECT_EQ(viaHelp.out, viaOption.out) << command;
    }
    EXPECT_EQ(RunCli({"help"}).out, RunCli({"--help"}).out);
}

// A typo gets the nearest name; what is near nothing gets no guess.
TEST(CliHelp, MistypedCommandOrOptionSuggestsTheNearest) {
    struct Case {
        QStringList args;
        const char* suggestion;  // empty: none
    };
    const Case cases[] = {
        {{"--port", "demo", "raed"}, "did you mean 'read'?"},
        {{"--port", "demo", "identfy"}, "did you mean 'identify'?"},
        {{"--port", "demo", "save-cofnig", "x"}, "did you mean 'save-config'?"},
        {{"help", "evnets"}, "did you mean 'events'?"},
        {{"--pot", "demo", "identify"}, "did you mean '--port'?"},
        {{"--port", "demo", "--jsn", "identify"}, "did you mean '--json'?"},
        {{"--port", "demo", "--dely", "50", "identify"}, "did you mean '--delay'?"},
        {{"--port", "demo", "frobnicate"}, ""},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_EQ(Lines(r.err).size(), 1) << what << ": " << r.err.constData();
        if (*c.suggestion)
            EXPECT_TRUE(r.err.contains(c.suggestion)) << what << ": " << r.err.constData();
        else
            EXPECT_FALSE(r.err.contains("did you mean")) << what << ": " << r.err.constData();
    }
}

// One line with the real cause; no debug line, no general words that contradict it.
TEST(CliPortError, OneLineWithTheRealCause) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("not-a-port"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString port;
        QString cause;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/no-such-port"), QStringLiteral("/dev/no-such-port does not exist")},
        {dir.path(), dir.path() + QStringLiteral(" is a folder, not a serial port")},
        {file, file + QStringLiteral(" is a file, not a serial port")},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli({"--port", c.port, "identify"});
        EXPECT_EQ(r.exitCode, 1) << c.port.toStdString();
        const QStringList lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1) << r.err.constData();
        EXPECT_TRUE(lines[0].contains(c.cause)) << r.err.constData();
        EXPECT_FALSE(r.err.contains("corvex.")) << r.err.constData();
        EXPECT_FALSE(r.err.contains("inaccessible")) << r.err.constData();
    }
}

// The serial-port group is advised only for a port of that group; root's own line is not
// opened by joining root's group.
TEST(CliPortError, PermissionAdviceFitsThePortsGroup) {
    struct Case {
        QString owner, group;
        uint mode;
        QString advice;  // contained
        QString never;   // not contained
    };
    const Case cases[] = {
        {"root", "dialout", 0660, "sudo usermod -aG dialout $USER", "udev"},
        {"uucp", "uucp", 0660, "sudo usermod -aG uucp $USER", "udev"},
        {"root", "root", 0600, "(owner root, group root, mode 0600)", "usermod"},
        {"root", "tty", 0620, "udev rule, or run the command with sudo", "usermod"},
    };
    for (const Case& c : cases) {
        const QString text = SerialTransport::PermissionAdvice(QStringLiteral("/dev/ttyS0"), c.owner, c.group, c.mode);
        EXPECT_TRUE(text.contains(c.advice)) << text.toStdString();
        EXPECT_FALSE(text.contains(c.never)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << text.toStdString();
    }
}

// Without a terminal: a line per tenth of the read, not one per request.
TEST(CliProgress, LinePerTenthOnASlowUnit) {
    // A unit before generation 4 is read group by group and slot by slot.
    const CliResult r = RunCli({"--port", "demo", "--fw", "3.0", "--hw", "2.1", "--delay", "20", "read", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QStringList progress;
    for (const QString& line : Lines(r.err))
        if (line.startsWith(QLatin1String("read all: "))) progress.append(line);
    ASSERT_GE(progress.size(), 5) << r.err.constData();
    EXPECT_LE(progress.size(), 11) << r.err.constData();
    EXPECT_TRUE(progress.last().startsWith(QLatin1String("read all: 100% "))) << r.err.constData();
    EXPECT_FALSE(r.err.contains('\r'));
    // stdout holds the JSON only.
    EXPECT_TRUE(r.out.trimmed().startsWith('{'));
}

TEST(CliProgress, SaysItWaitsForASilentUnit) {
    const CliResult r = RunCli({"--port", "demo", "--delay", "1300", "identify"});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("waiting for the unit on /dev/")) << r.err.constData();
}

// Ctrl+C stops the read between requests; it says how far it got and exits with 130.
TEST(CliProgress, InterruptStopsTheReadAndSaysHowFar) {
    QProcess cli;
    // waitForReadyRead waits for the read channel only: the progress comes on standard error.
    cli.setReadChannel(QProcess::StandardError);
    cli.start(QStringLiteral(CORVEX_CLI_PATH), {"--port", "demo", "--fw", "3.0", "--hw", "2.1", "--delay", "300", "read"});
    ASSERT_TRUE(cli.waitForStarted());
    QByteArray err;
    while (!err.contains("read all: 10%") && cli.waitForReadyRead(10000)) err += cli.readAllStandardError();
    ASSERT_TRUE(err.contains("read all: 10%")) << err.constData();
    SendSignal(cli, SIGTERM);
    ASSERT_TRUE(cli.waitForFinished(20000));
    err += cli.readAllStandardError();
    EXPECT_EQ(cli.exitCode(), 130) << err.constData();
    EXPECT_TRUE(err.contains("Stopped by the user during the read: ")) << err.constData();
    EXPECT_FALSE(err.contains("read all: 100%")) << err.constData();
}

// Saving from a unit of firmware 4 and later reads the settings as one stream of blocks: it
// shows progress as blocks come, and Ctrl+C in it stops the save with nothing written.
TEST(CliProgress, SettingsStreamShowsProgressAndStopsOnInterrupt) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unit.txt"));
    QProcess cli;
    cli.setReadChannel(QProcess::StandardError);
    cli.start(QStringLiteral(CORVEX_CLI_PATH),
              {"--port", "demo", "--fw", "4.21", "--hw", "4.3", "--dump-block", "20", "--delay", "100", "save-config", file});
    ASSERT_TRUE(cli.waitForStarted());
    QByteArray err;
    while (!err.contains("settings read: 10 so far") && cli.waitForReadyRead(10000)) err += cli.readAllStandardError();
    ASSERT_TRUE(err.contains("settings read: 10 so far")) << err.constData();
    SendSignal(cli, SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    err += cli.readAllStandardError();
    EXPECT_EQ(cli.exitCode(), 130) << err.constData();
    EXPECT_TRUE(err.contains("stopping settings read")) << err.constData();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A script piped in: sent line by line; the result says what was sent and acknowledged.
TEST(CliScript, ReadsStandardInputAndSaysWhatWasAcknowledged) {
    QProcess cli;
    cli.start(QStringLiteral(CORVEX_CLI_PATH), {"--port", "demo", "script", "-"});
    ASSERT_TRUE(cli.waitForStarted());
    cli.write("// the call duration\n$$381,1,25\n\n$$375,7,4\n");
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QByteArray out = cli.readAllStandardOutput(), err = cli.readAllStandardError();
    EXPECT_EQ(cli.exitCode(), 0) << err.constData();
    EXPECT_TRUE(out.contains("> $$381,1,25")) << out.constData();
    EXPECT_TRUE(err.contains("2 of 2 line(s) sent, each acknowledged by the unit")) << err.constData();
    EXPECT_FALSE(err.contains("Upload complete")) << err.constData();

    const CliResult bad = RunCli({"--port", "demo", "script", "/no/such/script.txt"});
    EXPECT_EQ(bad.exitCode, 2);
}

// --config names the settings file the firmware keys come from, and the message names it too.
TEST(CliConfig, FirmwareKeysFromTheNamedSettingsFile) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("keys.ini"));
    const QString image = dir.filePath(QStringLiteral("unit.dat"));
    for (const QString& path : {ini, image}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const CliResult r = RunCli({"--port", "demo", "--config", ini, "firmware", image});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(ini).toUtf8())) << r.err.constData();
    const CliResult missing = RunCli({"--port", "demo", "--config", dir.filePath("none.ini"), "identify"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("none.ini: no such file")) << missing.err.constData();
}
