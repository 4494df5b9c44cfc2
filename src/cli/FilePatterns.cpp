/*
 * Works out which file names on a command line may carry {serial}, {port} or {n}, then rewrites a
 * copy of the arguments with them filled in for one unit. Of collects the patterns, and Fill
 * matches each argument against them by exact text.
 */
#include "cli/FilePatterns.h"

#include <QCommandLineParser>

#include "cli/FleetPorts.h"

namespace corvex {

// args[0] is the command name, so args[1] is its FILE. For example, "report r-{n}.csv" yields
// r-{n}.csv. For any other command only the --out value counts.
QStringList FilePatterns::Of(const QString& command, const QCommandLineParser& parser, const QStringList& args) {
    QStringList patterns;
    if ((command == QLatin1String("save-config") || command == QLatin1String("report")) && args.size() > 1)
        patterns.append(args[1]);
    if (parser.isSet(QStringLiteral("out"))) patterns.append(parser.value(QStringLiteral("out")));
    return patterns;
}

bool FilePatterns::Fill(const QStringList& patterns, const QStringList& arguments, const QString& serial,
                        const QString& port, int n, QStringList* filled, QString* error) {
    // The check runs before anything is copied, so on failure *filled is left untouched.
    for (const QString& p : patterns)
        if (p.contains(QLatin1String("{serial}")) && serial.isEmpty()) {
            *error = QStringLiteral("the unit did not give its serial number, so '%1' names no file; nothing written").arg(p);
            return false;
        }
    *filled = arguments;
    // Index 0, the program name, is skipped. Both a separate value and the --out=VALUE form are
    // matched. Any other argument whose text equals a pattern is expanded too.
    for (qsizetype i = 1; i < filled->size(); ++i) {
        QString& a = (*filled)[i];
        if (patterns.contains(a))
            a = fleet::ExpandPattern(a, serial, port, n);
        else if (a.startsWith(QLatin1String("--out=")) && patterns.contains(a.mid(6)))
            a = QStringLiteral("--out=") + fleet::ExpandPattern(a.mid(6), serial, port, n);
    }
    return true;
}

}  // namespace corvex
