#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvex {

struct CliCommand;

// The help texts of corvex-cli and the "did you mean" of a mistyped word.
class CliHelp {
public:
    // The options every command takes (--port, --json, ..., --config).
    static QList<QCommandLineOption> CommonOptions();
    // Every option corvex-cli takes: the common ones, every command's and the simulated unit's.
    static void AddAllOptions(QCommandLineParser& parser);
    // "corvex-cli --help": the user's options and the commands grouped by task, one example
    // each; with simOptions the simulated unit's options too (--help-all, or --port demo).
    static QString Main(bool simOptions);
    // "corvex-cli CMD --help" and "corvex-cli help CMD".
    static QString Command(const CliCommand& command);
    // Every option name corvex-cli knows (the common ones, the commands', the simulated unit's).
    static QStringList OptionNames();
    // The candidate nearest to a mistyped word; empty when none is near enough to suggest.
    static QString Nearest(const QString& word, const QStringList& candidates);
};

}  // namespace corvex
