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

// Many units at once: one command over a list of ports, each unit in a process of its own (a
// fork of this program, with one port), a line per unit as it ends and one report.
class Fleet {
public:
    // The arguments (without the program's name) name several units (a list, a glob, usb:all,
    // --ports-from), ask for a --report, or are one unit's part of such a run.
    static bool Handles(const QStringList& arguments);
    // --ports-from and --report: common options of every command, for the program's help.
    static QList<QCommandLineOption> Options();
    static void AddOptions(QCommandLineParser& parser);
    // Checks the arguments and the ports with the application in place; the arguments with the
    // program's name. Returns the exit code when the run ends here (bad input, or the arguments
    // were one unit's part, run at once), else -1 with *plan set.
    static int Prepare(const QStringList& arguments, FleetPlan* plan);
    // Runs the plan once the application that prepared it is gone: every unit starts as a fork of
    // this process, before the run makes its own application to watch them, so a unit costs no
    // program start. argc and argv are main's, for the applications. Returns the exit code.
    static int Execute(const FleetPlan& plan, int& argc, char** argv);
};

}  // namespace corvex
