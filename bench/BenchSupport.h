#pragma once

// Shared pieces of the benchmarks: quiet prompts and the common main (the raw pseudo-terminal
// echo that the serial figures are compared with is in PtyEcho.h).
#include <QCoreApplication>
#include <QFile>

#include <cstring>

#include <benchmark/benchmark.h>

#include "session/Prompts.h"
#ifndef _WIN32
#include "sim/PtySimHost.h"
#endif

namespace corvex::bench {

// Resident (VmRSS:) or peak resident (VmHWM:) memory of this process in KiB; 0 where the system
// does not say.
inline qint64 StatusKiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

class SilentPrompts : public Prompts {
public:
    bool Confirm(const QString&) override { return true; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
};

#ifndef _WIN32
// The simulated unit on a pseudo-terminal paced at `baud`; when it cannot start, the benchmark is
// skipped with the reason.
inline bool StartPaced(sim::PtySimHost& host, int baud, benchmark::State& state) {
    host.SetBaud(baud);
    QString error;
    if (host.Start(&error)) return true;
    state.SkipWithError(qPrintable(error));
    return false;
}
#endif

// The tool's waits run a Qt event loop, so every benchmark program has an application object.
inline int RunBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace corvex::bench
