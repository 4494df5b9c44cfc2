// Requests per second over the in-memory USB bus and the CPU time each one costs: identity
// request 91 with its acknowledgement and reply 90 (one output report out, two messages back),
// and a write whose frame spans several output reports. The process CPU time counts the
// reader thread too; the in-memory bus has no wire, so the figures are the tool's own cost.
#include <QElapsedTimer>

#include <ctime>

#include "BenchSupport.h"
#include "link/TransportFactory.h"
#include "session/Session.h"
#include "sim/SimDevice.h"
#include "sim/SimUsbLink.h"
#include "tool/ServiceTool.h"

namespace {

double ProcessCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void RunRequests(benchmark::State& state, const QByteArray& args, quint16 cmd, quint16 reply) {
    corvex::sim::SimDevice device;
    corvex::sim::SimUsbLink usb(device);
    corvex::bench::SilentPrompts prompts;
    corvex::ServiceTool tool(prompts);
    corvex::Session& session = tool.GetSession();
    session.SetConfigurationLoader(nullptr);
    session.SetTransportFactory([&](const QString&) { return usb.CreateTransport(); });
    if (!session.OpenUsbLink()) {
        state.SkipWithError("no link to the simulated unit");
        return;
    }
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        if (!session.Channel().SendRequest(session.Channel().BuildRequest(cmd, args), reply)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    session.CloseLink();
    state.SetItemsProcessed(state.iterations());
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["CPU us/request"] = cpu * 1e6 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_UsbIdentityRequest(benchmark::State& state) { RunRequests(state, {}, 91, 90); }
BENCHMARK(BM_UsbIdentityRequest)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);

// A frame of about 140 bytes (three output reports) that the unit only acknowledges.
void BM_UsbLongWrite(benchmark::State& state) {
    QByteArray name(120, 'N');
    RunRequests(state, name + ',', 156, 0);
}
BENCHMARK(BM_UsbLongWrite)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
