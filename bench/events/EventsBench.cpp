// 100,000 events from corvex-sim (its own process) over a pseudo-terminal through the real
// serial code: the download, what the table holds in memory, the export to .xls, .xlsx and
// .csv, and the descriptions of one screen of rows.
#include "BenchSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "events/EventLog.h"
#include "events/EventsExport.h"
#include "events/EventsMT.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace {

constexpr int kEvents = 100000;

// Resident and peak resident memory of this process in KiB.
qint64 StatusKiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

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
    const qint64 rssBefore = StatusKiB("VmRSS:");
    for (auto _ : state) {
        const corvex::EventLog::Outcome out = log.Download();
        if (!out.ok() || out.events != kEvents) {
            state.SkipWithError("download incomplete");
            return;
        }
    }
    state.counters["events"] = kEvents;
    state.counters["model_MiB"] = double(log.Model().ApproximateBytes()) / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = double(StatusKiB("VmRSS:") - rssBefore) / 1024.0;
    state.counters["peak_rss_MiB"] = double(StatusKiB("VmHWM:")) / 1024.0;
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
    for (auto _ : state) {
        QString error;
        if (!corvex::EventsExport::Write(model, path, format, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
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

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
