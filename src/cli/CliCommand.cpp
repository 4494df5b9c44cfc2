#include "cli/CliCommand.h"

#include <QCoreApplication>

#include <cstdio>

#include "cli/CliProgress.h"
#include "firmware/FirmwareSettings.h"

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

QString CliSettingsFile(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("config")) ? parser.value(QStringLiteral("config"))
                                                  : FirmwareSettings::DefaultIniPath();
}

void CliOut(const QString& text) {
    CliProgress::BreakLine();
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void NameCliApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("corvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVEX_VERSION));
}

void CliErr(const QString& text) {
    CliProgress::BreakLine();
    std::fprintf(stderr, "corvex-cli: %s\n", qPrintable(text));
}

}  // namespace corvex
