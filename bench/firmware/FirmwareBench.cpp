// Firmware update of a 256 KiB image through the real serial code against the simulated unit
// on a pseudo-terminal, the line paced at 115200 baud (10 bits a byte) in both directions. The
// figure to watch is "vs_line": the transfer time over the time the paced line needs to carry
// every frame of the transfer, both directions; 1.0 means the tool adds no idle time of its
// own. Two more cases run the same update unpaced, against the in-process unit and against the
// unit on the in-memory USB bus (HIDComm, its reader thread and the report framing, after the
// switch into the loader and the reconnect): blocks per second and CPU time per block.
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

#include "firmware/FirmwareUpdate.h"
#include "session/Session.h"
#include "sim/FirmwarePack.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimFirmware.h"
#include "sim/SimTransport.h"
#include "sim/SimUsbLink.h"
#include "link/TransportFactory.h"
#include "tool/ServiceTool.h"

namespace {

using namespace corvex;

constexpr int kImageSize = 256 * 1024;
constexpr int kBaud = 115200;
const QString kKey = QStringLiteral("23,5,190,77,130,9,250,61,18,144,3,99");
const QByteArray kConstant = "Bnch7Xq";

FirmwareSettings BenchSettings() {
    FirmwareSettings s;
    s.key = FirmwareSettings::ParseKey(kKey, nullptr);
    s.passwordConstant = kConstant;
    return s;
}

QString WriteDat(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("bench.dat"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(sim::FirmwarePack::Dat(sim::FirmwarePack::MakeImage("4.30", kImageSize),
                                   sim::FirmwarePack::ParseKey(kKey), kConstant, nullptr));
    return path;
}

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_FirmwareUpdate256KiB_Pty115200(benchmark::State& state) {
    QTemporaryDir dir;
    const QString dat = WriteDat(dir);
    sim::SimDevice device;
    device.Options().firmwareUpdate.positionKey = sim::FirmwarePack::ParseKey(kKey);
    sim::PtySimHost host(device);
    if (!bench::StartPaced(host, kBaud, state)) return;
    QObject::connect(&device.Firmware(), &sim::SimFirmware::transferAnnounced, &host,
                     [&host](int frameBytes) { host.ResetCounters(frameBytes, 0); });
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    session.SetConfigurationLoader(nullptr);
    FirmwareUpdate& update = tool.Firmware();
    update.SetSettings(BenchSettings());
    QElapsedTimer transfer;
    // The transfer ends when every block is acknowledged; the unit naming its new version
    // afterwards is not part of it.
    double seconds = 0;
    qint64 bytes = 0;
    QObject::connect(&update, &FirmwareUpdate::phaseChanged, &update, [&](FirmwareUpdate::Phase p) {
        if (p == FirmwareUpdate::Phase::Announcing) transfer.start();
        if (p == FirmwareUpdate::Phase::Verifying) {
            seconds = transfer.nsecsElapsed() / 1e9;
            bytes = host.BytesIn() + host.BytesOut();
        }
    });
    double transferSeconds = 0, lineSeconds = 0;
    qint64 frameBytes = 0;
    int blocks = 0;
    for (auto _ : state) {
        device.Options().bootloader = false;
        if (!session.OpenComLink(host.SlavePath())) {
            state.SkipWithError("no link to the simulated unit");
            break;
        }
        const FirmwareUpdate::Result r = update.Run([&dat] { return dat; });
        session.CloseLink();
        if (r.outcome != FirmwareUpdate::Outcome::Done ||
            device.Firmware().GetStatus().state != sim::SimFirmware::State::Verified) {
            state.SkipWithError(qPrintable(QStringLiteral("update failed: ") + r.message));
            break;
        }
        transferSeconds += seconds;
        frameBytes += bytes;
        lineSeconds += double(bytes) * 10 / kBaud;
        blocks += r.blocksServed;
        state.SetIterationTime(seconds);
    }
    if (state.iterations() == 0 || lineSeconds == 0) return;
    state.counters["transfer_s"] = transferSeconds / double(state.iterations());
    state.counters["line_s"] = lineSeconds / double(state.iterations());
    state.counters["vs_line"] = transferSeconds / lineSeconds;
    state.counters["frame_bytes"] = double(frameBytes) / double(state.iterations());
    state.counters["blocks"] = double(blocks) / double(state.iterations());
}
BENCHMARK(BM_FirmwareUpdate256KiB_Pty115200)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_FirmwareUpdate256KiB_InProcess(benchmark::State& state) {
    QTemporaryDir dir;
    const QString dat = WriteDat(dir);
    sim::SimDevice device;
    device.Options().bootloader = true;  // the loader's 2048-byte blocks, as after a USB switch
    device.Options().firmwareUpdate.positionKey = sim::FirmwarePack::ParseKey(kKey);
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    session.SetConfigurationLoader(nullptr);
    session.SetTransportFactory([&device](const QString& name) -> std::unique_ptr<Transport> {
        return std::make_unique<sim::SimTransport>(device, name);
    });
    FirmwareUpdate& update = tool.Firmware();
    update.SetSettings(BenchSettings());
    int blocks = 0;
    double cpu = 0;
    for (auto _ : state) {
        device.Options().bootloader = true;
        if (!session.OpenComLink(QStringLiteral("SIM"))) {
            state.SkipWithError("no link to the in-process unit");
            break;
        }
        const double cpuBefore = CpuSeconds();
        const FirmwareUpdate::Result r = update.Run([&dat] { return dat; });
        cpu += CpuSeconds() - cpuBefore;
        session.CloseLink();
        if (r.outcome != FirmwareUpdate::Outcome::Done) {
            state.SkipWithError(qPrintable(QStringLiteral("update failed: ") + r.message));
            break;
        }
        blocks += r.blocksServed;
    }
    state.counters["blocks/s"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsRate);
    if (blocks > 0) state.counters["cpu_us/block"] = cpu * 1e6 / blocks;
}
BENCHMARK(BM_FirmwareUpdate256KiB_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Timed from the announcement to the unit's acknowledgement of the last block; the loader
// switch and the reconnect before it are left out of both figures.
void BM_FirmwareUpdate256KiB_Usb(benchmark::State& state) {
    QTemporaryDir dir;
    const QString dat = WriteDat(dir);
    sim::SimDevice device;
    device.Options().firmwareUpdate.positionKey = sim::FirmwarePack::ParseKey(kKey);
    device.Options().firmwareUpdate.restartDownMs = 10;
    sim::SimUsbLink usb(device);
    bench::SilentPrompts prompts;
    ServiceTool tool(prompts);
    Session& session = tool.GetSession();
    session.SetConfigurationLoader(nullptr);
    session.SetUsbPollIntervalMs(10);
    session.SetTransportFactory([&usb](const QString&) { return usb.CreateTransport(); });
    FirmwareUpdate& update = tool.Firmware();
    update.SetSettings(BenchSettings());
    QElapsedTimer transfer;
    double cpuAtAnnouncement = 0;
    QObject::connect(&update, &FirmwareUpdate::phaseChanged, &update, [&](FirmwareUpdate::Phase p) {
        if (p != FirmwareUpdate::Phase::Announcing) return;
        cpuAtAnnouncement = CpuSeconds();
        transfer.start();
    });
    int blocks = 0;
    double cpu = 0, seconds = 0;
    for (auto _ : state) {
        device.Options().bootloader = false;
        device.Options().firmware = 4.21;
        if (!session.OpenUsbLink()) {
            state.SkipWithError("no USB link to the in-process unit");
            break;
        }
        const FirmwareUpdate::Result r = update.Run([&dat] { return dat; });
        const double elapsed = transfer.nsecsElapsed() / 1e9;
        cpu += CpuSeconds() - cpuAtAnnouncement;
        session.CloseLink();
        if (r.outcome != FirmwareUpdate::Outcome::Done || device.Firmware().GetStatus().loaderSwitches == 0 ||
            device.Firmware().GetStatus().state != sim::SimFirmware::State::Verified) {
            state.SkipWithError(qPrintable(QStringLiteral("update failed: ") + r.message));
            break;
        }
        blocks += r.blocksServed;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    if (blocks == 0 || seconds == 0) return;
    state.counters["blocks/s"] = double(blocks) / seconds;
    state.counters["cpu_us/block"] = cpu * 1e6 / blocks;
    state.counters["blocks"] = double(blocks) / double(state.iterations());
}
BENCHMARK(BM_FirmwareUpdate256KiB_Usb)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return corvex::bench::RunBenchmarks(argc, argv);
}
