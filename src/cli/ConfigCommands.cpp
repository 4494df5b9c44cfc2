// save-config, load-config, diff, script, restart, factory-reset: the configuration file, the
// script console and the device-wide actions from a terminal.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliPrompts.h"
#include "configfile/ConfigFile.h"
#include "i18n/Codec1251.h"
#include "maintenance/Maintenance.h"
#include "monitor/MonitorLog.h"
#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "script/ScriptConsole.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "tool/ConfigDiff.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// Every setting and the whole number list: the connect sequence's dump and list read from
// firmware 4 on, the large "Read from device" with all slots before.
bool ReadUnit(ServiceTool& tool) {
    // On firmware 4 and later both reads must succeed, and the number list is read only when the
    // dump succeeded; older firmware gets the single large read.
    if (tool.GetSession().Identity().FwAtLeast(4))
        return tool.Settings().ReadSettingsDump() && tool.Numbers().ReadList();
    return tool.Settings().ReadSetupBtnClick();
}

// Returns kExitDone or kExitUsage and never opens the file; mustExist is false for save-config,
// which creates it. A directory fails the isFile check and is reported as no such file.
int NeedsFile(const QStringList& args, const QString& command, bool mustExist) {
    if (args.size() != 1) {
        CliErr(QStringLiteral("%1 needs exactly one FILE").arg(command));
        return kExitUsage;
    }
    if (mustExist && !QFileInfo(args[0]).isFile()) {
        CliErr(QStringLiteral("%1: no such file").arg(args[0]));
        return kExitUsage;
    }
    return kExitDone;
}

// Shared by save-config, load-config and diff, so each lists it among its own options.
const QCommandLineOption kAllowMissing(
    QStringLiteral("allow-missing"),
    QStringLiteral("save-config: write the file even when groups of the unit could not be read, naming them in it as "
                   "not read; load-config, diff: apply such a file for what it holds."));

int SaveConfig(CliContext& c, const QString& path) {
    ServiceTool& tool = c.tool;
    if (!ReadUnit(tool)) {
        CliErr(QStringLiteral("reading the unit failed; %1 was not written").arg(path));
        return kExitUnit;
    }
    // A backup holds what the unit reported, nothing the tool made up.
    ConfigFile::SaveOptions options;
    // Values the tool would fill in itself are left out of the backup.
    options.unitValuesOnly = true;
    options.markMissing = c.parser.isSet(kAllowMissing);
    // Asked with the same options as the save, so the message names exactly the groups the file
    // marks as not read.
    const QList<GroupId> missing = tool.Config().MissingGroups(options);
    QString error;
    switch (tool.Config().SaveAllToFile(path, &error, options)) {
        case ConfigFile::SaveResult::Saved:
            if (missing.isEmpty())
                CliOut(QStringLiteral("saved %1").arg(path));
            else
                CliOut(QStringLiteral("saved %1 without %2 (not read from the unit; the file says so and is not "
                                      "loaded as complete)")
                           .arg(path, GroupNames(missing)));
            return kExitDone;
        // Returns kExitUnit without a message of its own here.
        case ConfigFile::SaveResult::Incomplete:
            return kExitUnit;
        // Leaves the switch and falls through to kExitUsage.
        case ConfigFile::SaveResult::WriteFailed:
            break;
    }
    return kExitUsage;
}

const QCommandLineOption kUpload(QStringLiteral("upload"),
                                 QStringLiteral("load-config: upload what differs from the unit."));
const QCommandLineOption kWithName(QStringLiteral("with-name"),
                                   QStringLiteral("load-config, diff: apply the device name the file holds too."));

// Reads the unit, applies the file to the models and returns what changed; the unit itself is
// not touched. The file's report goes to stderr, ending with "N lines applied, M ignored".
bool ReadAndApply(CliContext& c, const QString& path, QStringList* changes, int* rc) {
    // rc is written only on failure; callers start it at kExitDone.
    ServiceTool& tool = c.tool;
    if (!ReadUnit(tool)) {
        CliErr(QStringLiteral("reading the unit failed"));
        *rc = kExitUnit;
        return false;
    }
    // Taken after the unit is read and before the file is applied, so the comparison shows only
    // what the file changes.
    const ConfigDiff::Snapshot before = ConfigDiff::Take(tool);
    ConfigFile::LoadOptions options;
    options.withName = c.parser.isSet(kWithName);
    options.allowMissing = c.parser.isSet(kAllowMissing);
    options.fileName = path;
    const ConfigFile::LoadReport report = tool.Config().LoadFile(path, options);
    // The report goes to stderr even when the load fails, so the reason is seen before the usage
    // exit.
    for (const QString& line : report.Lines()) CliErr(line);
    if (!report.Ok()) {
        *rc = kExitUsage;
        return false;
    }
    *changes = ConfigDiff::Compare(before, ConfigDiff::Take(tool));
    // Changes go to stdout and the report to stderr, so a script can capture the changes alone.
    for (const QString& line : *changes) CliOut(line);
    return true;
}

int LoadConfig(CliContext& c, const QString& path) {
    QStringList changes;
    int rc = kExitDone;
    if (!ReadAndApply(c, path, &changes, &rc)) return rc;
    // Without --upload the models hold the file's values but nothing is sent.
    if (!c.parser.isSet(kUpload)) return kExitDone;
    ConfigFile& config = c.tool.Config();
    // Nothing is uploaded only when the comparison shows no change and the loaded file records no
    // differences either; either one alone leads on to the question.
    if (changes.isEmpty() && config.LoadedDifferences().Empty()) {
        CliOut(QStringLiteral("the unit already holds this configuration; nothing uploaded"));
        return kExitDone;
    }
    // The count is the number of printed change lines. Declining returns kExitDeclined with the
    // models already changed and nothing sent.
    if (!c.prompts.Confirm(QStringLiteral("Upload %1 changes to the unit?").arg(changes.size()))) {
        CliErr(QStringLiteral("declined; nothing uploaded"));
        return kExitDeclined;
    }
    // The same upload as the window's after a load: only the groups and slots that differ.
    QString outcome;
    if (!config.UploadLoaded(&outcome)) {
        CliErr(outcome.isEmpty() ? QStringLiteral("the upload did not complete") : outcome);
        return kExitUnit;
    }
    CliOut(outcome);
    return kExitDone;
}

int Diff(CliContext& c, const QString& path) {
    QStringList changes;
    int rc = kExitDone;
    if (!ReadAndApply(c, path, &changes, &rc)) return rc;
    // Any change gives kExitUnit; a failed read of the unit gives kExitUnit too, so the exit code
    // alone does not tell them apart.
    return changes.isEmpty() ? kExitDone : kExitUnit;
}

// A script from standard input: a UTF-8 terminal or pipe as it comes, a file's code page 1251
// otherwise (text that is not valid UTF-8); nothing when it cannot be read. Standard input is
// read once: every unit of a run over many gets the same script.
const std::optional<QString>& ScriptFromStdin() {
    // A function-local static is initialized once on first call, so the check's read is reused by
    // every later run, and standard input is never read twice.
    static const std::optional<QString> script = []() -> std::optional<QString> {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = in.readAll();
        // A byte-order mark decides the decoding outright.
        if (const auto bom = QStringConverter::encodingForData(bytes)) return QStringDecoder(*bom)(bytes);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        // Empty input is valid UTF-8 and yields an empty text, not nullopt; nullopt comes only
        // when stdin cannot be opened.
        return utf8.hasError() ? cp1251::Decode(bytes) : text;
    }();
    return script;
}

int Script(CliContext& c, const QString& path) {
    QString text, error;
    if (path == QLatin1String("-")) {
        // The check already refused an unreadable standard input, so the empty fallback is not
        // expected here.
        text = ScriptFromStdin().value_or(QString());  // read by the command's check
    } else if (!ConfigFile::ReadText(path, &text, &error)) {
        CliErr(error);
        return kExitUsage;
    }
    ScriptConsole& script = c.tool.Script();
    // Each line sent and whatever the unit says, as the monitor shows them.
    QObject::connect(&c.tool.GetSession().Monitor(), &MonitorLog::lineAdded, [](const QString& line) {
        // The text after the first tab; a line without a tab is taken as device text and its
        // prefix length is cut off.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString text = (tab >= 0 ? line.mid(tab + 1) : line.mid(MonitorLog::kDeviceText.size())).trimmed();
        if (line.startsWith(MonitorLog::kSent))
            CliOut(QStringLiteral("> ") + text);
        else if (line.startsWith(MonitorLog::kReceived) || line.startsWith(MonitorLog::kDeviceText))
            CliOut(QStringLiteral("< ") + text);
    });
    // Each piece split at a newline is passed as one line to send.
    const ScriptConsole::Result r = script.SendLines(text.split(QLatin1Char('\n')));
    // A reply comes after the acknowledgement that ended the wait; the last one too.
    QElapsedTimer quiet;
    // Events are processed for 300 ms in 20 ms slices so replies arriving after the last
    // acknowledgement still reach the printer connected above.
    quiet.start();
    while (quiet.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // What went out and what the unit confirmed; an acknowledgement says the unit took the line,
    // not that it changed anything.
    if (r.ok) {
        // Both placeholders take the total, giving for example "5 of 5 line(s) sent".
        CliErr(r.total == 0 ? QStringLiteral("the script holds no line to send; nothing was sent")
                            : QStringLiteral("%1 of %1 line(s) sent, each acknowledged by the unit").arg(r.total));
        return kExitDone;
    }
    // A refusal is treated as a usage error.
    if (!r.refusal.isEmpty()) {
        CliErr(r.refusal);
        return kExitUsage;
    }
    // Not ok, no refusal and no failed line: the console refused because another operation runs.
    if (r.failedLine < 0) {
        CliErr(QStringLiteral("another operation runs; nothing was sent"));
        return kExitUnit;
    }
    CliErr(QStringLiteral("line %1 was not acknowledged; %2 of %3 line(s) sent and acknowledged before it, "
                          "the rest not sent")
               .arg(r.failedLine + 1)
               .arg(r.sent)
               .arg(r.total));
    return kExitUnit;
}

// Maps a maintenance outcome to an exit code; Done prints nothing, every other case prints a
// reason prefixed with what, and Busy falls through to the final message.
int ByOutcome(Maintenance::Outcome o, const QString& what) {
    switch (o) {
        case Maintenance::Outcome::Done:
            return kExitDone;
        case Maintenance::Outcome::Declined:
            CliErr(QStringLiteral("declined; nothing sent"));
            return kExitDeclined;
        case Maintenance::Outcome::NotSent:
            CliErr(QStringLiteral("%1: the unit did not take the request").arg(what));
            return kExitUnit;
        case Maintenance::Outcome::TimedOut:
            CliErr(QStringLiteral("%1: the unit did not report the end in time").arg(what));
            return kExitUnit;
        case Maintenance::Outcome::LinkClosed:
            CliErr(QStringLiteral("%1: the link went while waiting").arg(what));
            return kExitUnit;
        case Maintenance::Outcome::Busy:
            break;
    }
    CliErr(QStringLiteral("%1: another operation runs").arg(what));
    return kExitUnit;
}

}  // namespace

// Each check passes its own command name so NeedsFile's messages name the command typed.
CORVEX_CLI_COMMAND({.name = QStringLiteral("save-config"),
                    .summary = QStringLiteral("FILE [--allow-missing]: read the unit and save its configuration file"),
                    .options = {kAllowMissing},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = [](const QCommandLineParser&, const QStringList& a) { return NeedsFile(a, "save-config", false); },
                    .run = [](CliContext& c) { return SaveConfig(c, c.args[0]); }});

CORVEX_CLI_COMMAND({.name = QStringLiteral("load-config"),
                    .summary = QStringLiteral("FILE [--upload] [--with-name] [--allow-missing]: apply a configuration file, print what changes, upload what differs"),
                    .options = {kUpload, kWithName, kAllowMissing},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = [](const QCommandLineParser&, const QStringList& a) { return NeedsFile(a, "load-config", true); },
                    .run = [](CliContext& c) { return LoadConfig(c, c.args[0]); }});

CORVEX_CLI_COMMAND({.name = QStringLiteral("diff"),
                    .summary = QStringLiteral("FILE [--with-name] [--allow-missing]: what the configuration file would change (exit 1 when anything)"),
                    .options = {kWithName, kAllowMissing},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = [](const QCommandLineParser&, const QStringList& a) { return NeedsFile(a, "diff", true); },
                    .run = [](CliContext& c) { return Diff(c, c.args[0]); }});

CORVEX_CLI_COMMAND({.name = QStringLiteral("script"),
                    .summary = QStringLiteral("FILE|-: send a script line by line (- reads standard input), print the replies"),
                    .options = {},
                    .needsUnit = true,
                    .inBootloader = true,
                    // Standard input is read here, before any unit is connected or started.
                    .check =
                        [](const QCommandLineParser&, const QStringList& a) {
                            // With no argument, value(0) gives an empty string, so fromStdin is
                            // false and NeedsFile reports the missing FILE.
                            const bool fromStdin = a.value(0) == QLatin1String("-");
                            // A path returns NeedsFile's result at once; "-" goes on only when
                            // exactly one argument was given, with mustExist false since "-" is
                            // not a file.
                            if (const int rc = NeedsFile(a, "script", !fromStdin); rc != kExitDone || !fromStdin) return rc;
                            // Standard input is read here, in the check, before any unit is
                            // connected.
                            if (ScriptFromStdin()) return int(kExitDone);
                            CliErr(QStringLiteral("standard input could not be read"));
                            return int(kExitUsage);
                        },
                    .run = [](CliContext& c) { return Script(c, c.args[0]); }});

CORVEX_CLI_COMMAND({.name = QStringLiteral("restart"),
                    .summary = QStringLiteral("restart the unit"),
                    .options = {},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = {},
                    .run = [](CliContext& c) {
                        // A successful restart prints nothing and exits kExitDone.
                        return ByOutcome(c.tool.GetMaintenance().RestartBtnClick(), QStringLiteral("restart"));
                    }});

CORVEX_CLI_COMMAND({.name = QStringLiteral("factory-reset"),
                    .summary = QStringLiteral("reset the unit to its factory settings and wait for it (--yes)"),
                    .options = {},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = {},
                    .run = [](CliContext& c) {
                        Maintenance& m = c.tool.GetMaintenance();
                        const int rc = ByOutcome(m.FactorySettingsBtnClick(), QStringLiteral("factory reset"));
                        if (rc != kExitDone) return rc;
                        // The reset succeeded either way; a failed re-read afterwards still makes
                        // the exit kExitUnit.
                        if (m.LastReread() == Maintenance::Reread::Done) {
                            CliOut(QStringLiteral("factory reset done; the unit was read again"));
                            return int(kExitDone);
                        }
                        CliErr(QStringLiteral("factory reset done, but reading the unit again failed"));
                        return int(kExitUnit);
                    }});

}  // namespace corvex
