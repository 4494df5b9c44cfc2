#pragma once

#include <QCommandLineParser>
#include <QStringList>

namespace corvex {

// Many units at once: one command over a list of ports, each unit in a process of its own (this
// program again, with one port), a line per unit as it ends and one report.
class Fleet {
public:
    // The arguments (without the program's name) name several units (a list, a glob, usb:all,
    // --ports-from), ask for a --report, or are one unit's part of such a run.
    static bool Handles(const QStringList& arguments);
    // --ports-from and --report, for the program's help.
    // --ports-from and --report: common options of every command.
    static QList<QCommandLineOption> Options();
    static void AddOptions(QCommandLineParser& parser);
    // Runs it; the arguments with the program's name. Returns the exit code.
    static int Run(const QStringList& arguments);
};

}  // namespace corvex
