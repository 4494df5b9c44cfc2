// save-config over eight units at once beside the same command on one unit, every unit a
// corvex-sim paced at 115200 baud, with its number table empty (the save is mostly the start
// of the processes) and with all 500 slots in use (the save is mostly line time). The wall
// time of the whole corvex-cli run is measured; the eight-unit run should stay within 1.3
// times the one-unit run.
#include "BenchSupport.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "ToolProcesses.h"

namespace {

using namespace corvex;

void SaveConfig(benchmark::State& state) {
    const int units = int(state.range(0));
    const int filled = int(state.range(1));
    std::vector<std::unique_ptr<test::SimProcess>> sims;
    QStringList ports;
    for (int i = 0; i < units; ++i) {
        sims.push_back(std::make_unique<test::SimProcess>(
            QStringList{QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--serial"),
                        QStringLiteral("CVX%1").arg(8000000 + i), QStringLiteral("--numbers"), QString::number(filled)}));
        if (sims.back()->Path().isEmpty()) {
            state.SkipWithError("corvex-sim did not start");
            return;
        }
        ports.append(sims.back()->Path());
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(units > 1 ? QStringLiteral("{serial}.txt") : QStringLiteral("unit.txt"));
    for (auto _ : state) {
        const test::CliResult r =
            test::RunCli({QStringLiteral("--port"), ports.join(QLatin1Char(',')), QStringLiteral("save-config"), file});
        if (r.exitCode != 0) {
            state.SkipWithError(r.err.constData());
            break;
        }
    }
    state.counters["units"] = units;
    state.counters["slots"] = filled;
}

BENCHMARK(SaveConfig)->ArgsProduct({{1, 8}, {0, 500}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
