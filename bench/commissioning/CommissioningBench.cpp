// The commissioning page's cost. (1) corvex-sim sends 100 status frames a second over a
// pseudo-terminal for 20 s into the window, once with the commissioning page shown and its curves
// running, once with another page shown: the window process's CPU time each way and their ratio.
// (2) The visit's record is fed an hour of frames at 100 a second (and then nine hours at one a
// second) as fast as it takes them: the memory it holds and the process's resident memory.
// Prints the figures; a small timed program, not a test.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

#include "app/CommissioningView.h"
#include "app/CurveWidget.h"
#include "app/TQVServMainF.h"
#include "BenchSupport.h"
#include "status/StatusFrame.h"

using namespace corvex;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long RssKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

struct Figures {
    double cpu = 0;
    double seconds = 0;
    int frames = 0;
    int samples = 0;
    int repaints = 0;
};

Figures Run(bool viewOpen, int durationMs) {
    QProcess sim;
    sim.start(QStringLiteral(CORVEX_SIM_PATH),
              {QStringLiteral("--pty"), QStringLiteral("--status-interval"), QStringLiteral("10"),
               QStringLiteral("--signal-wander"), QStringLiteral("--toggle-input"), QStringLiteral("1:2000")});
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
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("Tabset"));
    auto* view = window.findChild<CommissioningView*>(QStringLiteral("CommissioningView"));
    if (viewOpen)
        window.findChild<QAction*>(QStringLiteral("CommissioningMI"))->trigger();
    else
        tabs->setCurrentWidget(window.TabPage(QStringLiteral("SetupTab")));
    if (viewOpen) view->StartBtnClick();
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    int frames = 0;
    QObject::connect(&window.GetTool().Status(), &LiveStatus::frameReceived, [&frames] { ++frames; });
    const int repaints0 = view->SignalCurve()->Repaints() + view->VoltsCurve()->Repaints();
    const double cpu0 = CpuSeconds();
    QElapsedTimer total;
    total.start();
    QEventLoop loop;
    QTimer::singleShot(durationMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    f.cpu = CpuSeconds() - cpu0;
    f.seconds = double(total.elapsed()) / 1000;
    f.frames = frames;
    f.samples = int(view->Record().Samples().size());
    f.repaints = view->SignalCurve()->Repaints() + view->VoltsCurve()->Repaints() - repaints0;
    window.GetSession().CloseLink();
    sim.terminate();
    sim.waitForFinished(3000);
    return f;
}

void Print(const char* name, const Figures& f) {
    std::printf("%-7s %5.1f s  %5d frames (%4.0f/s)  CPU %6.3f s (%4.1f %% of one core)  %4d samples  %4d curve repaints\n",
                name, f.seconds, f.frames, f.frames / qMax(f.seconds, 0.001), f.cpu,
                100 * f.cpu / qMax(f.seconds, 0.001), f.samples, f.repaints);
}

void Memory() {
    VisitRecord record;
    record.Start();
    StatusState s;
    s.hasSignal = s.hasSupply = s.hasBattery = s.hasStepup = s.hasOnboard = true;
    s.lastFrameHadBits = true;
    s.supply = 12.1;
    s.battery = 4.05;
    s.stepup = 12;
    s.onboard = 3.9;
    const long rss0 = RssKb();
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer t;
    t.start();
    // An hour at 100 frames a second.
    for (int i = 0; i < 3600 * 100; ++i) {
        s.signal = 40 + i % 50;
        s.inputs = (i / 5000) & 1;
        record.Take(s, ms);
        ms += 10;
        if ((i + 1) % (600 * 100) == 0)
            std::printf("after %3d min at 100 frames/s: %6d samples, %7.1f KB held, RSS +%ld KB\n", (i + 1) / 6000,
                        int(record.Samples().size()), record.ApproximateBytes() / 1024.0, RssKb() - rss0);
    }
    const double hourMs = double(t.elapsed());
    // Nine more hours at one a second: the record stays at its eight hours.
    for (int i = 0; i < 9 * 3600; ++i) {
        record.Take(s, ms);
        ms += 1000;
    }
    std::printf("after 10 h: %6d samples (at most %d), %7.1f KB held, RSS +%ld KB; the hour of 360,000 frames took "
                "%.0f ms\n",
                int(record.Samples().size()), VisitRecord::kMaxSamples, record.ApproximateBytes() / 1024.0,
                RssKb() - rss0, hourMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvex-commissioning-bench"));
    QStandardPaths::setTestModeEnabled(true);
    const int ms = argc > 1 ? QByteArray(argv[1]).toInt() * 1000 : 20000;
    const Figures closed = Run(false, ms);
    const Figures open = Run(true, ms);
    Print("closed", closed);
    Print("open", open);
    std::printf("CPU open / closed: %.2f\n", open.cpu / qMax(closed.cpu, 1e-6));
    Memory();
    return 0;
}
