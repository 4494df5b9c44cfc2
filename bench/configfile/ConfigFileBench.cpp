// Connecting to a firmware 4.21 / hardware 4.3 unit over a pseudo-terminal until every setting
// and all 500 slots are in the tool: the settings dump beside the group-by-group read it
// replaces (time and frames each way). Applying a 10,000-line configuration file: time and the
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

void FillSlots(sim::SimDevice& device) {
    for (int slot = 1; slot <= sim::SimNumbers::kSlots; ++slot)
        device.Numbers().At(slot) = {"+3598881" + QByteArray::number(10000 + slot), 1, 1, 1, 0, 0, 0, 0, 0};
}

void Connect(benchmark::State& state, bool dump) {
    sim::SimDevice device;  // firmware 4.21, hardware 4.3
    FillSlots(device);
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
void BM_ConnectGroupByGroup(benchmark::State& state) { Connect(state, false); }

// A saved file of a full unit, repeated to 10,000 lines.
void BM_Apply10000Lines(benchmark::State& state) {
    sim::SimDevice device;
    FillSlots(device);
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
    if (!tool.Config().BuildText(&one)) {
        state.SkipWithError("no file");
        return;
    }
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
        const int applied = tool.Config().ApplyText(text);
        const qint64 now = clock.nsecsElapsed();
        widest = qMax(widest, now - last);
        tick.stop();
        if (applied != lines - text.count(QStringLiteral("$$102,"))) {
            state.SkipWithError("lines not applied");
            break;
        }
    }
    state.counters["lines"] = lines;
    state.counters["longest_block_ms"] = double(widest) / 1e6;
    session.CloseLink();
}

BENCHMARK(BM_ConnectWithDump)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectGroupByGroup)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Apply10000Lines)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
