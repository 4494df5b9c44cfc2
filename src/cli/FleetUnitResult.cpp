/*
 * Turns the results of a run's units into its report file. ToJson and Csv give each UnitResult the
 * same fields in the same order, and TimeText writes both reports' times alike. WriteReport
 * chooses between the two forms by the file's suffix and hands the bytes to SafeFile.
 * ReportFormatKnown lets a caller check a path before a run, since WriteReport writes JSON for any
 * suffix other than csv.
 */
#include "cli/FleetUnitResult.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "files/SafeFile.h"
#include "i18n/CsvCell.h"

namespace corvex::fleet {

QString TimeText(const QDateTime& t) {
    // A time never set, as for a unit that did not start, gives an empty text. Any other time is
    // moved to a fixed offset from UTC, so its text ends in that offset, such as +02:00.
    if (!t.isValid()) return {};
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonObject UnitResult::ToJson() const {
    // Every field is written, empty ones as "" or 0, so all units' objects have the same keys;
    // output becomes an array of lines.
    return QJsonObject{{QStringLiteral("n"), n},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("serial"), serial},
                       {QStringLiteral("sim"), sim},
                       {QStringLiteral("identityBefore"), identityBefore},
                       {QStringLiteral("identityAfter"), identityAfter},
                       {QStringLiteral("command"), command},
                       {QStringLiteral("result"), result},
                       {QStringLiteral("exitCode"), exitCode},
                       {QStringLiteral("error"), error},
                       {QStringLiteral("stage"), stage},
                       {QStringLiteral("howFar"), howFar},
                       {QStringLiteral("linkLost"), linkLost},
                       {QStringLiteral("start"), TimeText(start)},
                       {QStringLiteral("end"), TimeText(end)},
                       {QStringLiteral("output"), QJsonArray::fromStringList(output)}};
}

bool ReportFormatKnown(const QString& path) {
    // Only the suffix counts, in any case: report.CSV is known, and a path with no suffix is not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("json");
}

namespace {

// A serial number, an identity or an error comes from the unit: none may run as a formula.
QByteArray Csv(const QList<UnitResult>& units) {
    // The header's order must match each row's below; linkLost and output go only to the JSON
    // report.
    QString out = CsvCell::Row({QStringLiteral("n"), QStringLiteral("port"), QStringLiteral("serial"), QStringLiteral("sim"),
                                QStringLiteral("identity_before"), QStringLiteral("identity_after"),
                                QStringLiteral("command"), QStringLiteral("result"), QStringLiteral("exit_code"),
                                QStringLiteral("error"), QStringLiteral("stage"), QStringLiteral("how_far"),
                                QStringLiteral("start"), QStringLiteral("end")});
    for (const UnitResult& u : units)
        out += CsvCell::Row({QString::number(u.n), u.port, u.serial, u.sim, u.identityBefore, u.identityAfter,
                             u.command, u.result, QString::number(u.exitCode), u.error, u.stage, u.howFar,
                             TimeText(u.start), TimeText(u.end)});
    return CsvCell::FileBytes(out);
}

}  // namespace

bool WriteReport(const QString& path, const QList<UnitResult>& units, int exitCode, QString* error) {
    QByteArray bytes;
    if (QFileInfo(path).suffix().toLower() == QLatin1String("csv")) {
        bytes = Csv(units);
    } else {
        QJsonArray rows;
        for (const UnitResult& u : units) rows.append(u.ToJson());
        // The run's exit code sits beside the units only in JSON; the CSV has no place for it.
        bytes = QJsonDocument(QJsonObject{{QStringLiteral("exitCode"), exitCode}, {QStringLiteral("units"), rows}})
                    .toJson(QJsonDocument::Indented);
    }
    QString why;
    // error is set only on failure, with SafeFile's reason after the report's own words.
    if (SafeFile::WriteAll(path, bytes, &why)) return true;
    *error = QStringLiteral("the report of the units was not written: %1").arg(why);
    return false;
}

}  // namespace corvex::fleet
