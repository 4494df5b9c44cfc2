// corvex-cli: the tool's operations from a terminal, for scripts and bulk provisioning.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

#include "cli/CliPrompts.h"
#include "session/Session.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimOptionsCli.h"

using namespace corvex;

namespace {

void Out(const QString& text) {
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
}

QJsonObject DeviceJson(DeviceIdentity& id) {
    return QJsonObject{{QStringLiteral("identity"), id.IdentityText()},
                       {QStringLiteral("firmware"), id.FirmwareVersion()},
                       {QStringLiteral("hardware"), id.HardwareVersion()},
                       {QStringLiteral("bootloader"), id.BootloaderMode()},
                       {QStringLiteral("serial"), id.SerialNumber()},
                       {QStringLiteral("sim"), id.SimId()},
                       {QStringLiteral("operator"), id.OperatorId()}};
}

int Identify(Session& session, bool json) {
    DeviceIdentity& id = session.Identity();
    if (json) {
        Out(QString::fromUtf8(QJsonDocument(DeviceJson(id)).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        Out(QStringLiteral("Identity:    %1").arg(id.IdentityText()));
        Out(QStringLiteral("Firmware:    %1").arg(id.FirmwareVersion(), 0, 'f', 2));
        Out(QStringLiteral("Hardware:    %1").arg(id.HardwareVersion(), 0, 'f', 2));
        Out(QStringLiteral("Boot loader: %1").arg(id.BootloaderMode() ? QStringLiteral("yes") : QStringLiteral("no")));
        Out(QStringLiteral("Serial:      %1").arg(id.SerialNumber()));
        Out(QStringLiteral("SIM:         %1").arg(id.SimId()));
        Out(QStringLiteral("Operator:    %1").arg(id.OperatorId()));
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVEX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Corvex Service Tool from the command line.\n\n"
                       "Commands:\n"
                       "  identify   print the unit's identity, versions and identifiers"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Serial port path, or 'demo' for a simulated unit on a pseudo-terminal."),
                      QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print JSON.")});
    parser.addOption({QStringLiteral("monitor"), QStringLiteral("Echo the communication monitor to stderr.")});
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Answer every question with yes.")});
    parser.addOption({QStringLiteral("no"), QStringLiteral("Answer every question with no.")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("identify"));
    sim::AddSimOptions(parser);  // for --port demo
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 1 || args[0] != QLatin1String("identify")) {
        std::fprintf(stderr, "corvex-cli: give one command: identify (see --help)\n");
        return 2;
    }
    if (!parser.isSet(QStringLiteral("port"))) {
        std::fprintf(stderr, "corvex-cli: --port PORT is required (a serial port path or 'demo')\n");
        return 2;
    }

    CliPrompts prompts(parser.isSet(QStringLiteral("yes"))  ? CliPrompts::Answer::Yes
                       : parser.isSet(QStringLiteral("no")) ? CliPrompts::Answer::No
                                                            : CliPrompts::Answer::Ask);
    Session session(prompts);
    if (parser.isSet(QStringLiteral("monitor")))
        QObject::connect(&session.Monitor(), &MonitorLog::lineAdded,
                         [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });

    QString port = parser.value(QStringLiteral("port"));
    std::unique_ptr<sim::SimDevice> demoDevice;
    std::unique_ptr<sim::PtySimHost> demoHost;
    if (port == QLatin1String("demo")) {
        sim::SimOptions options;
        QString error;
        if (!sim::ReadSimOptions(parser, options, &error)) {
            std::fprintf(stderr, "corvex-cli: %s\n", qPrintable(error));
            return 2;
        }
        demoDevice = std::make_unique<sim::SimDevice>(options);
        demoHost = std::make_unique<sim::PtySimHost>(*demoDevice);
        if (!demoHost->Start(&error)) {
            std::fprintf(stderr, "corvex-cli: cannot start the simulated unit: %s\n", qPrintable(error));
            return 1;
        }
        port = demoHost->SlavePath();
    }

    if (!session.OpenComLink(port)) {
        std::fprintf(stderr, "corvex-cli: no answer from a unit on %s\n", qPrintable(port));
        return 1;
    }
    const int rc = Identify(session, parser.isSet(QStringLiteral("json")));
    session.CloseLink();
    return rc;
}
