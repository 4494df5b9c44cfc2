// The window under a flood of status frames: corvex-sim sends 1,000 frames a second (10 every
// 10 ms, input 1 changing every half second) over a pseudo-terminal for 10 s while a 5 ms
// heartbeat timer measures how long the event loop was kept from running. A quiet run of the
// same length gives the baseline. Prints the figures; a small timed program, not a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/StatusPanel.h"
#include "app/TQVServMainF.h"
#include "BenchSupport.h"

using namespace corvex;

namespace {

// Results of one run; the frame and repaint counts cover only the timed loop, and the two stall
// fields are in milliseconds beyond the 5 ms beat.
struct Figures {
    int frames = 0;
    int refreshes = 0;
    double seconds = 0;
    double longestStallMs = 0;
    double p99StallMs = 0;
};

// Starts corvex-sim on a pseudo-terminal, takes its port from the first line it prints within 10
// s, opens the main window on that port, then runs a nested event loop for durationMs while a
// heartbeat records lateness. If the simulator or the link fails to start, it returns zeroed
// Figures.
Figures Run(const QStringList& simArgs, int durationMs) {
    QProcess sim;
    sim.start(QStringLiteral(CORVEX_SIM_PATH), QStringList{QStringLiteral("--pty")} + simArgs);
    QString port;
    if (sim.waitForReadyRead(10000)) port = QString::fromLocal8Bit(sim.readLine()).trimmed();
    Figures f;
    if (port.isEmpty()) {
        std::fprintf(stderr, "corvex-sim did not start\n");
        return f;
    }
    bench::SilentPrompts prompts;
    TQVServMainF window(&prompts);
    window.show();
    if (!window.OpenComPort(port)) {
        std::fprintf(stderr, "no link to corvex-sim\n");
        return f;
    }
    auto* panel = window.findChild<StatusPanel*>(QStringLiteral("StatusPanel"));
    // Counters are read here so that frames seen while the link was opening are subtracted out.
    const int frames0 = panel->FramesSeen(), refreshes0 = panel->Refreshes();

    constexpr int kBeatMs = 5;
    std::vector<double> stalls;
    QElapsedTimer clock, total;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(kBeatMs);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // Stall is the time since the last beat minus the 5 ms interval, floored at zero: a beat
        // that fires 7.3 ms after the previous one records 2.3 ms.
        stalls.push_back(qMax(0.0, double(clock.nsecsElapsed()) / 1e6 - kBeatMs));
        clock.restart();
    });
    QEventLoop loop;
    // The loop quits after durationMs, and the heartbeat only fires while the loop runs.
    QTimer::singleShot(durationMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    total.start();
    clock.start();
    beat.start();
    loop.exec();
    beat.stop();
    f.seconds = double(total.elapsed()) / 1000;
    f.frames = panel->FramesSeen() - frames0;
    f.refreshes = panel->Refreshes() - refreshes0;
    std::sort(stalls.begin(), stalls.end());
    if (!stalls.empty()) {
        f.longestStallMs = stalls.back();
        // Nearest-rank index on the sorted stalls: 2,000 beats give index floor(1999 × 0.99) =
        // 1979.
        f.p99StallMs = stalls[size_t(double(stalls.size() - 1) * 0.99)];
    }
    window.GetSession().CloseLink();
    sim.terminate();
    sim.waitForFinished(3000);
    return f;
}

void Print(const char* name, const Figures& f) {
    // Rates divide by at least 0.001 s, so a run that failed early prints 0/s instead of dividing
    // by zero.
    std::printf("%-6s %6.1f s  %6d frames (%6.0f/s)  %5d panel repaints (%5.1f/s)  longest stall %6.2f ms  p99 %5.2f ms\n",
                name, f.seconds, f.frames, f.frames / qMax(f.seconds, 0.001), f.refreshes,
                f.refreshes / qMax(f.seconds, 0.001), f.longestStallMs, f.p99StallMs);
}

}  // namespace

int main(int argc, char** argv) {
    // An offscreen platform is used when none is given, so the window needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvex-status-bench"));
    // Keeps the window's stored settings in Qt's test locations instead of the user's.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList unit{QStringLiteral("--fw"), QStringLiteral("4.21"), QStringLiteral("--hw"), QStringLiteral("4.2")};
    Print("quiet", Run(unit, 3000));
    Print("flood", Run(unit + QStringList{QStringLiteral("--status-interval"), QStringLiteral("10"),
                                          QStringLiteral("--status-burst"), QStringLiteral("10"),
                                          QStringLiteral("--toggle-input"), QStringLiteral("1:500")},
                       10000));
    return 0;
}
