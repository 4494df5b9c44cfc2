// The large "Read from device" and "Upload to device" operations of a firmware 4.21 / hardware
// 4.3 unit, through the real serial transport to the simulated unit on a pseudo-terminal served
// in this process: time per operation and frames each way.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "protocol/DeviceSettings.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"

namespace {

class SilentPrompts : public corvex::Prompts {
public:
    bool Confirm(const QString&) override { return true; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
};

void Run(benchmark::State& state, bool upload) {
    corvex::sim::SimDevice device;  // firmware 4.21, hardware 4.3
    corvex::sim::PtySimHost host(device);
    QString error;
    if (!host.Start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 linesFromUnit = 0;
    QObject::connect(&device, &corvex::sim::SimDevice::send,
                     [&linesFromUnit](const QByteArray& bytes) { linesFromUnit += bytes.count("\r\n"); });
    SilentPrompts prompts;
    corvex::Session session(prompts);
    session.SetConfigurationLoader({});
    if (!session.OpenComLink(host.SlavePath())) {
        state.SkipWithError("no link");
        return;
    }
    corvex::DeviceSettings& settings = session.Settings();
    device.ClearReceived();
    linesFromUnit = 0;
    for (auto _ : state) {
        if (!(upload ? settings.UploadSetupBtnClick() : settings.ReadSetupBtnClick())) {
            state.SkipWithError("operation failed");
            break;
        }
    }
    const double n = double(state.iterations());
    state.counters["frames_to_unit"] = double(device.Received().size()) / n;
    state.counters["frames_from_unit"] = double(linesFromUnit) / n;
    session.CloseLink();
}

void BM_ReadAll(benchmark::State& state) {
    Run(state, false);
}
void BM_UploadAll(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_ReadAll)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadAll)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
