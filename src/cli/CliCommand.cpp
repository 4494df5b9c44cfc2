/*
 * Keeps the registry of command-line commands and the console output they share. Each command adds
 * itself through Register while static objects are initialised, and Find looks it up by name.
 * CliOut and CliErr first break any progress line, then write to the calling thread's streams,
 * which SetCliStreams can point at one unit's pipes.
 */
#include "cli/CliCommand.h"

#include <cstdio>
#include "cli/CliConsole.h"
#include "cli/CliProgress.h"
#include "firmware/FirmwareSettings.h"

namespace corvex {
namespace {
// Per thread, so that each thread running one of many units writes to its own pipes; nullptr falls
// back to the process's stdout and stderr.
thread_local std::FILE* threadOut = nullptr;
thread_local std::FILE* threadErr = nullptr;

// A function-local static, so the list exists before the first registration, whatever order the
// files' static objects are initialised in.
QList<CliCommand>& Registry() {
    static QList<CliCommand> commands;
    return commands;
}
}  // namespace

bool CliCommands::Register(CliCommand command) {
    Registry().append(std::move(command));
    // The value only exists so that CORVEX_CLI_COMMAND can run the registration as the initialiser
    // of a static bool.
    return true;
}

const QList<CliCommand>& CliCommands::All() { return Registry(); }

const CliCommand* CliCommands::Find(const QString& name) {
    for (const CliCommand& c : Registry())
        if (c.name == name) return &c;
    return nullptr;
}

QString CliSettingsFile(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("config")) ? parser.value(QStringLiteral("config"))
                                                  : FirmwareSettings::DefaultIniPath();
}

void CliOut(const QString& text) {
    CliProgress::BreakLine();
    std::FILE* out = CliStdout();
    std::fputs(qUtf8Printable(text), out);
    std::fputc('\n', out);
    // Flushed at once so that lines written to stdout do not lag behind progress and messages on
    // stderr.
    std::fflush(out);
}

std::FILE* CliStdout() { return threadOut ? threadOut : stdout; }
std::FILE* CliStderr() { return threadErr ? threadErr : stderr; }

void SetCliStreams(std::FILE* out, std::FILE* err) {
    threadOut = out;
    threadErr = err;
}

bool CliStderrIsTerminal() { return CliConsole::IsTerminal(CliStderr()); }

void CliErr(const QString& text) {
    CliProgress::BreakLine();
    std::fprintf(CliStderr(), "corvex-cli: %s\n", qUtf8Printable(text));
}

}  // namespace corvex
