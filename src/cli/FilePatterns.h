#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace corvex {

// The file names a command writes may hold {serial}, {port} and {n}: the FILE of save-config and
// report and the value of --out. They mean the same for one port as for a list of them.
class FilePatterns {
public:
    // The names of this command line that may hold a pattern.
    static QStringList Of(const QString& command, const QCommandLineParser& parser, const QStringList& args);
    // The arguments with each pattern filled in for one unit; false with the reason when a
    // pattern names {serial} and the unit gave none (no file could be named for it).
    static bool Fill(const QStringList& patterns, const QStringList& arguments, const QString& serial,
                     const QString& port, int n, QStringList* filled, QString* error);
};

}  // namespace corvex
