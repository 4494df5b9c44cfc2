// corvex-cli: the tool's operations from a terminal, for scripts and bulk provisioning. Each
// command lives in a file of its own (see CliCommand.h); this file parses, connects and runs.
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

#include "cli/CliCommand.h"
#include "cli/CliInterrupt.h"
#include "cli/CliPrompts.h"
#include "cli/Fleet.h"
#include "link/TransportFactory.h"
#include "monitor/MonitorLog.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "sim/DemoUnit.h"
#include "sim/SimOptionsCli.h"
#include "sim/SimUsbLink.h"
#include "tool/ServiceTool.h"

using namespace corvex;

namespace {

QString CommandList() {
    QString text = QStringLiteral("Corvex Service Tool from the command line.\n\nCommands:\n");
    for (const CliCommand& c : CliCommands::All())
        text += QStringLiteral("  %1 %2\n").arg(c.name, -10).arg(c.summary);
    return text.trimmed();
}

// "corvex-cli read --help": the command's own summary and options.
QString CommandHelp(const CliCommand& c) {
    QString text = QStringLiteral("Usage: corvex-cli %1%2 [options]\n\n%3.\n")
                       .arg(c.needsUnit ? QStringLiteral("--port PORT ") : QString(), c.name, c.summary);
    if (!c.options.isEmpty()) text += QStringLiteral("\nOptions of %1:\n").arg(c.name);
    for (const QCommandLineOption& o : c.options)
        text += QStringLiteral("  --%1%2\n      %3\n")
                    .arg(o.names().first(), o.valueName().isEmpty() ? QString() : QLatin1Char(' ') + o.valueName(),
                         o.description());
    text += QStringLiteral("\nEvery command also takes --port, --json, --monitor, --yes or --no (see corvex-cli --help).\n"
                           "Exit codes: 0 done, 1 unit or link failure, 2 usage or bad input, 3 declined.");
    return text;
}

QStringList CommandNames() {
    QStringList names;
    for (const CliCommand& c : CliCommands::All()) names.append(c.name);
    return names;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVEX_VERSION));

    const QStringList raw = app.arguments().mid(1);
    if (raw.contains(QStringLiteral("--help")) || raw.contains(QStringLiteral("-h")))
        for (const QString& a : raw)
            if (const CliCommand* c = CliCommands::Find(a)) {
                CliOut(CommandHelp(*c));
                return kExitDone;
            }

    // Several ports (a list, a glob, usb:all, --ports-from): every unit in a process of its own.
    if (Fleet::Handles(raw)) return Fleet::Run(app.arguments());

    QCommandLineParser parser;
    parser.setApplicationDescription(CommandList());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("port"),
         QStringLiteral("Serial port path, 'usb' for the first unit on USB, 'demo' for a simulated unit on a "
                        "pseudo-terminal, 'demo-usb' for one on an in-memory USB link."),
         QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print JSON.")});
    parser.addOption(
        {QStringLiteral("monitor"), QStringLiteral("Echo the communication monitor to stderr.")});
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Answer every question with yes.")});
    parser.addOption({QStringLiteral("no"), QStringLiteral("Answer every question with no.")});
    QStringList seen;
    for (const CliCommand& c : CliCommands::All())
        for (const QCommandLineOption& o : c.options)
            if (!seen.contains(o.names().first())) {
                seen.append(o.names().first());
                parser.addOption(o);
            }
    parser.addPositionalArgument(QStringLiteral("command"), CommandNames().join(QStringLiteral(", ")));
    sim::AddSimOptions(parser);  // for --port demo
    Fleet::AddOptions(parser);   // for --help
    parser.process(app);

    if (parser.isSet(QStringLiteral("yes")) && parser.isSet(QStringLiteral("no"))) {
        CliErr(QStringLiteral("--yes and --no exclude each other"));
        return kExitUsage;
    }
    const QStringList args = parser.positionalArguments();
    const CliCommand* command = CliCommands::Find(args.value(0));
    if (!command) {
        if (args.isEmpty())
            CliErr(QStringLiteral("give a command: %1 (see --help)").arg(CommandNames().join(QStringLiteral(", "))));
        else
            CliErr(QStringLiteral("unknown command '%1': the commands are %2 (see --help)")
                       .arg(args.value(0), CommandNames().join(QStringLiteral(", "))));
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
                         [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    // Progress of the long operations, on a terminal only (scripts read stderr as messages).
    if (::isatty(STDERR_FILENO) && !parser.isSet(QStringLiteral("monitor"))) {
        QObject::connect(&tool.Settings(), &DeviceSettings::groupProgress, [](int done, int total) {
            std::fprintf(stderr, "\rgroup %d/%d      %s", done, total, done >= total ? "\n" : "");
        });
        QObject::connect(&tool.Numbers(), &PhoneNumbers::progress, [](int done, int total) {
            std::fprintf(stderr, "\rslot %d/%d      %s", done, total, done >= total ? "\n" : "");
        });
    }
    CliContext context{parser, tool, prompts, commandArgs};
    if (!command->needsUnit || (command->withoutUnit && command->withoutUnit(parser))) return command->run(context);

    if (!parser.isSet(QStringLiteral("port"))) {
        CliErr(QStringLiteral("--port PORT is required (a serial port path, 'usb' or 'demo')"));
        return kExitUsage;
    }
    QString port = parser.value(QStringLiteral("port"));
    const QStringList simOnly = sim::SimOptionsGiven(parser);
    if (port != QLatin1String("demo") && port != QLatin1String("demo-usb") && !simOnly.isEmpty()) {
        CliErr(QStringLiteral("%1: only for the simulated unit (--port demo or demo-usb), not for a real port")
                   .arg(simOnly.join(QStringLiteral(", "))));
        return kExitUsage;
    }
    sim::DemoUnit demo;
    std::unique_ptr<sim::SimUsbLink> demoUsb;
    if (port == QLatin1String("demo") || port == QLatin1String("demo-usb")) {
        QString error;
        int exitCode = 0;
        if (!demo.Start(parser, &error, &exitCode)) {
            CliErr(error);
            return exitCode;
        }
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
        rc = command->run(context);
    }
    session.CloseLink();
    return rc;
}
