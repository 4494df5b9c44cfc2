/*
 * Writes the tool's prompts and messages to stderr, first closing any progress line drawn in place
 * so each starts on its own row. Confirm takes the fixed answer when one was given and echoes it;
 * when stdin is not a terminal it answers no; otherwise it reads one line and accepts only y or
 * yes, in any case.
 */
#include "cli/CliPrompts.h"

#include <QTextStream>

#include "cli/CliCommand.h"
#include "cli/CliConsole.h"
#include "cli/CliProgress.h"

namespace corvex {

void CliPrompts::Print(const char* kind, const QString& text) {
    CliProgress::BreakLine();
    std::fprintf(CliStderr(), "%s: %s\n", kind, qUtf8Printable(text));
}

bool CliPrompts::Confirm(const QString& text) {
    CliProgress::BreakLine();
    if (answer_ != Answer::Ask) {
        std::fprintf(CliStderr(), "%s %s\n", qUtf8Printable(text), answer_ == Answer::Yes ? "[yes]" : "[no]");
        return answer_ == Answer::Yes;
    }
    if (!CliConsole::IsTerminal(stdin)) {
        std::fprintf(CliStderr(), "%s [no: not a terminal, use --yes]\n", qUtf8Printable(text));
        return false;
    }
    std::fprintf(CliStderr(), "%s [y/N] ", qUtf8Printable(text));
    QTextStream in(stdin);
    const QString reply = in.readLine().trimmed().toLower();
    return reply == QLatin1String("y") || reply == QLatin1String("yes");
}

}  // namespace corvex
