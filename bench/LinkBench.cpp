// Round trip of one request against corvex-sim over a pseudo-terminal, beside the raw round trip
// of a plain write/echo between two processes over a pseudo-terminal, and CRC throughput.
#include <QProcess>

#include "BenchSupport.h"
#include "PtyEcho.h"
#include "link/Frame.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace {

BENCHMARK(corvex::bench::RawPtyEchoTwoProcesses)->UseRealTime()->Unit(benchmark::kMicrosecond);

// SendRequest of one frame until its acknowledgement, through the real serial transport, the
// channel and the dispatcher, against corvex-sim in its own process.
void BM_RequestRoundTrip(benchmark::State& state) {
    QProcess sim;
    sim.start(QStringLiteral(CORVEX_SIM_PATH), {QStringLiteral("--pty")});
    if (!sim.waitForReadyRead(10000)) {
        state.SkipWithError("corvex-sim did not start");
        return;
    }
    const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();
    corvex::bench::SilentPrompts prompts;
    corvex::ServiceTool sessionTool(prompts);
    corvex::Session& session = sessionTool.GetSession();
    if (!session.OpenComLink(port)) {
        state.SkipWithError("no link");
        return;
    }
    auto& channel = session.Channel();
    for (auto _ : state) {
        if (!channel.SendRequest(channel.BuildRequest(41))) {
            state.SkipWithError("request failed");
            break;
        }
    }
    session.CloseLink();
    sim.terminate();
    sim.waitForFinished(3000);
}
BENCHMARK(BM_RequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LineCrc16(benchmark::State& state) {
    QByteArray data(int(state.range(0)), 'x');
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 31 + 7);
    for (auto _ : state) benchmark::DoNotOptimize(corvex::LineCrc16(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_LineCrc16)->Arg(64)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
