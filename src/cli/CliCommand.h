#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <cstdio>
#include <functional>

namespace corvex {

class CliPrompts;
class ServiceTool;

// Exit codes of every command.
enum CliExit { kExitDone = 0, kExitUnit = 1, kExitUsage = 2, kExitDeclined = 3 };

struct CliContext {
    const QCommandLineParser& parser;
    ServiceTool& tool;
    CliPrompts& prompts;
    QStringList args;  // the positional arguments after the command's name
};

// One command of corvex-cli. Each lives in a file of its own and registers itself with
// CORVEX_CLI_COMMAND; main() knows none of them by name.
struct CliCommand {
    QString name;
    QString summary;                    // one line for the command list
    QList<QCommandLineOption> options;  // the command's own options
    bool needsUnit = true;              // connect before Run
    bool inBootloader = false;          // may run while the unit is in its boot loader
    // Checks the arguments and files before anything is sent: kExitDone when all is well.
    std::function<int(const QCommandLineParser&, const QStringList& args)> check;
    std::function<int(CliContext&)> run;
    // When this holds for the given options, run() goes without a unit (a file check).
    std::function<bool(const QCommandLineParser&)> withoutUnit;
};

class CliCommands {
public:
    static bool Register(CliCommand command);
    static const QList<CliCommand>& All();
    static const CliCommand* Find(const QString& name);
};

// The settings file the firmware keys are read from: --config FILE, else the window's.
QString CliSettingsFile(const QCommandLineParser& parser);

// Console output of the commands.
void CliOut(const QString& text);
void CliErr(const QString& text);

// Where this thread's console output goes: the process's stdout and stderr, or the pipes of the
// one unit of many this thread runs (SetCliStreams; nullptr gives the process's back).
std::FILE* CliStdout();
std::FILE* CliStderr();
void SetCliStreams(std::FILE* out, std::FILE* err);
// This thread's stderr is a terminal (progress may be drawn in place).
bool CliStderrIsTerminal();

}  // namespace corvex

#define CORVEX_CLI_CONCAT2(a, b) a##b
#define CORVEX_CLI_CONCAT(a, b) CORVEX_CLI_CONCAT2(a, b)
// A command names only the fields it sets; the others keep their defaults.
#define CORVEX_CLI_COMMAND(...)                                                    \
    _Pragma("GCC diagnostic push")                                                 \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")              \
    static const bool CORVEX_CLI_CONCAT(cliCommandRegistered_, __LINE__) =         \
        ::corvex::CliCommands::Register(__VA_ARGS__);                              \
    _Pragma("GCC diagnostic pop")
