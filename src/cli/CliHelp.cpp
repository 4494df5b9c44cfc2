/*
 * Builds the help texts of corvex-cli and the option lists its parser needs. Main lists the
 * registered commands under task groups, then any others by name, followed by the common options
 * and, on request, the simulated unit's options taken from Qt's own help text. Command gives one
 * command's usage, options and example, with ports named as the running system names them.
 * AddAllOptions and OptionNames gather the common options, each command's own and the simulator's,
 * and Nearest picks the closest of such names to a mistyped word.
 */
#include "cli/CliHelp.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>

#include "cli/CliCommand.h"
#include "cli/CliSystemNames.h"
#include "cli/Fleet.h"
#include "sim/SimOptionsCli.h"

namespace corvex {
namespace {

// The commands by task, in the order a technician meets them; a command not named here is
// listed under "Other commands".
struct Group {
    // Printed as "<title> commands:".
    const char* title;
    // Names that CliCommands::Find does not know are skipped, so a group shows only registered
    // commands, and a group left with none prints nothing.
    QStringList commands;
    // May hold "--port PORT", which InSystemNames replaces before it is printed.
    const char* example;
};

const QList<Group>& Groups() {
    static const QList<Group> groups{
        {"Unit", {"ports", "identify", "restart", "factory-reset"}, "corvex-cli --port PORT identify"},
        {"Settings", {"read", "upload"}, "corvex-cli --port usb read --out unit.json"},
        {"Files", {"save-config", "load-config", "diff", "script", "report"}, "corvex-cli --port usb load-config site.txt --upload"},
        {"Operation", {"status", "output", "events", "clock", "voice"}, "corvex-cli --port usb events --out events.xlsx"},
        {"Commissioning", {"check"}, "corvex-cli --port usb check --json"},
        {"Firmware", {"firmware"}, "corvex-cli --port usb firmware unit-4.21.dat"},
    };
    return groups;
}

// "PORT" in an example is a serial port as this system names it.
QString InSystemNames(QString example) {
    // Only the exact text "--port PORT" is replaced; examples written with "--port usb" are left
    // as they are.
    return example.replace(QLatin1String("--port PORT"), QStringLiteral("--port ") + CliSystemNames::ExamplePort());
}

QString ExampleOf(const QString& command) {
    // A command without an entry here gets no Example section in Command.
    static const QList<std::pair<const char*, const char*>> examples{
        {"ports", "corvex-cli ports"},
        {"identify", "corvex-cli --port PORT identify --json"},
        {"restart", "corvex-cli --port usb restart"},
        {"factory-reset", "corvex-cli --port usb --yes factory-reset"},
        {"read", "corvex-cli --port usb read --out unit.json"},
        {"upload", "corvex-cli --port usb upload --from unit.json"},
        {"save-config", "corvex-cli --port usb save-config site.txt"},
        {"load-config", "corvex-cli --port usb load-config site.txt --upload"},
        {"diff", "corvex-cli --port usb diff site.txt"},
        {"script", "corvex-cli --port usb script - < lines.txt"},
        {"report", "corvex-cli --port usb report visit.pdf --technician \"I. Petrov\" --compare site.txt"},
        {"status", "corvex-cli --port usb status --watch --count 10"},
        {"check", "corvex-cli --port usb check --language lt"},
        {"output", "corvex-cli --port usb output 1 on"},
        {"events", "corvex-cli --port usb events --out events.xlsx --lang ENG"},
        {"clock", "corvex-cli --port usb clock --set now"},
        {"voice", "corvex-cli --port usb voice record --seconds 10"},
        {"firmware", "corvex-cli --port usb firmware unit-4.21.dat"},
    };
    for (const auto& [name, example] : examples)
        if (command == QLatin1String(name)) return InSystemNames(QLatin1String(example));
    return {};
}

// The names are padded to width so that the descriptions line up; a name of width characters or
// more goes alone on its line, and its description follows on the next line at the same column (2
// + width + 1) as the others.
QString OptionLine(const QCommandLineOption& o, int width) {
    QString names = QStringLiteral("--") + o.names().first();
    if (!o.valueName().isEmpty()) names += QLatin1Char(' ') + o.valueName();
    if (names.size() >= width) return QStringLiteral("  %1\n  %2 %3\n").arg(names, QString(width, QLatin1Char(' ')), o.description());
    // A negative field width pads the names on the right, so they stay left-aligned.
    return QStringLiteral("  %1 %2\n").arg(names, -width).arg(o.description());
}

// The simulated unit's options as Qt lays them out, without the usage line above them.
QString SimOptionsText() {
    // A parser of its own, so its help text holds only the simulator's options.
    QCommandLineParser sim;
    sim::AddSimOptions(sim);
    QString text = sim.helpText();
    const qsizetype options = text.indexOf(QLatin1String("Options:\n"));
    // 9 is the length of "Options:\n", so the text starts at the first option line; without that
    // heading the whole text is kept.
    if (options >= 0) text = text.mid(options + 9);
    // The marker is dropped because everything under this heading belongs to the simulated unit.
    return text.remove(QStringLiteral("[simulated unit only] "));
}

}  // namespace

QList<QCommandLineOption> CliHelp::CommonOptions() {
    // This order is the order of the Options section in Main.
    return {
        {QStringLiteral("port"),
         QStringLiteral("The unit's serial port (%1), 'usb' for the first unit on USB, 'usb:SERIAL' for "
                        "that unit, 'demo' for a simulated unit in this program (on a pseudo-terminal; in memory on Windows), "
                        "'demo-usb' for one on an "
                        "in-memory USB link. Many units at once: a list (a,b), a glob ('%2') or 'usb:all'.")
             .arg(CliSystemNames::ExamplePort(), CliSystemNames::ExampleGlob()),
         QStringLiteral("PORT")},
        {QStringLiteral("json"), QStringLiteral("Print JSON.")},
        {QStringLiteral("monitor"), QStringLiteral("Echo the communication monitor to stderr.")},
        {QStringLiteral("yes"), QStringLiteral("Answer every question with yes.")},
        {QStringLiteral("no"), QStringLiteral("Answer every question with no.")},
        {QStringLiteral("config"),
         QStringLiteral("The settings file the firmware keys are read from (default: the window's, %1).")
             .arg(CliSystemNames::SettingsFile()),
         QStringLiteral("FILE")},
        {QStringLiteral("verbose"), QStringLiteral("Print the developer diagnostics as well.")},
        Fleet::Options()[0],
        Fleet::Options()[1],
        {QStringLiteral("help-all"), QStringLiteral("Show this help with the simulated unit's options.")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help; 'corvex-cli help CMD' for a command.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version.")},
    };
}

void CliHelp::AddAllOptions(QCommandLineParser& parser) {
    // The common options go first; a command option whose first name was already added is skipped,
    // so several commands may list the same option and the parser still gets it once.
    for (const QCommandLineOption& o : CommonOptions()) parser.addOption(o);
    QStringList seen;
    for (const CliCommand& c : CliCommands::All())
        for (const QCommandLineOption& o : c.options)
            if (!seen.contains(o.names().first())) {
                seen.append(o.names().first());
                parser.addOption(o);
            }
    // Added whatever the port, so the simulator's options always parse even though they only
    // matter for a simulated unit.
    sim::AddSimOptions(parser);  // for --port demo
}

QString CliHelp::Main(bool simOptions) {
    QString text = QStringLiteral(
        "Usage: corvex-cli --port PORT COMMAND [ARGS] [options]\n"
        "       corvex-cli help COMMAND\n\n"
        "Corvex Service Tool from the command line: configure and service Corvex GSM units.\n"
        "Progress goes to stderr; Ctrl+C stops a long operation after the current request.\n");
    // Starts with every command; grouped ones are taken out, and what remains is listed under
    // "Other".
    QList<const CliCommand*> left;
    // The longest command name, so that summaries line up across all the groups.
    int width = 0;
    for (const CliCommand& c : CliCommands::All()) {
        left.append(&c);
        width = std::max(width, int(c.name.size()));
    }
    // An empty list prints no heading at all.
    const auto listed = [&](const QString& title, const QList<const CliCommand*>& commands, const QString& example) {
        if (commands.isEmpty()) return;
        text += QStringLiteral("\n%1 commands:\n").arg(title);
        for (const CliCommand* c : commands) text += QStringLiteral("  %1  %2\n").arg(c->name, -width).arg(c->summary);
        if (!example.isEmpty()) text += QStringLiteral("  Example: %1\n").arg(example);
    };
    for (const Group& g : Groups()) {
        QList<const CliCommand*> inGroup;
        for (const QString& name : g.commands)
            if (const CliCommand* c = CliCommands::Find(name)) {
                inGroup.append(c);
                // Find returns the address of the entry in the registry, the same pointer appended
                // to left, so removeOne finds and drops it.
                left.removeOne(c);
            }
        listed(QLatin1String(g.title), inGroup, InSystemNames(QLatin1String(g.example)));
    }
    // Sorted by name so that the "Other" list does not depend on the order in which the files
    // registered their commands.
    std::sort(left.begin(), left.end(), [](const CliCommand* a, const CliCommand* b) { return a->name < b->name; });
    listed(QStringLiteral("Other"), left, {});

    text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption& o : CommonOptions()) {
        // The options with a short name are shown as "-h, --help" and "-v, --version"; OptionLine
        // would print only the first name with two dashes.
        if (o.names().contains(QStringLiteral("h")) || o.names().contains(QStringLiteral("v"))) {
            text += QStringLiteral("  %1 %2\n").arg(QStringLiteral("-%1, --%2").arg(o.names()[0], o.names()[1]), -17).arg(o.description());
            continue;
        }
        text += OptionLine(o, 17);
    }
    text += QStringLiteral("A command's own options: corvex-cli help COMMAND.\n");
    // Without simOptions, only a pointer to --help-all is printed.
    if (simOptions)
        text += QStringLiteral("\nOptions of the simulated unit (--port demo or demo-usb):\n") + SimOptionsText();
    else
        text += QStringLiteral("The simulated unit's options: corvex-cli --help-all.\n");
    text += QStringLiteral("\nExit codes: 0 done, 1 unit or link failure, 2 usage or bad input, 3 declined, "
                           "130 stopped with Ctrl+C.");
    return text;
}

QString CliHelp::Command(const CliCommand& c) {
    // Only a command that needs a unit shows "--port PORT" in its usage; the summary gets its
    // closing full stop here.
    QString text = QStringLiteral("Usage: corvex-cli %1%2 [options]\n\n%3.\n")
                       .arg(c.needsUnit ? QStringLiteral("--port PORT ") : QString(), c.name, c.summary);
    if (!c.options.isEmpty()) text += QStringLiteral("\nOptions of %1:\n").arg(c.name);
    // Each option takes two lines: its first name with any value name, then its description
    // indented by six spaces.
    for (const QCommandLineOption& o : c.options)
        text += QStringLiteral("  --%1%2\n      %3\n")
                    .arg(o.names().first(), o.valueName().isEmpty() ? QString() : QLatin1Char(' ') + o.valueName(),
                         o.description());
    if (const QString example = ExampleOf(c.name); !example.isEmpty())
        text += QStringLiteral("\nExample:\n  %1\n").arg(example);
    text += QStringLiteral("\nEvery command also takes --port, --json, --monitor, --yes or --no, --config, --verbose "
                           "(see corvex-cli --help).\n"
                           "Exit codes: 0 done, 1 unit or link failure, 2 usage or bad input, 3 declined, "
                           "130 stopped with Ctrl+C.");
    return text;
}

QStringList CliHelp::OptionNames() {
    QStringList names;
    // Every name of an option counts, short ones such as "h" and "v" included.
    for (const QCommandLineOption& o : CommonOptions()) names += o.names();
    for (const CliCommand& c : CliCommands::All())
        for (const QCommandLineOption& o : c.options) names += o.names();
    // Captures the long name from each line of the simulator's help that starts with whitespace
    // and "--".
    static const QRegularExpression simOption(QStringLiteral("^\\s+--([a-z0-9-]+)"), QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : simOption.globalMatch(SimOptionsText())) names += m.captured(1);
    // Duplicates arise because several commands may carry the same option.
    names.removeDuplicates();
    return names;
}

// Returns the candidate closest to word, or an empty string when none is close enough or there are
// no candidates.
QString CliHelp::Nearest(const QString& word, const QStringList& candidates) {
    // Edit distance, with a swap of two neighbours counted as one edit ("raed" for "read").
    const auto distance = [](const QString& a, const QString& b) {
        const int n = int(a.size()), m = int(b.size());
        QList<QList<int>> d(n + 1, QList<int>(m + 1, 0));
        for (int i = 0; i <= n; ++i) d[i][0] = i;
        for (int j = 0; j <= m; ++j) d[0][j] = j;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= m; ++j) {
                const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
                // Each cell is the cheapest of deleting, inserting or replacing one character,
                // counting from the shorter prefixes.
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                // Two neighbouring characters in swapped order cost one edit from two cells back:
                // "raed" against "read" comes out as 1, not 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[n][m];
    };
    // Only the typed word is lowercased; the candidates are compared as given.
    const QString typed = word.toLower();
    QString best;
    int bestDistance = 0;
    for (const QString& c : candidates) {
        // A start of a longer name ("fact" for factory-reset) is as good as one edit.
        const int dist = typed.size() >= 3 && c.startsWith(typed) ? 1 : distance(typed, c);
        // The strict comparison keeps the earliest of equally close candidates, so the order of
        // candidates decides ties.
        if (best.isEmpty() || dist < bestDistance) {
            best = c;
            bestDistance = dist;
        }
    }
    // One edit per three typed characters, at least one: "raed" (4) allows 1, a 7-letter word
    // allows 2.
    const int allowed = std::max(1, int(typed.size()) / 3);
    // With no candidates, best stays empty and that empty string is what is returned.
    return bestDistance <= allowed ? best : QString();
}

}  // namespace corvex
