// read and upload: every setting and phone slot of the unit as JSON, and back.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "cli/CliCommand.h"
#include "settings/DeviceSettings.h"
#include "tool/ServiceTool.h"
#include "tool/SettingsJson.h"

namespace corvex {
namespace {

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
        CliOut(path + QStringLiteral(": ***"));
    } else if (v.isString()) {
        CliOut(path + QStringLiteral(": \"") + v.toString() + QLatin1Char('"'));
    } else {
        CliOut(path + QStringLiteral(": ") +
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
        CliErr(QStringLiteral("reading the settings failed"));
        return 1;
    }
    const QJsonObject doc = SettingsJson::ToJson(tool);
    if (json)
        CliOut(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)).trimmed());
    else
        PrintFlat(doc, {});
    return 0;
}

// The unit is read first, so that what the file leaves out is uploaded as the unit has it.
int Upload(ServiceTool& tool, const QJsonObject& doc, const QString& file) {
    if (!ReadEverything(tool)) {
        CliErr(QStringLiteral("reading the unit before the upload failed; nothing was uploaded"));
        return 1;
    }
    QString error;
    QStringList ignored;
    if (!SettingsJson::FromJson(tool, doc, &error, &ignored)) {
        CliErr(QStringLiteral("%1: %2; nothing was uploaded").arg(file, error));
        return 2;
    }
    for (const QString& note : ignored) CliErr(QStringLiteral("ignored ") + note);
    if (!tool.Settings().UploadSetupBtnClick()) {
        CliErr(QStringLiteral("the upload did not complete"));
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

const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("The JSON file to upload."), QStringLiteral("FILE"));

}  // namespace

CORVEX_CLI_COMMAND({.name = QStringLiteral("read"),
                    .summary = QStringLiteral("read every setting and phone number of the unit and print them"),
                    .options = {},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = {},
                    .run = [](CliContext& c) { return Read(c.tool, c.parser.isSet(QStringLiteral("json"))); }});

CORVEX_CLI_COMMAND({.name = QStringLiteral("upload"),
                    .summary = QStringLiteral("set the unit from a JSON file (--from) shaped as 'read --json' prints"),
                    .options = {kFrom},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check =
                        [](const QCommandLineParser& p, const QStringList&) {
                            if (!p.isSet(QStringLiteral("from"))) {
                                CliErr(QStringLiteral("upload needs --from FILE.json"));
                                return int(kExitUsage);
                            }
                            QJsonObject doc;
                            return LoadJson(p.value(QStringLiteral("from")), &doc) ? int(kExitDone) : int(kExitUsage);
                        },
                    .run =
                        [](CliContext& c) {
                            QJsonObject doc;
                            const QString file = c.parser.value(QStringLiteral("from"));
                            if (!LoadJson(file, &doc)) return int(kExitUsage);
                            return Upload(c.tool, doc, file);
                        }});

}  // namespace corvex
