// corvex-cli: the tool's operations from a terminal, for scripts and bulk provisioning. Each
// command lives in a file of its own (see CliCommand.h); this file parses, connects and runs.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/CliCommand.h"
#include "cli/CliConsole.h"
#include "cli/CliHelp.h"
#include "cli/CliInterrupt.h"
#include "cli/CliPrompts.h"
#include "cli/CliSystemNames.h"
#include "cli/FilePatterns.h"
#include "cli/Fleet.h"
#include "cli/CliProgress.h"
#include "link/TransportFactory.h"
#include "monitor/MonitorLog.h"
#include "session/Session.h"
#include "sim/DemoUnit.h"
#include "sim/SimOptionsCli.h"
#include "sim/SimUsbLink.h"
#include "tool/ServiceTool.h"

using namespace corvex;

namespace {

QStringList CommandNames() {
    QStringList names;
    for (const CliCommand& c : CliCommands::All()) names.append(c.name);
    return names;
}

bool IsDemoPort(const QString& port) { return port == QLatin1String("demo") || port == QLatin1String("demo-usb"); }

// --help, -h, --help-all and "help [CMD]" are answered before anything else is looked at; a
// command named with them gets its own help. Returns -1 when the arguments ask for no help.
int AnswerHelp(const QStringList& raw) {
    const bool help = raw.contains(QStringLiteral("--help")) || raw.contains(QStringLiteral("-h"));
    const bool helpAll = raw.contains(QStringLiteral("--help-all"));
    const bool helpWord = !raw.isEmpty() && raw.first() == QLatin1String("help");
    if (!help && !helpAll && !helpWord) return -1;
    if (helpWord && raw.size() > 1 && !raw[1].startsWith(QLatin1Char('-'))) {
        if (const CliCommand* c = CliCommands::Find(raw[1])) {
            CliOut(CliHelp::Command(*c));
            return kExitDone;
        }
        const QString near = CliHelp::Nearest(raw[1], CommandNames());
        CliErr(QStringLiteral("unknown command '%1'%2 (see corvex-cli --help)")
                   .arg(raw[1], near.isEmpty() ? QString() : QStringLiteral(": did you mean '%1'?").arg(near)));
        return kExitUsage;
    }
    if (!helpAll)
        for (const QString& a : raw)
            if (const CliCommand* c = CliCommands::Find(a)) {
                CliOut(CliHelp::Command(*c));
                return kExitDone;
            }
    const qsizetype port = raw.indexOf(QStringLiteral("--port"));
    const bool demo = (port >= 0 && IsDemoPort(raw.value(port + 1))) || raw.contains(QStringLiteral("--port=demo")) ||
                      raw.contains(QStringLiteral("--port=demo-usb"));
    CliOut(CliHelp::Main(helpAll || demo));
    return kExitDone;
}

// One unit, or a command that needs none.
int RunOne(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    CliHelp::AddAllOptions(parser);
    if (!parser.parse(app.arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) {
            CliErr(parser.errorText() + QStringLiteral(" (see corvex-cli --help)"));
        } else {
            const QString near = CliHelp::Nearest(unknown.first(), CliHelp::OptionNames());
            const QString dashes = unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            CliErr(QStringLiteral("unknown option '%1%2'%3 (see corvex-cli --help)")
                       .arg(dashes, unknown.first(),
                            near.isEmpty() ? QString() : QStringLiteral(": did you mean '--%1'?").arg(near)));
        }
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        CliOut(QStringLiteral("corvex-cli %1").arg(QCoreApplication::applicationVersion()));
        return kExitDone;
    }
    // The developer diagnostics of the core stay out of a technician's terminal.
    if (!parser.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("corvex.*.debug=false\ncorvex.*.info=false"));

    if (parser.isSet(QStringLiteral("yes")) && parser.isSet(QStringLiteral("no"))) {
        CliErr(QStringLiteral("--yes and --no exclude each other"));
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("config")) && !QFileInfo(parser.value(QStringLiteral("config"))).isFile()) {
        CliErr(QStringLiteral("--config %1: no such file").arg(parser.value(QStringLiteral("config"))));
        return kExitUsage;
    }
    const QStringList args = parser.positionalArguments();
    const CliCommand* command = CliCommands::Find(args.value(0));
    if (!command) {
        if (args.isEmpty()) {
            CliErr(QStringLiteral("give a command: %1 (see corvex-cli --help)").arg(CommandNames().join(QStringLiteral(", "))));
        } else {
            const QString near = CliHelp::Nearest(args.value(0), CommandNames());
            CliErr(QStringLiteral("unknown command '%1'%2 (see corvex-cli --help)")
                       .arg(args.value(0), near.isEmpty() ? QString() : QStringLiteral(": did you mean '%1'?").arg(near)));
        }
        return kExitUsage;
    }
    const QStringList commandArgs = args.mid(1);
    if (command->check) {
        const int rc = command->check(parser, commandArgs);
        if (rc != kExitDone) return rc;
    }

    CliPrompts prompts(parser.isSet(QStringLiteral("yes"))  ? CliPrompts::Answer::Yes
                       : parser.isSet(QStringLiteral("no")) ? CliPrompts::Answer::No
                                                            : CliPrompts::Answer::Ask);
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    // Each command reads what it needs; nothing more after connecting.
    session.SetConfigurationLoader({});
    CliInterrupt::Install(session);
    if (parser.isSet(QStringLiteral("monitor")))
        QObject::connect(&session.Monitor(), &MonitorLog::lineAdded,
                         [](const QString& line) { std::fprintf(stderr, "%s\n", qUtf8Printable(line)); });
    // Progress and signs of life on stderr; the firmware update draws its own bar.
    std::unique_ptr<CliProgress> progress;
    if (command->name != QLatin1String("firmware"))
        progress = std::make_unique<CliProgress>(session, CliConsole::IsTerminal(stderr) && !parser.isSet(QStringLiteral("monitor")));
    CliContext context{parser, tool, prompts, commandArgs};
    if (!command->needsUnit || (command->withoutUnit && command->withoutUnit(parser))) return command->run(context);

    if (!parser.isSet(QStringLiteral("port"))) {
        CliErr(QStringLiteral("--port PORT is required (%1, 'usb' or 'demo')").arg(CliSystemNames::PortKind()));
        return kExitUsage;
    }
    QString port = parser.value(QStringLiteral("port"));
    const QStringList simOnly = sim::SimOptionsGiven(parser);
    if (!IsDemoPort(port) && !simOnly.isEmpty()) {
        CliErr(QStringLiteral("%1: only for the simulated unit (--port demo or demo-usb), not for a real port")
                   .arg(simOnly.join(QStringLiteral(", "))));
        return kExitUsage;
    }
    sim::DemoUnit demo;
    std::unique_ptr<sim::SimUsbLink> demoUsb;
    if (IsDemoPort(port)) {
        QString error;
        int exitCode = 0;
        if (!demo.Start(parser, &error, &exitCode)) {
            CliErr(error);
            return exitCode;
        }
        demo.Attach(session);
        if (port == QLatin1String("demo-usb")) {
            // The same unit on the in-memory USB bus of this process.
            demoUsb = std::make_unique<sim::SimUsbLink>(demo.Device());
            session.SetTransportFactory([&demoUsb](const QString& name) {
                return IsUsbPortName(name) ? demoUsb->CreateTransport() : CreateTransport(name);
            });
            port = kUsbPortName;
        } else {
            port = demo.PortPath();
        }
    }

    // The session has said why (the port's cause, or that no unit answered); over USB an absent
    // unit is only written to the monitor, so it is said here.
    if (!session.OpenComLink(port)) {
        const QString why = session.LastOpenError();
        if (IsUsbPortName(port) && !why.isEmpty() && why != UsbPermissionHint()) CliErr(why);
        return kExitUnit;
    }
    int rc = kExitDone;
    if (session.Identity().BootloaderMode() && !command->inBootloader) {
        CliErr(QStringLiteral("the unit runs its boot loader; '%1' needs the unit's own firmware").arg(command->name));
        rc = kExitUnit;
    } else {
        // {serial}, {port} and {n} in a file name mean what they mean for a list of ports: the
        // unit's serial number, the port as given, 1.
        const QStringList patterns = FilePatterns::Of(command->name, parser, args);
        QStringList filledArguments;
        QString patternError;
        const DeviceIdentity& id = session.Identity();
        QCommandLineParser filled;
        filled.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        CliHelp::AddAllOptions(filled);
        if (!FilePatterns::Fill(patterns, app.arguments(), id.SerialNumberKnown() ? id.SerialNumber() : QString(),
                                parser.value(QStringLiteral("port")), 1, &filledArguments, &patternError)) {
            CliErr(patternError);
            rc = kExitUnit;
        } else if (filledArguments != app.arguments() && !filled.parse(filledArguments)) {
            CliErr(filled.errorText());
            rc = kExitUsage;
        } else if (filledArguments != app.arguments()) {
            CliContext withFiles{filled, tool, prompts, filled.positionalArguments().mid(1)};
            rc = command->run(withFiles);
        } else {
            rc = command->run(context);
        }
    }
    session.CloseLink();
    // Stopped with Ctrl+C: the operation said how far it got; the exit code says it was stopped.
    // A stopped firmware update leaves the unit in its loader, a unit failure (1) like STOP UPDATE.
    if (rc != kExitDone && CliInterrupt::Interrupted() && command->name != QLatin1String("firmware")) return 130;
    return rc;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Qt's own event loop, not GLib's: the tool has no window to share a loop with, and a save of
    // one unit takes a few milliseconds less CPU with it. Set by hand, the variable is left as it is.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    CliConsole::Prepare();
    // The service report draws its PDF with Qt's fonts, which need a GUI application; it runs
    // without a display, on a platform that finds the system's fonts unless one is chosen.
    bool drawsPdf = false;
    for (int i = 1; i < argc; ++i) drawsPdf = drawsPdf || std::strcmp(argv[i], "report") == 0;
    if (drawsPdf && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", CliSystemNames::ReportPlatform());
    std::unique_ptr<QCoreApplication> application =
        drawsPdf ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("corvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVEX_VERSION));
    const QStringList raw = app.arguments().mid(1);
    const int rc = [&] {
        if (const int help = AnswerHelp(raw); help >= 0) return help;
        if (!Fleet::Handles(raw)) return RunOne(app);
        // Several ports (a list, a glob, usb:all, --ports-from): every unit in a thread of its own.
        FleetPlan plan;
        if (const int refused = Fleet::Prepare(app.arguments(), &plan); refused >= 0) return refused;
        return Fleet::Execute(plan);
    }();
    // Every thread of the run has been joined and every file closed; what is left is the
    // libraries' own teardown.
    application.reset();
    return CliConsole::Finish(rc);
}
