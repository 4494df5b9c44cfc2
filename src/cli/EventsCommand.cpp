// events: the unit's event log, printed, as JSON, or written to a workbook or CSV file.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "cli/CliCommand.h"
#include "events/EventLog.h"
#include "events/EventsExport.h"
#include "i18n/Texts.h"
#include "settings/DeviceSettings.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// Check accepts the value only when EventsExport::FormatOfPath knows its extension. With it, Run
// writes the model to that file instead of printing it.
const QCommandLineOption kOut(QStringLiteral("out"),
                              QStringLiteral("Write the events to FILE.xls, FILE.xlsx or FILE.csv."),
                              QStringLiteral("FILE"));
// Check rejects a code for which Texts::LanguageOfCode returns a negative index. Without the
// option, Run uses Texts::English.
const QCommandLineOption kLang(QStringLiteral("lang"),
                               QStringLiteral("Language of headers and descriptions: BG, ENG (default) or LT."),
                               QStringLiteral("LANG"));

// Runs before Run and returns kExitUsage for any positional argument, an unknown --lang code or an
// --out name with an unknown extension. The format FormatOfPath parses is thrown away; only
// whether it parsed matters.
int Check(const QCommandLineParser& p, const QStringList& args) {
    if (!args.isEmpty()) {
        CliErr(QStringLiteral("events takes no arguments (did you mean --out %1?)").arg(args.first()));
        return kExitUsage;
    }
    if (p.isSet(kLang) && Texts::LanguageOfCode(p.value(kLang)) < 0) {
        CliErr(QStringLiteral("--lang must be BG, ENG or LT"));
        return kExitUsage;
    }
    EventsExport::Format format;
    if (p.isSet(kOut) && !EventsExport::FormatOfPath(p.value(kOut), &format)) {
        CliErr(QStringLiteral("--out needs a file name ending in .xls, .xlsx or .csv"));
        return kExitUsage;
    }
    return kExitDone;
}

int Run(CliContext& c) {
    ServiceTool& tool = c.tool;
    Session& session = tool.GetSession();
    // When the identity's gating has no mobileNetwork flag, nothing is read and the exit is
    // kExitUnit.
    if (!session.Identity().CurrentGating().mobileNetwork) {
        CliErr(QStringLiteral("this unit's firmware has no event log to read (4.10 or later has)"));
        return kExitUnit;
    }
    // The language is set before Download, so texts produced afterwards use it.
    session.GetTexts().SetLanguageIndex(c.parser.isSet(kLang) ? Texts::LanguageOfCode(c.parser.value(kLang)) : Texts::English);
    // Descriptions name the inputs and outputs as this unit's configuration does.
    if (!tool.Settings().ReadAllInOut()) {
        CliErr(QStringLiteral("reading the input and output names failed; no events were read"));
        return kExitUnit;
    }
    EventLog& log = tool.Events();
    // Progress on stderr: rewritten in place on a terminal, otherwise a line a second at most
    // (a log or a pipe gets no flood), always with the count and the rate.
    const bool terminal = CliStderrIsTerminal();
    QElapsedTimer clock;
    clock.start();
    // -1 means nothing has been printed yet, so the first progress line always appears, even off a
    // terminal.
    qint64 lastLine = -1;
    // Gives 0 during the first 50 ms so a tiny elapsed time does not produce a huge rate. For
    // example, 300 events after 2000 ms gives 150 events/s.
    const auto rate = [&clock](int events) {
        const double s = double(clock.elapsed()) / 1000.0;
        return s > 0.05 ? events / s : 0.0;
    };
    QObject::connect(&log, &EventLog::progress, &log, [&](int events) {
        const qint64 now = clock.elapsed();
        // Off a terminal, an update is dropped unless 1000 ms have passed since the last printed
        // line. Updates at 0, 400, 1000 and 1900 ms print at 0 and 1000 only.
        if (!terminal && lastLine >= 0 && now - lastLine < 1000) return;
        lastLine = now;
        // On a terminal, "\r" plus trailing spaces overwrite a longer earlier line; otherwise each
        // update gets its own line.
        std::fprintf(CliStderr(), terminal ? "\r%d events, %.0f events/s   " : "%d events, %.0f events/s\n", events,
                     rate(events));
        std::fflush(CliStderr());
    });
    // Blocks until the download ends, while the progress lambda above runs on each signal.
    const EventLog::Outcome outcome = log.Download();
    // The leading "\r" on a terminal overwrites the last progress line with the total.
    std::fprintf(CliStderr(), "%s%d events in %.1f s (%.0f events/s)\n", terminal ? "\r" : "", outcome.events,
                 double(clock.elapsed()) / 1000.0, rate(outcome.events));
    // What arrived is kept: with --out it is still written, and the reason is said.
    const int incomplete = outcome.result == EventLog::Result::Cancelled ? 130 : kExitUnit;
    if (!outcome.ok()) {
        CliErr(log.OutcomeMessage(outcome, Texts::English) +
               (c.parser.isSet(kOut) && outcome.events > 0 ? QStringLiteral(" The events that arrived are written.")
                                                           : QStringLiteral(" Nothing was written.")));
        // Returns early only when nothing can be written: no --out, or zero events. With --out and
        // some events, a partial log falls through and is written.
        if (!c.parser.isSet(kOut) || outcome.events == 0) return incomplete;
    }
    const EventsMT& model = log.Model();
    // "json" is not among this command's options, so it must be declared by the shared parser.
    const bool json = c.parser.isSet(QStringLiteral("json"));
    if (c.parser.isSet(kOut)) {
        const QString path = c.parser.value(kOut);
        QString error;
        const auto progress = [terminal](int done, int total) {
            if (terminal) std::fprintf(CliStderr(), "\rwriting %d of %d rows", done, total);
        };
        // The format follows the extension of path. The progress callback prints only on a
        // terminal.
        const bool written = EventsExport::Write(model, path, &error, progress);
        // Ends the "\r" row line so later output starts on a fresh line.
        if (terminal) std::fputc('\n', CliStderr());
        if (!written) {
            CliErr(error);
            return kExitUnit;
        }
        if (json)
            CliOut(QString::fromUtf8(QJsonDocument(QJsonObject{{"events", model.Count()},
                                                               {"file", path},
                                                               {"complete", outcome.ok()}})
                                         .toJson(QJsonDocument::Compact)));
        else
            CliOut(QStringLiteral("%1 events written to %2%3")
                       .arg(model.Count())
                       .arg(path, outcome.ok() ? QString() : QStringLiteral(" (incomplete log)")));
        // A partial log still returns the incomplete code after being written.
        return outcome.ok() ? kExitDone : incomplete;
    }
    if (json) {
        // Only a complete download reaches here, since failures without --out returned above.
        CliOut(QString::fromUtf8(QJsonDocument(EventsExport::ToJson(model)).toJson(QJsonDocument::Indented)).trimmed());
        return kExitDone;
    }
    // Plain output is the model's clipboard text, written unchanged to stdout.
    std::fputs(model.ClipboardText().toUtf8().constData(), CliStdout());
    std::fflush(CliStdout());
    return kExitDone;
}

}  // namespace

// inBootloader false keeps this command away from a unit waiting in its loader.
CORVEX_CLI_COMMAND({.name = QStringLiteral("events"),
                    .summary = QStringLiteral("read the unit's event log; --out FILE.xls|.xlsx|.csv, --json, --lang BG|ENG|LT"),
                    .options = {kOut, kLang},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = Check,
                    .run = Run});

}  // namespace corvex
