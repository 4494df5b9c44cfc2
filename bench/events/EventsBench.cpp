// 100,000 events from corvex-sim (its own process) over a pseudo-terminal through the real
// serial code: the download, what the table holds in memory, the export to .xls, .xlsx and
// .csv (wall and CPU time), and the descriptions of one screen of rows. Then 20,000 events over
// a line paced at 115200 baud: "vs_line" is the download time over the time the line needs to
// carry every frame of it, both directions; 1.0 means the tool adds no idle time of its own.
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

#include "events/EventLog.h"
#include "events/EventsExport.h"
#include "events/EventsMT.h"
#include "session/Session.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "tool/ServiceTool.h"

namespace {

constexpr int kEvents = 100000;

// One unit and one tool for every benchmark of the run; the log is downloaded by the first.
struct Rig {
    Rig() {
        sim.start(QStringLiteral(CORVEX_SIM_PATH),
                  {QStringLiteral("--pty"), QStringLiteral("--events"), QString::number(kEvents)});
        if (sim.waitForReadyRead(10000)) port = QString::fromLocal8Bit(sim.readLine()).trimmed();
        tool = std::make_unique<corvex::ServiceTool>(prompts);
        tool->GetSession().SetConfigurationLoader(nullptr);
        linked = !port.isEmpty() && tool->GetSession().OpenComLink(port);
    }
    ~Rig() {
        tool.reset();
        sim.terminate();
        sim.waitForFinished(3000);
    }
    corvex::bench::SilentPrompts prompts;
    QProcess sim;
    QString port;
    std::unique_ptr<corvex::ServiceTool> tool;
    bool linked = false;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void BM_Download100k(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.linked) {
        state.SkipWithError("no link to corvex-sim");
        return;
    }
    corvex::EventLog& log = rig.tool->Events();
    const qint64 rssBefore = corvex::bench::StatusKiB("VmRSS:");
    for (auto _ : state) {
        const corvex::EventLog::Outcome out = log.Download();
        if (!out.ok() || out.events != kEvents) {
            state.SkipWithError("download incomplete");
            return;
        }
    }
    state.counters["events"] = kEvents;
    state.counters["model_MiB"] = double(log.Model().ApproximateBytes()) / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = double(corvex::bench::StatusKiB("VmRSS:") - rssBefore) / 1024.0;
    state.counters["peak_rss_MiB"] = double(corvex::bench::StatusKiB("VmHWM:")) / 1024.0;
    state.counters["events/s"] = benchmark::Counter(double(state.iterations()) * kEvents, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Download100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Export(benchmark::State& state, corvex::EventsExport::Format format) {
    Rig& rig = TheRig();
    const corvex::EventsMT& model = rig.tool->Events().Model();
    if (model.Count() != kEvents) {
        state.SkipWithError("run BM_Download100k first");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.") + corvex::EventsExport::Extension(format));
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    double cpuSeconds = 0;
    double firstSeconds = -1;
    for (auto _ : state) {
        QString error;
        const double start = cpu();
        if (!corvex::EventsExport::Write(model, path, format, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const double spent = cpu() - start;
        if (firstSeconds < 0) firstSeconds = spent;
        cpuSeconds += spent;
    }
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    // Every thread of the process, the library's own included.
    state.counters["process_cpu_s"] = cpuSeconds / double(state.iterations());
    // The first of the run: what a user's one export costs, the library's pages and the heap
    // not yet warm when it is the first export of the process.
    state.counters["first_cpu_s"] = firstSeconds;
}
void BM_ExportXls(benchmark::State& s) { Export(s, corvex::EventsExport::Format::Xls); }
void BM_ExportXlsx(benchmark::State& s) { Export(s, corvex::EventsExport::Format::Xlsx); }
void BM_ExportCsv(benchmark::State& s) { Export(s, corvex::EventsExport::Format::Csv); }
BENCHMARK(BM_ExportXls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What a repaint of one screen (40 rows, every column) costs, wherever it is in the log.
void BM_OneScreenOfRows(benchmark::State& state) {
    corvex::EventsMT& model = TheRig().tool->Events().Model();
    if (model.Count() != kEvents) {
        state.SkipWithError("run BM_Download100k first");
        return;
    }
    int first = 0;
    for (auto _ : state) {
        for (int r = first; r < first + 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c), Qt::DisplayRole));
        first = (first + 7919) % (kEvents - 40);
    }
}
BENCHMARK(BM_OneScreenOfRows)->Unit(benchmark::kMicrosecond);

// 20,000 events from the unit on a pseudo-terminal paced at 115200 baud, in this process.
void BM_Download20k_Pty115200(benchmark::State& state) {
    constexpr int kCount = 20000;
    constexpr int kBaud = 115200;
    corvex::sim::SimDevice device;
    device.Options().eventCount = kCount;
    corvex::sim::PtySimHost host(device);
    if (!corvex::bench::StartPaced(host, kBaud, state)) return;
    corvex::bench::SilentPrompts prompts;
    corvex::ServiceTool tool(prompts);
    corvex::Session& session = tool.GetSession();
    session.SetConfigurationLoader(nullptr);
    if (!session.OpenComLink(host.SlavePath())) {
        state.SkipWithError("no link to the simulated unit");
        return;
    }
    double seconds = 0, lineSeconds = 0;
    for (auto _ : state) {
        host.ResetCounters();
        QElapsedTimer t;
        t.start();
        const corvex::EventLog::Outcome out = tool.Events().Download();
        const double s = double(t.nsecsElapsed()) / 1e9;
        if (!out.ok() || out.events != kCount) {
            state.SkipWithError("download incomplete");
            return;
        }
        seconds += s;
        lineSeconds += double(host.BytesIn() + host.BytesOut()) * 10 / kBaud;
        state.SetIterationTime(s);
    }
    session.CloseLink();
    state.counters["download_s"] = seconds / double(state.iterations());
    state.counters["line_s"] = lineSeconds / double(state.iterations());
    state.counters["vs_line"] = seconds / lineSeconds;
}
BENCHMARK(BM_Download20k_Pty115200)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
