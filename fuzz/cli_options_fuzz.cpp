// The command lines of corvex-cli and corvex-sim: every option and argument as the programs
// parse and check them before anything is sent, with numbers such as nan, inf, -0, 1e99 and
// counts beyond any range. What a check lets through must be a value the command can use.
#include <QCommandLineParser>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "cli/CliCommand.h"
#include "cli/CliHelp.h"
#include "sim/SimOptionsCli.h"

using namespace corvex;

namespace {

QStringList Arguments(QByteArrayView bytes) {
    QStringList args{QStringLiteral("corvex-cli")};
    for (const QByteArray& a : bytes.toByteArray().split('\n')) args.append(QString::fromUtf8(a));
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    fuzz::WriteSeeds(
        {"--yes\nvoice\nrecord\n--seconds\nnan", "voice\nrecord\n--seconds\n0.5", "voice\nrecord\n--seconds\n-0",
         "status\n--watch\n--count\n1e99", "status\n--watch\n--count\n4", "output\n2\non", "output\n3\noff",
         "clock\n--set\n05.03.2024 09:07:05", "events\n--out\nx.xls\n--lang\nBG",
         "--port\ndemo\n--fw\ninf\n--hw\n4.3\n--events\n99999999999\nidentify",
         "--port\ndemo\n--dump-block\n-0\n--toggle-input\n2:1e99\n--silent\n97\nidentify",
         "--port\ndemo\n--delay\n1e99\n--status-interval\n250\n--status-burst\n3\nstatus",
         "--port\ndemo\n--inputs\n15\n--factory-reset\n2\n--fw-cancel-at\n4\nidentify"},
        [](const QByteArray& s) {
            QCommandLineParser parser;
            CliHelp::AddAllOptions(parser);
            return parser.parse(Arguments(s)) && CliCommands::Find(parser.positionalArguments().value(0));
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QCommandLineParser parser;
    CliHelp::AddAllOptions(parser);
    if (!parser.parse(Arguments(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))))) return 0;

    sim::SimOptions o;
    QString error;
    if (sim::ReadSimOptions(parser, o, &error)) {
        if (!std::isfinite(o.firmware) || !std::isfinite(o.hardware) || o.firmware < 0 || o.hardware < 0 ||
            o.eventCount < 0 || o.dumpBlockSize < 1 || o.replyDelayMs < 0 || o.statusIntervalMs < 0 || o.statusBurst < 1)
            __builtin_trap();
    } else if (error.isEmpty()) {
        __builtin_trap();  // a refusal always says why
    }

    const QStringList args = parser.positionalArguments();
    const CliCommand* command = CliCommands::Find(args.value(0));
    if (!command || !command->check) return 0;
    if (command->check(parser, args.mid(1)) != kExitDone) return 0;
    // What the checks let through, as the commands then convert it.
    if (command->name == QLatin1String("voice") && parser.isSet(QStringLiteral("seconds"))) {
        const double s = parser.value(QStringLiteral("seconds")).toDouble();
        if (!std::isfinite(s) || s <= 0 || s > 600) __builtin_trap();
    }
    if (command->name == QLatin1String("status") && parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        if (parser.value(QStringLiteral("count")).toInt(&ok) < 1 || !ok) __builtin_trap();
    }
    return 0;
}
