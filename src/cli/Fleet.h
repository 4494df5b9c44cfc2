#pragma once

#include <QCommandLineParser>
#include <QStringList>

namespace corvex {

// What a run over many units does once its arguments are checked.
struct FleetPlan {
    QStringList ports;     // one a unit, expanded
    QStringList unitArgs;  // what each unit gets besides its port
    QString report;
    bool monitor = false;
};

// Many units at once: one command over a list of ports, each unit in a thread of its own with
// its own link, a line per unit as it ends and one report.
class Fleet {
public:
    // The arguments (without the program's name) name several units (a list, a glob, usb:all,
    // --ports-from) or ask for a --report.
    static bool Handles(const QStringList& arguments);
    // --ports-from and --report: common options of every command, for the program's help.
    static QList<QCommandLineOption> Options();
    static void AddOptions(QCommandLineParser& parser);
    // Checks the arguments and the ports; the arguments with the program's name. Returns the exit
    // code when the run ends here (bad input), else -1 with *plan set.
    static int Prepare(const QStringList& arguments, FleetPlan* plan);
    // Runs the plan with the application in place: every unit in a thread of this process, so a
    // unit costs no program start. Returns the exit code.
    static int Execute(const FleetPlan& plan);
};

}  // namespace corvex
