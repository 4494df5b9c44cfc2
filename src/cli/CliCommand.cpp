#include "cli/CliCommand.h"

#include <cstdio>

namespace corvex {
namespace {
QList<CliCommand>& Registry() {
    static QList<CliCommand> commands;
    return commands;
}
}  // namespace

bool CliCommands::Register(CliCommand command) {
    Registry().append(std::move(command));
    return true;
}

const QList<CliCommand>& CliCommands::All() { return Registry(); }

const CliCommand* CliCommands::Find(const QString& name) {
    for (const CliCommand& c : Registry())
        if (c.name == name) return &c;
    return nullptr;
}

void CliOut(const QString& text) {
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CliErr(const QString& text) {
    std::fprintf(stderr, "corvex-cli: %s\n", qPrintable(text));
}

}  // namespace corvex
