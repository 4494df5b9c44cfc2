// The large "Read from device" and "Upload to device" operations of a firmware 4.21 / hardware
// 4.3 unit, through the real serial transport to the simulated unit on a pseudo-terminal served
// in this process: time per operation and frames each way.
#include "BenchSupport.h"

#include "settings/DeviceSettings.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"

namespace {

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
    corvex::bench::SilentPrompts prompts;
    corvex::ServiceTool sessionTool(prompts);
    corvex::Session& session = sessionTool.GetSession();
    session.SetConfigurationLoader({});
    if (!session.OpenComLink(host.SlavePath())) {
        state.SkipWithError("no link");
        return;
    }
    corvex::DeviceSettings& settings = sessionTool.Settings();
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

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
