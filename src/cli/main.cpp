// corvex-cli: the tool's operations from a terminal, for scripts and bulk provisioning.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

#include "cli/CliPrompts.h"
#include "settings/DeviceSettings.h"
#include "tool/SettingsJson.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"
#include "sim/DemoUnit.h"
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

int Identify(ServiceTool& tool, bool json) {
    DeviceIdentity& id = tool.GetSession().Identity();
    if (json) {
        Out(QString::fromUtf8(QJsonDocument(DeviceJson(id)).toJson(QJsonDocument::Indented)).trimmed());
    } else {
        Out(QStringLiteral("Identity:    %1").arg(id.IdentityText()));
        Out(QStringLiteral("Firmware:    %1").arg(id.FirmwareVersion(), 0, 'f', 2));
        Out(QStringLiteral("Hardware:    %1").arg(id.HardwareVersion(), 0, 'f', 2));
        Out(QStringLiteral("Boot loader: %1")
                .arg(id.BootloaderMode() ? QStringLiteral("yes") : QStringLiteral("no")));
        Out(QStringLiteral("Serial:      %1").arg(id.SerialNumber()));
        Out(QStringLiteral("SIM:         %1").arg(id.SimId()));
        Out(QStringLiteral("Operator:    %1").arg(id.OperatorId()));
    }
    return 0;
}

// "setup.network.apn: value" lines for people; the password is not shown on a terminal.
void PrintFlat(const QJsonValue& v, const QString& path) {
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            PrintFlat(it.value(), path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key());
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) PrintFlat(a[i], path + QStringLiteral("[%1]").arg(i));
    } else if (path.endsWith(QLatin1String(".password"))) {
        Out(path + QStringLiteral(": ***"));
    } else if (v.isString()) {
        Out(path + QStringLiteral(": \"") + v.toString() + QLatin1Char('"'));
    } else {
        Out(path + QStringLiteral(": ") +
            QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    }
}

// The large "Read from device" sequence, plus the voice-file attachment, which that sequence
// leaves to its own button but an upload of everything writes.
bool ReadEverything(ServiceTool& tool) {
    DeviceSettings& s = tool.Settings();
    if (!s.ReadSetupBtnClick()) return false;
    return !s.Available(GroupId::VoiceFileAttachment) ||
           s.ReadBtnsClick(QStringLiteral("ReadSndFileSettingsBtn"));
}

int Read(ServiceTool& tool, bool json) {
    if (!ReadEverything(tool)) {
        std::fprintf(stderr, "corvex-cli: reading the settings failed\n");
        return 1;
    }
    const QJsonObject doc = SettingsJson::ToJson(tool);
    if (json)
        Out(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)).trimmed());
    else
        PrintFlat(doc, {});
    return 0;
}

// The unit is read first, so that what the file leaves out is uploaded as the unit has it.
int Upload(ServiceTool& tool, const QJsonObject& doc, const QString& file) {
    if (!ReadEverything(tool)) {
        std::fprintf(stderr, "corvex-cli: reading the unit before the upload failed; nothing was uploaded\n");
        return 1;
    }
    QString error;
    QStringList ignored;
    if (!SettingsJson::FromJson(tool, doc, &error, &ignored)) {
        std::fprintf(stderr, "corvex-cli: %s: %s; nothing was uploaded\n", qPrintable(file),
                     qPrintable(error));
        return 2;
    }
    for (const QString& note : ignored) std::fprintf(stderr, "corvex-cli: ignored %s\n", qPrintable(note));
    if (!tool.Settings().UploadSetupBtnClick()) {
        std::fprintf(stderr, "corvex-cli: the upload did not complete\n");
        return 1;
    }
    return 0;
}

// The whole file is checked as JSON before anything is sent.
bool LoadJson(const QString& path, QJsonObject* doc) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "corvex-cli: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(f.errorString()));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "corvex-cli: %s is not valid JSON (at offset %d: %s); nothing was sent\n",
                     qPrintable(path), int(error.offset), qPrintable(error.errorString()));
        return false;
    }
    if (!d.isObject()) {
        std::fprintf(stderr, "corvex-cli: %s must hold one JSON object; nothing was sent\n",
                     qPrintable(path));
        return false;
    }
    *doc = d.object();
    return true;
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
                       "  identify   print the unit's identity, versions and identifiers\n"
                       "  read       read every setting and phone number of the unit and print them\n"
                       "  upload     set the unit from a JSON file (--from) shaped as 'read --json' prints"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("port"),
         QStringLiteral("Serial port path, or 'demo' for a simulated unit on a pseudo-terminal."),
         QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print JSON.")});
    parser.addOption(
        {QStringLiteral("monitor"), QStringLiteral("Echo the communication monitor to stderr.")});
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Answer every question with yes.")});
    parser.addOption({QStringLiteral("no"), QStringLiteral("Answer every question with no.")});
    parser.addOption(
        {QStringLiteral("from"), QStringLiteral("The JSON file to upload."), QStringLiteral("FILE")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("identify, read or upload"));
    sim::AddSimOptions(parser);  // for --port demo
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (args.size() != 1 || !QStringList{"identify", "read", "upload"}.contains(command)) {
        std::fprintf(stderr, "corvex-cli: give one command: identify, read or upload (see --help)\n");
        return 2;
    }
    QJsonObject uploadDoc;
    if (command == QLatin1String("upload")) {
        if (!parser.isSet(QStringLiteral("from"))) {
            std::fprintf(stderr, "corvex-cli: upload needs --from FILE.json\n");
            return 2;
        }
        if (!LoadJson(parser.value(QStringLiteral("from")), &uploadDoc)) return 2;
    }
    if (!parser.isSet(QStringLiteral("port"))) {
        std::fprintf(stderr, "corvex-cli: --port PORT is required (a serial port path or 'demo')\n");
        return 2;
    }

    CliPrompts prompts(parser.isSet(QStringLiteral("yes"))  ? CliPrompts::Answer::Yes
                       : parser.isSet(QStringLiteral("no")) ? CliPrompts::Answer::No
                                                            : CliPrompts::Answer::Ask);
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    // Each command reads what it needs; nothing more after connecting.
    session.SetConfigurationLoader({});
    if (parser.isSet(QStringLiteral("monitor")))
        QObject::connect(&session.Monitor(), &MonitorLog::lineAdded,
                         [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });

    QString port = parser.value(QStringLiteral("port"));
    sim::DemoUnit demo;
    if (port == QLatin1String("demo")) {
        QString error;
        int exitCode = 0;
        if (!demo.Start(parser, &error, &exitCode)) {
            std::fprintf(stderr, "corvex-cli: %s\n", qPrintable(error));
            return exitCode;
        }
        port = demo.PortPath();
    }

    if (!session.OpenComLink(port)) {
        std::fprintf(stderr, "corvex-cli: no answer from a unit on %s\n", qPrintable(port));
        return 1;
    }
    int rc = 0;
    if (command == QLatin1String("identify")) {
        rc = Identify(tool, parser.isSet(QStringLiteral("json")));
    } else if (session.Identity().BootloaderMode()) {
        std::fprintf(stderr, "corvex-cli: the unit runs its boot loader and has no settings to %s\n",
                     command == QLatin1String("read") ? "read" : "upload");
        rc = 1;
    } else if (command == QLatin1String("read")) {
        rc = Read(tool, parser.isSet(QStringLiteral("json")));
    } else {
        rc = Upload(tool, uploadDoc, parser.value(QStringLiteral("from")));
    }
    session.CloseLink();
    return rc;
}
