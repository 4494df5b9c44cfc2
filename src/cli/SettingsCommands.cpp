// read and upload: every setting and phone slot of the unit as JSON, and back.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "cli/CliCommand.h"
#include "files/SafeFile.h"
#include "settings/DeviceSettings.h"
#include "tool/ConfigDiff.h"
#include "tool/ServiceTool.h"
#include "tool/SettingsJson.h"

namespace corvex {
namespace {

// "setup.network.apn: value" lines for people; the password is not shown on a terminal.
void PrintFlat(const QJsonValue& tree) {
    for (const auto& [path, shown] : ConfigDiff::Flatten(tree))
        CliOut(path + QStringLiteral(": ") + (path.endsWith(QLatin1String(".password")) ? QStringLiteral("***") : shown));
}

// The large "Read from device" sequence; it says itself how far it got when it fails.
bool ReadEverything(ServiceTool& tool) { return tool.Settings().ReadSetupBtnClick(); }

int Read(ServiceTool& tool, bool json, const QString& out) {
    if (!ReadEverything(tool)) {
        CliErr(out.isEmpty() ? QStringLiteral("reading the settings failed; nothing was printed")
                             : QStringLiteral("reading the settings failed; %1 was left as it was").arg(out));
        return kExitUnit;
    }
    const QJsonObject doc = SettingsJson::ToJson(tool);
    if (!out.isEmpty()) {
        // Whole or not at all: a failed write never empties a backup.
        QString error;
        if (!SafeFile::WriteAll(out, QJsonDocument(doc).toJson(QJsonDocument::Indented), &error)) {
            CliErr(error);
            return kExitUsage;
        }
        return kExitDone;
    }
    if (json)
        CliOut(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)).trimmed());
    else
        PrintFlat(doc);
    return 0;
}

// The unit is read first, so that what the file leaves out is uploaded as the unit has it.
int Upload(ServiceTool& tool, const QJsonObject& doc, const QString& file) {
    if (!ReadEverything(tool)) {
        CliErr(QStringLiteral("reading the unit before the upload failed; nothing was uploaded"));
        return kExitUnit;
    }
    QString error;
    QStringList ignored;
    if (!SettingsJson::FromJson(tool, doc, &error, &ignored)) {
        CliErr(QStringLiteral("%1: %2; nothing was uploaded").arg(file, error));
        return kExitUsage;
    }
    for (const QString& note : ignored) CliErr(QStringLiteral("ignored ") + note);
    DeviceSettings& settings = tool.Settings();
    if (!settings.UploadSetupBtnClick()) {
        // A failure at the unit was reported with how far it got; a question answered No or
        // a refused number was reported by its own message.
        if (tool.Numbers().LastRefusedByCheck()) return kExitUsage;
        if (settings.LastDeclined()) {
            if (!settings.LastOutcome().isEmpty()) CliErr(settings.LastOutcome());
            return kExitDeclined;
        }
        return kExitUnit;
    }
    return kExitDone;
}

// Without a unit: the file's shape, types and the ranges that do not depend on the unit.
int Check(ServiceTool& tool, const QJsonObject& doc, const QString& file) {
    QString error;
    QStringList ignored;
    if (!SettingsJson::FromJson(tool, doc, &error, &ignored)) {
        CliErr(QStringLiteral("%1: %2").arg(file, error));
        return kExitUsage;
    }
    // A name goes to the unit in Latin letters: what is sent is shown.
    for (const auto& [key, shown] : ConfigDiff::Take(tool))
        if (shown.contains(QLatin1String(" (sent as "))) CliOut(QStringLiteral("%1: %2: %3").arg(file, key, shown));
    CliOut(QStringLiteral("%1: valid; %2 value(s) depend on the unit and are checked at the upload")
               .arg(file)
               .arg(ignored.size()));
    return kExitDone;
}

// The whole file is checked as JSON before anything is sent.
bool LoadJson(const QString& path, QJsonObject* doc) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(CliStderr(), "corvex-cli: cannot read %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(f.errorString()));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(CliStderr(), "corvex-cli: %s is not valid JSON (at offset %d: %s); nothing was sent\n",
                     qUtf8Printable(path), int(error.offset), qUtf8Printable(error.errorString()));
        return false;
    }
    if (!d.isObject()) {
        std::fprintf(CliStderr(), "corvex-cli: %s must hold one JSON object; nothing was sent\n",
                     qUtf8Printable(path));
        return false;
    }
    *doc = d.object();
    return true;
}

const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("The JSON file to upload."), QStringLiteral("FILE"));
const QCommandLineOption kOut(QStringLiteral("out"),
                              QStringLiteral("read: write the JSON to FILE, replacing it only when the read succeeded."),
                              QStringLiteral("FILE"));
const QCommandLineOption kCheck(QStringLiteral("check"),
                                QStringLiteral("upload: only check that the file is valid JSON of the right shape; no unit needed."));

}  // namespace

CORVEX_CLI_COMMAND({.name = QStringLiteral("read"),
                    .summary = QStringLiteral("read every setting and phone number of the unit and print them"),
                    .options = {kOut},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = {},
                    .run = [](CliContext& c) {
                        return Read(c.tool, c.parser.isSet(QStringLiteral("json")), c.parser.value(QStringLiteral("out")));
                    },
                    .withoutUnit = {}});

CORVEX_CLI_COMMAND({.name = QStringLiteral("upload"),
                    .summary = QStringLiteral("set the unit from a JSON file (--from) shaped as 'read --json' prints"),
                    .options = {kFrom, kCheck},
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
                            if (c.parser.isSet(QStringLiteral("check"))) return Check(c.tool, doc, file);
                            return Upload(c.tool, doc, file);
                        },
                    .withoutUnit = [](const QCommandLineParser& p) { return p.isSet(QStringLiteral("check")); }});

}  // namespace corvex
