// report: a service report of the unit as a PDF (and as JSON), read from the unit when it is made.
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>

#include "cli/CliCommand.h"
#include "i18n/Texts.h"
#include "report/ReportBuilder.h"
#include "reportpdf/ReportPdf.h"
#include "tool/CliNumbers.h"
#include "tool/ServiceTool.h"
#include "visit/VisitRecord.h"

namespace corvex {
namespace {

// Each option object is listed in the command's options below and read back through the same
// object by Check and Run.
const QCommandLineOption kTechnician(QStringLiteral("technician"), QStringLiteral("report: the technician's name."),
                                     QStringLiteral("NAME"));
const QCommandLineOption kSite(QStringLiteral("site"),
                               QStringLiteral("report: the site (default: the unit's device name)."), QStringLiteral("TEXT"));
const QCommandLineOption kNotes(QStringLiteral("notes"), QStringLiteral("report: the technician's notes."),
                                QStringLiteral("TEXT"));
// Without --last, Run sets no count, so the number of events is then ReportOptions' own default.
const QCommandLineOption kLast(QStringLiteral("last"),
                               QStringLiteral("report: the newest N events (default 50)."), QStringLiteral("N"));
const QCommandLineOption kSince(QStringLiteral("since"),
                                QStringLiteral("report: the events from DATE on (2024-03-05 or \"05.03.2024 09:00\")."),
                                QStringLiteral("DATE"));
const QCommandLineOption kCompare(QStringLiteral("compare"),
                                  QStringLiteral("report: what changed since this configuration file of an earlier visit."),
                                  QStringLiteral("FILE"));
const QCommandLineOption kCurves(QStringLiteral("curves"),
                                 QStringLiteral("report: \"During the visit\" from a curves file the window saved "
                                                "(File > Save curves...)."),
                                 QStringLiteral("FILE.csv"));
const QCommandLineOption kLanguage(QStringLiteral("language"),
                                   QStringLiteral("report: bg, en (default) or lt."), QStringLiteral("LANG"));

// A date, or a date and time, as a technician types it; the unit counts time without a zone.
std::optional<QDateTime> ParseSince(const QString& text) {
    const QString t = text.trimmed();
    // A date alone is tried first and means that day at 00:00. The formats must match the whole
    // trimmed text, so text with a time falls through to the next loop.
    for (const char* f : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    // Seconds may be left out, and a T or a space may stand between date and time.
    for (const char* f : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                          "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    // Anything else is refused. Check turns this into a usage error before the unit is read, and
    // Run parses the same option again.
    return std::nullopt;
}

// Checks the command line alone, before any connection. Each refusal names its option and returns
// kExitUsage, and the first refusal found ends the check.
int Check(const QCommandLineParser& p, const QStringList& args) {
    // The single argument is the PDF path; its suffix is not checked.
    if (args.size() != 1) {
        CliErr(QStringLiteral("report needs exactly one FILE.pdf"));
        return kExitUsage;
    }
    // A negative value from LanguageOfCode means the code is unknown.
    if (p.isSet(kLanguage) && Texts::LanguageOfCode(p.value(kLanguage)) < 0) {
        CliErr(QStringLiteral("--language must be bg, en or lt"));
        return kExitUsage;
    }
    if (p.isSet(kLast) && p.isSet(kSince)) {
        CliErr(QStringLiteral("--last and --since exclude each other"));
        return kExitUsage;
    }
    int n = 0;
    QString error;
    // The number must lie from 0 to EventLog::kMaxEvents; n itself is dropped, as Run reads the
    // option again.
    if (p.isSet(kLast) && !CliNumbers::Int(QStringLiteral("last"), p.value(kLast), 0, EventLog::kMaxEvents, &n, &error)) {
        CliErr(error);
        return kExitUsage;
    }
    if (p.isSet(kSince) && !ParseSince(p.value(kSince))) {
        CliErr(QStringLiteral("--since %1: give a date as 2024-03-05 or 05.03.2024, with a time if you like (09:00)")
                   .arg(p.value(kSince)));
        return kExitUsage;
    }
    // A missing file is told apart from a bad one before CheckCompareFile reads it.
    if (p.isSet(kCompare) && !QFileInfo(p.value(kCompare)).isFile()) {
        CliErr(QStringLiteral("--compare %1: no such file").arg(p.value(kCompare)));
        return kExitUsage;
    }
    // A bad file of the user's is bad input: said before anything is read from the unit.
    if (QString why; p.isSet(kCompare) && !ReportBuilder::CheckCompareFile(p.value(kCompare), &why)) {
        CliErr(QStringLiteral("--compare %1: not a configuration file to compare with: %2").arg(p.value(kCompare), why));
        return kExitUsage;
    }
    // The curves file is loaded into a throwaway VisitRecord only to test it; Run loads it again
    // for the report.
    if (QString why; p.isSet(kCurves) && !VisitRecord().LoadCsvFile(p.value(kCurves), &why)) {
        CliErr(QStringLiteral("--curves: not a curves file: %1").arg(why));
        return kExitUsage;
    }
    // Only the folder of the PDF must exist, found from the current folder for a relative path.
    // For example, out/r.pdf with no out folder is refused; the file itself is not touched here.
    const QFileInfo folder(QFileInfo(args[0]).absolutePath());
    if (!folder.isDir()) {
        CliErr(QStringLiteral("%1: the folder %2 is not there").arg(args[0], folder.filePath()));
        return kExitUsage;
    }
    return kExitDone;
}

// Gathers the options, reads the unit through ReportBuilder::Make, writes the PDF and sets the
// exit code. The code is usage when the PDF was not written, unit when sections could not be read,
// and done otherwise.
int Run(CliContext& c) {
    const QCommandLineParser& p = c.parser;
    ReportOptions o;
    o.technician = p.value(kTechnician);
    o.site = p.value(kSite);
    o.notes = p.value(kNotes);
    // Without --language the report is in English.
    o.language = p.isSet(kLanguage) ? Texts::LanguageOfCode(p.value(kLanguage)) : int(Texts::English);
    if (p.isSet(kLast)) o.lastEvents = p.value(kLast).toInt();
    if (p.isSet(kSince)) o.since = ParseSince(p.value(kSince));
    o.compareFile = p.value(kCompare);
    // The company line is kept with the window's settings.
    o.company = QSettings(CliSettingsFile(p), QSettings::IniFormat).value(QStringLiteral("Report/Company")).toString();
    o.limits = CheckThresholds::ReadIni(CliSettingsFile(p));

    VisitRecord visit;
    if (p.isSet(kCurves)) {
        QString why;
        if (!visit.LoadCsvFile(p.value(kCurves), &why)) {
            CliErr(QStringLiteral("--curves: not a curves file: %1").arg(why));
            return kExitUsage;
        }
        // o.visit points at the local visit, which lives until Run returns, past builder.Make.
        o.visit = &visit;
        o.visitSource = p.value(kCurves);
    }

    ReportBuilder builder(c.tool);
    const ServiceReport report = builder.Make(o);
    const QString path = c.args[0];
    QString error;
    int pages = 0;
    // pages is ReportPdf's count, shown in the saved line as "1 page" or, for 3, "3 pages".
    const bool written = ReportPdf::Write(report, path, &error, &pages);
    // The JSON asked for is printed also when the PDF cannot be written: the unit was read.
    if (p.isSet(QStringLiteral("json")))
        CliOut(QString::fromUtf8(QJsonDocument(report.ToJson()).toJson(QJsonDocument::Compact)));
    else if (written)
        CliOut(QStringLiteral("saved %1 (%2 page%3)").arg(path).arg(pages).arg(pages == 1 ? "" : "s"));
    if (!written) {
        // A PDF not written counts as a usage error, after any JSON was printed.
        CliErr(error);
        return kExitUsage;
    }
    // A compare file that failed inside the report is reported but does not change the exit code.
    if (!report.compareError.isEmpty()) CliErr(QStringLiteral("--compare: %1").arg(report.compareError));
    const QStringList failed = report.FailedSections();
    if (failed.isEmpty()) return kExitDone;
    // A report is still written: it says in each such section that it could not be read.
    CliErr(QStringLiteral("not read from the unit: %1; the report says so in each").arg(failed.join(QStringLiteral(", "))));
    return kExitUnit;
}

}  // namespace

// check runs before RunUnit opens the link, so a bad command line is refused without touching a
// unit; inBootloader false refuses the command in the boot loader.
CORVEX_CLI_COMMAND({.name = QStringLiteral("report"),
                    .summary = QStringLiteral("FILE.pdf: a service report of the unit (--technician, --site, --notes, "
                                              "--last N | --since DATE, --compare FILE, --curves FILE.csv, --language bg|en|lt, "
                                              "--json)"),
                    .options = {kTechnician, kSite, kNotes, kLast, kSince, kCompare, kCurves, kLanguage},
                    .needsUnit = true,
                    .inBootloader = false,
                    .check = Check,
                    .run = Run});

}  // namespace corvex
