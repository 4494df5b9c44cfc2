#include "cli/CliPrompts.h"

#include <QTextStream>

#include <unistd.h>

#include "cli/CliCommand.h"
#include "cli/CliProgress.h"

namespace corvex {

void CliPrompts::Print(const char* kind, const QString& text) {
    CliProgress::BreakLine();
    std::fprintf(CliStderr(), "%s: %s\n", kind, qPrintable(text));
}

bool CliPrompts::Confirm(const QString& text) {
    CliProgress::BreakLine();
    if (answer_ != Answer::Ask) {
        std::fprintf(CliStderr(), "%s %s\n", qPrintable(text), answer_ == Answer::Yes ? "[yes]" : "[no]");
        return answer_ == Answer::Yes;
    }
    if (!::isatty(STDIN_FILENO)) {
        std::fprintf(CliStderr(), "%s [no: not a terminal, use --yes]\n", qPrintable(text));
        return false;
    }
    std::fprintf(CliStderr(), "%s [y/N] ", qPrintable(text));
    QTextStream in(stdin);
    const QString reply = in.readLine().trimmed().toLower();
    return reply == QLatin1String("y") || reply == QLatin1String("yes");
}

}  // namespace corvex
