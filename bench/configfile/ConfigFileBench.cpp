// Connecting to a firmware 4.21 / hardware 4.3 unit over a pseudo-terminal until every setting
// and all 500 slots are in the tool: the settings dump beside the group-by-group read it
// replaces (time and frames each way), and the dump paced at 115200 baud against the line time
// of its frames ("vs_line"). Applying a 10,000-line configuration file: time and the
// longest stretch the event loop was kept from running.
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "configfile/ConfigFile.h"
#include "numbers/NumbersMT.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimNumbers.h"
#include "sim/SimTransport.h"
#include "tool/ServiceTool.h"

namespace {

using namespace corvex;

// Firmware 4.21, hardware 4.3, every number slot in use.
sim::SimOptions FullUnit() {
    sim::SimOptions o;
    o.filledSlots = sim::SimNumbers::kSlots;
    return o;
}

void Connect(benchmark::State& state, bool dump) {
    sim::SimDevice device(FullUnit());  // firmware 4.21, hardware 4.3
    sim::PtySimHost host(device);
    QString error;
    if (!host.Start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 linesFromUnit = 0;
    QObject::connect(&device, &sim::SimDevice::send,
                     [&linesFromUnit](const QByteArray& bytes) { linesFromUnit += bytes.count("\r\n"); });
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    // Without the dump reader the settings are read group by group, as before the dump.
    if (!dump) tool.Settings().SetSettingsDumpReader({});
    Session& session = tool.GetSession();
    device.ClearReceived();
    for (auto _ : state) {
        if (!session.OpenComLink(host.SlavePath())) {
            state.SkipWithError("no link");
            break;
        }
        const NumbersMT& table = tool.Numbers().Model();
        if (table.Count() != 500 || table.At(499).number.isEmpty()) {
            state.SkipWithError("not every slot was read");
            break;
        }
        session.CloseLink();
    }
    const double n = double(state.iterations());
    state.counters["frames_to_unit"] = double(device.Received().size()) / n;
    state.counters["frames_from_unit"] = double(linesFromUnit) / n;
}

void BM_ConnectWithDump(benchmark::State& state) { Connect(state, true); }

// The same connect with the line paced at 115200 baud both ways: "vs_line" is the connect time
// over the time the line needs to carry every frame of it in both directions; 1.0 means the
// tool adds no idle time of its own.
void BM_ConnectWithDump_Pty115200(benchmark::State& state) {
    constexpr int kBaud = 115200;
    sim::SimDevice device(FullUnit());  // firmware 4.21, hardware 4.3
    sim::PtySimHost host(device);
    if (!bench::StartPaced(host, kBaud, state)) return;
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    double connectSeconds = 0, lineSeconds = 0;
    for (auto _ : state) {
        host.ResetCounters();
        QElapsedTimer clock;
        clock.start();
        const bool linked = session.OpenComLink(host.SlavePath());
        const double seconds = clock.nsecsElapsed() / 1e9;
        const NumbersMT& table = tool.Numbers().Model();
        if (!linked || table.Count() != 500 || table.At(499).number.isEmpty()) {
            state.SkipWithError("not every slot was read");
            break;
        }
        connectSeconds += seconds;
        lineSeconds += double(host.BytesIn() + host.BytesOut()) * 10 / kBaud;
        state.SetIterationTime(seconds);
        session.CloseLink();
    }
    if (state.iterations() == 0 || lineSeconds == 0) return;
    state.counters["connect_s"] = connectSeconds / double(state.iterations());
    state.counters["line_s"] = lineSeconds / double(state.iterations());
    state.counters["vs_line"] = connectSeconds / lineSeconds;
}
void BM_ConnectGroupByGroup(benchmark::State& state) { Connect(state, false); }

// A saved file of a full unit, repeated to 10,000 lines.
void BM_Apply10000Lines(benchmark::State& state) {
    sim::SimDevice device(FullUnit());
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    session.SetTransportFactory([&device](const QString& name) -> std::unique_ptr<Transport> {
        return std::make_unique<sim::SimTransport>(device, name);
    });
    if (!session.OpenComLink(QStringLiteral("SIM"))) {
        state.SkipWithError("no link");
        return;
    }
    QByteArray one;
    tool.Config().BuildText(&one);
    const QList<QByteArray> fileLines = one.split('\n');
    QString text;
    int lines = 0;
    while (lines < 10000)
        for (const QByteArray& l : fileLines) {
            if (lines == 10000) break;
            if (l.trimmed().isEmpty()) continue;
            text += QString::fromLatin1(l) + QLatin1Char('\n');
            ++lines;
        }

    // A timer that wants to run every millisecond; the widest gap between its runs is how long
    // the window could not react.
    QElapsedTimer clock;
    qint64 last = 0, widest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        widest = qMax(widest, now - last);
        last = now;
    });
    for (auto _ : state) {
        clock.start();
        last = 0;
        tick.start();
        ConfigFile::LoadOptions options;
        options.withName = true;
        const int applied = tool.Config().ApplyText(text, options).applied;
        const qint64 now = clock.nsecsElapsed();
        widest = qMax(widest, now - last);
        tick.stop();
        if (applied != lines - text.count(QStringLiteral("// Corvex"))) {
            state.SkipWithError("lines not applied");
            break;
        }
    }
    state.counters["lines"] = lines;
    state.counters["longest_block_ms"] = double(widest) / 1e6;
    session.CloseLink();
}

BENCHMARK(BM_ConnectWithDump)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectWithDump_Pty115200)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_ConnectGroupByGroup)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apply10000Lines)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
