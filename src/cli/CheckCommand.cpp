// check: the checks a lift inspector reads first, read from the unit now.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "checks/Checks.h"
#include "cli/CliCommand.h"
#include "i18n/Texts.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// A code that Texts::LanguageOfCode does not know gives a negative index, which Check rejects
// before the unit is contacted.
const QCommandLineOption kCheckLanguage(QStringLiteral("language"),
                                        QStringLiteral("report, check: bg, en (default) or lt."), QStringLiteral("LANG"));

// Runs before anything is sent: any positional argument or an unknown language code gives
// kExitUsage (2), so Run can use the language index as given.
int Check(const QCommandLineParser& p, const QStringList& args) {
    if (!args.isEmpty()) {
        CliErr(QStringLiteral("check takes no arguments (options: --json, --language bg|en|lt)"));
        return kExitUsage;
    }
    if (p.isSet(kCheckLanguage) && Texts::LanguageOfCode(p.value(kCheckLanguage)) < 0) {
        CliErr(QStringLiteral("--language must be bg, en or lt"));
        return kExitUsage;
    }
    return kExitDone;
}

int Run(CliContext& c) {
    // Without --language the sentences are in English.
    const int language =
        c.parser.isSet(kCheckLanguage) ? Texts::LanguageOfCode(c.parser.value(kCheckLanguage)) : int(Texts::English);
    // The unit is read first because InputsFrom trusts only the parts ReadUnit reports as read; a
    // part that failed stays not read instead of being judged from the tool's defaults.
    const Checks::Read read = Checks::ReadUnit(c.tool);
    // The thresholds come from the same settings file as the firmware keys: --config FILE, else
    // the window's default.
    const CheckThresholds limits = CheckThresholds::ReadIni(CliSettingsFile(c.parser));
    const QList<CheckResult> results = Checks::Evaluate(Checks::InputsFrom(c.tool, read), limits, language);
    const bool pass = Checks::AllPass(results);
    if (c.parser.isSet(QStringLiteral("json"))) {
        QJsonArray checks;
        for (const CheckResult& r : results)
            checks.append(QJsonObject{{QStringLiteral("id"), r.id},
                                      {QStringLiteral("result"), Checks::OutcomeKey(r.outcome)},
                                      {QStringLiteral("text"), r.text}});
        // Trimmed because toJson ends with a newline and CliOut adds its own.
        CliOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("pass"), pass},
                                                           {QStringLiteral("checks"), checks}})
                                     .toJson(QJsonDocument::Indented))
                   .trimmed());
    } else {
        // The result word first, so that a reader (or grep) finds the failures at a glance.
        for (const CheckResult& r : results)
            CliOut(QStringLiteral("%1 %2 %3").arg(Checks::OutcomeKey(r.outcome), -8).arg(r.id, -15).arg(r.text));
    }
    // AllPass is false also when a check could not be read, so a not-read check makes the run fail
    // as well.
    if (!pass) {
        // One line on stderr, which a run over many units keeps as the unit's message.
        QStringList open;
        // Every outcome other than Pass is listed, so the line names both failures and checks that
        // could not be read, each as its id followed by its outcome key.
        for (const CheckResult& r : results)
            if (r.outcome != CheckResult::Outcome::Pass)
                open.append(QStringLiteral("%1 %2").arg(r.id, Checks::OutcomeKey(r.outcome)));
        // With two open results out of eight, for example, the line starts "2 of 8 checks did not
        // pass:" and then gives the open ids and their keys.
        CliErr(QStringLiteral("%1 of %2 checks did not pass: %3")
                   .arg(open.size())
                   .arg(results.size())
                   .arg(open.join(QStringLiteral(", "))));
    }
    // A not-read check also exits with kExitUnit (1), as the command's summary promises.
    return pass ? kExitDone : kExitUnit;
}

}  // namespace

// Registered while static objects are initialised; needsUnit makes the command connect before Run,
// and inBootloader false keeps it away from a unit in its boot loader.
CORVEX_CLI_COMMAND({.name = QStringLiteral("check"),
                    .summary = QStringLiteral("the checks an inspector reads first (periodic test call, EN 81-28, "
                                              "first number, signal, voltages, clock, test call seen); exit 0 when "
                                              "all pass, 1 when any fails or could not be read"),
                    .options = {kCheckLanguage},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = Check,
                    .run = Run});

}  // namespace corvex
