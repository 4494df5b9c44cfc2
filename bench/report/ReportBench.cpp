// The service report of a 4.21 unit with every phone slot in use (500) and 100 events, through
// the real serial code against the simulated unit on a pseudo-terminal paced at 115200 baud
// (10 bits a byte) in both directions. "vs_line" is the time the report takes to read over the
// time the paced line needs to carry every frame of it; 1.0 means the tool adds no idle time of
// its own. Drawing the PDF is measured apart ("pdf_s").
//
// Then the report of a unit with 1,000,000 events with the newest 100,000 in it, from corvex-sim
// in its own process: the peak memory of the tool ("peak_rss_MiB", the goal is under 300) and
// the PDF's pages (the goal is under 1,000), with the time to read and to draw it.
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>

#include "report/ReportBuilder.h"
#include "reportpdf/ReportPdf.h"
#include "session/Session.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimNumbers.h"
#include "tool/ServiceTool.h"

namespace {

using namespace corvex;

constexpr int kBaud = 115200;

// CPU time of the process: on a loaded machine the wall-clock figures grow with the load, this
// does not.
double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

sim::SimOptions FullUnit() {
    sim::SimOptions o;
    o.firmware = 4.21;
    o.hardware = 4.3;
    o.filledSlots = sim::SimNumbers::kSlots;
    o.eventCount = 100;
    o.deviceName = QStringLiteral("Асансьор №3 Младост");
    return o;
}

void BM_ServiceReport500Slots100Events_Pty115200(benchmark::State& state) {
    sim::SimDevice device(FullUnit());
    sim::PtySimHost host(device);
    if (!bench::StartPaced(host, kBaud, state)) return;
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    session.SetConfigurationLoader(nullptr);
    QTemporaryDir dir;
    double reportSeconds = 0, lineSeconds = 0, pdfSeconds = 0, reportCpu = 0, pdfCpu = 0;
    qint64 frameBytes = 0;
    int pages = 0;
    for (auto _ : state) {
        if (!session.OpenComLink(host.SlavePath())) {
            state.SkipWithError("no link to the simulated unit");
            break;
        }
        host.ResetCounters();
        QElapsedTimer t;
        t.start();
        double cpu = CpuSeconds();
        const ServiceReport report = ReportBuilder(tool).Make(ReportOptions{});
        const double seconds = t.nsecsElapsed() / 1e9;
        reportCpu += CpuSeconds() - cpu;
        const qint64 bytes = host.BytesIn() + host.BytesOut();
        session.CloseLink();
        if (!report.FailedSections().isEmpty() || report.numberTable.rows.size() != sim::SimNumbers::kSlots) {
            state.SkipWithError(qPrintable(QStringLiteral("not read: ") + report.FailedSections().join(QStringLiteral(", "))));
            break;
        }
        t.restart();
        cpu = CpuSeconds();
        QString error;
        if (!ReportPdf::Write(report, dir.filePath(QStringLiteral("report.pdf")), &error, &pages)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        pdfSeconds += t.nsecsElapsed() / 1e9;
        pdfCpu += CpuSeconds() - cpu;
        reportSeconds += seconds;
        frameBytes += bytes;
        lineSeconds += double(bytes) * 10 / kBaud;
        state.SetIterationTime(seconds);
    }
    if (state.iterations() == 0 || lineSeconds == 0) return;
    const double n = double(state.iterations());
    state.counters["report_s"] = reportSeconds / n;
    state.counters["line_s"] = lineSeconds / n;
    state.counters["vs_line"] = reportSeconds / lineSeconds;
    state.counters["frame_bytes"] = double(frameBytes) / n;
    state.counters["pdf_s"] = pdfSeconds / n;
    state.counters["pdf_cpu_s"] = pdfCpu / n;
    state.counters["report_cpu_s"] = reportCpu / n;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ServiceReport500Slots100Events_Pty115200)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

constexpr int kLogEvents = 1000000;
constexpr int kReportEvents = 100000;

void BM_ServiceReport1MEventsLast100k(benchmark::State& state) {
    // The peak of the benchmark before is not this one's.
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly)) clear.write("5");
    QProcess sim;
    sim.start(QStringLiteral(CORVEX_SIM_PATH), {QStringLiteral("--pty"), QStringLiteral("--events"),
                                                QString::number(kLogEvents), QStringLiteral("--numbers"),
                                                QStringLiteral("500")});
    QString port;
    if (sim.waitForReadyRead(10000)) port = QString::fromLocal8Bit(sim.readLine()).trimmed();
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    session.SetConfigurationLoader(nullptr);
    if (port.isEmpty() || !session.OpenComLink(port)) {
        state.SkipWithError("no link to corvex-sim");
        return;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    double readSeconds = 0, pdfSeconds = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ReportOptions o;
        o.lastEvents = kReportEvents;
        const ServiceReport report = ReportBuilder(tool).Make(o);
        readSeconds = t.nsecsElapsed() / 1e9;
        if (report.eventList.size() != kReportEvents) {
            state.SkipWithError(qPrintable(QStringLiteral("not read: ") + report.FailedSections().join(QStringLiteral(", "))));
            break;
        }
        t.restart();
        QString error;
        if (!ReportPdf::Write(report, pdf, &error, &pages)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        pdfSeconds = t.nsecsElapsed() / 1e9;
    }
    session.CloseLink();
    sim.terminate();
    sim.waitForFinished(3000);
    state.counters["read_s"] = readSeconds;
    state.counters["pdf_s"] = pdfSeconds;
    state.counters["pages"] = pages;
    state.counters["pdf_MiB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = double(bench::StatusKiB("VmHWM:")) / 1024.0;
}
BENCHMARK(BM_ServiceReport1MEventsLast100k)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The PDF is drawn with Qt's fonts, which need a GUI application; no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
