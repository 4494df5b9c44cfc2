// The serial path of a whole corvex-cli process against the simulated unit on a pseudo-terminal
// paced at 115200 baud (10 bits a byte, both directions): a 256 KiB firmware update, the
// download of 20,000 events and the save of a configuration with all 500 numbers. Each runs with the Linux corvex-cli and, when CORVEX_WINE_CLI names
// corvex-cli.exe, with the Windows program under Wine, which reaches the unit as a COM port of
// its prefix (a link in WINEPREFIX/dosdevices to the pseudo-terminal). The time is taken on the
// unit's side, so the start of the process and of Wine are not part of it: from the firmware
// announcement to the last block, from the first event page to the last, from the unit's first
// answer to its last in the save. "vs_line" is that time
// over the time the paced line needs for the bytes carried meanwhile; 1.0 = no idle time added.
#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "sim/FirmwarePack.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimFirmware.h"

namespace {

using namespace corvex;

constexpr int kBaud = 115200;
constexpr int kImageSize = 256 * 1024;
constexpr int kEvents = 20000;
const QString kKey = QStringLiteral("23,5,190,77,130,9,250,61,18,144,3,99");
const QByteArray kConstant = "Bnch7Xq";
const QString kComPort = QStringLiteral("COM9");

struct Program {
    QString name;
    QString program;
    QStringList prefix;  // before the tool's own arguments (wine, the .exe)
    bool windows = false;
};

// The unit's port as this program names it: the pseudo-terminal itself, or the COM port that
// a link in the Wine prefix makes of it.
bool PortFor(const Program& p, sim::PtySimHost& host, QString* port, QString* error) {
    if (!p.windows) {
        *port = host.SlavePath();
        return true;
    }
    const QString prefix = qEnvironmentVariable("WINEPREFIX", QDir::homePath() + QStringLiteral("/.wine"));
    const QString link = prefix + QStringLiteral("/dosdevices/") + kComPort.toLower();
    QFile::remove(link);
    if (!host.CreateLink(link, error)) return false;
    *port = kComPort;
    return true;
}

// The unit paced as the line, reachable by the program; false (the benchmark skipped) if not.
bool StartPaced(benchmark::State& state, const Program& p, sim::PtySimHost& host, QString* port) {
    if (!bench::StartPaced(host, kBaud, state)) return false;
    QString error;
    if (PortFor(p, host, port, &error)) return true;
    state.SkipWithError(qPrintable(error));
    return false;
}

// The time measured, the line time of the bytes carried at kBaud, and the one beside the other.
void SetLineCounters(benchmark::State& state, const char* name, double seconds, qint64 bytes) {
    const double line = double(bytes) * 10 / kBaud;
    state.counters[name] = seconds;
    state.counters["line_s"] = line;
    state.counters["vs_line"] = seconds / line;
}

// A file of this machine as the program names it (drive Z: under Wine).
QString HostPath(const Program& p, QString path) {
    return p.windows ? QStringLiteral("Z:") + path.replace(QLatin1Char('/'), QLatin1Char('\\')) : path;
}

// Runs the program to its end while this thread serves the unit. False with the output when it
// failed.
bool RunTool(const Program& p, const QStringList& args, QString* failure) {
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    proc.start(p.program, p.prefix + args);
    loop.exec();
    if (proc.state() != QProcess::NotRunning) {
        proc.kill();
        proc.waitForFinished();
        *failure = QStringLiteral("did not end within 10 minutes");
        return false;
    }
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        *failure = QStringLiteral("exit %1: %2").arg(proc.exitCode()).arg(QString::fromUtf8(proc.readAll().right(600)));
        return false;
    }
    return true;
}

void Firmware(benchmark::State& state, const Program& p) {
    QTemporaryDir dir;
    const QString dat = dir.filePath(QStringLiteral("bench.dat"));
    {
        QFile f(dat);
        f.open(QIODevice::WriteOnly);
        f.write(sim::FirmwarePack::Dat(sim::FirmwarePack::MakeImage("4.30", kImageSize),
                                       sim::FirmwarePack::ParseKey(kKey), kConstant, nullptr));
    }
    sim::SimDevice device;
    device.Options().firmwareUpdate.positionKey = sim::FirmwarePack::ParseKey(kKey);
    sim::PtySimHost host(device);
    QString port;
    if (!StartPaced(state, p, host, &port)) return;
    QElapsedTimer transfer;
    double seconds = 0;
    qint64 bytes = 0;
    QObject::connect(&device.Firmware(), &sim::SimFirmware::transferAnnounced, &host, [&](int frameBytes) {
        host.ResetCounters(frameBytes, 0);
        transfer.start();
    });
    QObject::connect(&device.Firmware(), &sim::SimFirmware::transferEnded, &host, [&](const QString&) {
        seconds = double(transfer.nsecsElapsed()) / 1e9;
        bytes = host.BytesIn() + host.BytesOut();
    });
    const QString hostDat = HostPath(p, dat);
    for (auto _ : state) {
        seconds = 0;
        QString failure;
        if (!RunTool(p, {QStringLiteral("--port"), port, QStringLiteral("firmware"), hostDat, QStringLiteral("--yes"),
                         QStringLiteral("--fw-key"), kKey, QStringLiteral("--fw-password-constant"), QString::fromLatin1(kConstant)},
                     &failure) ||
            seconds == 0 || device.Firmware().GetStatus().state != sim::SimFirmware::State::Verified) {
            state.SkipWithError(qPrintable(QStringLiteral("update failed: ") + failure));
            return;
        }
        state.SetIterationTime(seconds);
    }
    SetLineCounters(state, "transfer_s", seconds, bytes);
}

void Events(benchmark::State& state, const Program& p) {
    sim::SimDevice device;
    device.Options().eventCount = kEvents;
    sim::PtySimHost host(device);
    QString port;
    if (!StartPaced(state, p, host, &port)) return;
    // Event pages are replies 470; the last one names no next place (-1).
    QElapsedTimer download;
    double seconds = 0;
    qint64 lineBytes = 0;
    int pages = 0;
    // What the unit sends at once may hold several lines (an acknowledgement and the page).
    QObject::connect(&device, &sim::SimDevice::send, &host, [&](const QByteArray& bytes) {
        for (const QByteArray& line : bytes.split('\n')) {
            if (!line.startsWith("$$470,")) continue;
            if (pages++ == 0) {
                download.start();
                host.ResetCounters(0, 0);
            }
            if (line.split(',').value(2) == "-1") {
                seconds = double(download.nsecsElapsed()) / 1e9;
                lineBytes = host.BytesIn() + host.BytesOut();
            }
        }
    });
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("events.csv"));
    const QString hostOut = HostPath(p, out);
    for (auto _ : state) {
        seconds = 0;
        pages = 0;
        QString failure;
        if (!RunTool(p, {QStringLiteral("--port"), port, QStringLiteral("events"), QStringLiteral("--out"), hostOut}, &failure) ||
            seconds == 0) {
            state.SkipWithError(qPrintable(QStringLiteral("download failed: ") + failure));
            return;
        }
        state.SetIterationTime(seconds);
    }
    SetLineCounters(state, "download_s", seconds, lineBytes);
    state.counters["pages"] = pages;
}

void SaveConfig(benchmark::State& state, const Program& p) {
    sim::SimOptions options;
    options.filledSlots = 500;
    sim::SimDevice device(options);
    sim::PtySimHost host(device);
    QString port;
    if (!StartPaced(state, p, host, &port)) return;
    QElapsedTimer save;
    double seconds = 0;
    qint64 lineBytes = 0;
    QObject::connect(&device, &sim::SimDevice::send, &host, [&](const QByteArray&) {
        if (!save.isValid()) {
            save.start();
            host.ResetCounters(0, 0);
        }
        seconds = double(save.nsecsElapsed()) / 1e9;
        lineBytes = host.BytesIn() + host.BytesOut();
    });
    QTemporaryDir dir;
    const QString hostOut = HostPath(p, dir.filePath(QStringLiteral("unit.txt")));
    for (auto _ : state) {
        save.invalidate();
        seconds = 0;
        QString failure;
        if (!RunTool(p, {QStringLiteral("--port"), port, QStringLiteral("save-config"), hostOut}, &failure) || seconds == 0) {
            state.SkipWithError(qPrintable(QStringLiteral("save failed: ") + failure));
            return;
        }
        state.SetIterationTime(seconds);
    }
    SetLineCounters(state, "save_s", seconds, lineBytes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<Program> programs{{QStringLiteral("Linux"), QStringLiteral(CORVEX_CLI_PATH), {}, false}};
    const QString exe = qEnvironmentVariable("CORVEX_WINE_CLI");
    if (!exe.isEmpty())
        programs.append({QStringLiteral("Wine"), QStringLiteral("wine"), {exe}, true});
    for (const Program& p : programs) {
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("BM_Firmware256KiB_Paced115200/") + p.name),
                                     [p](benchmark::State& s) { Firmware(s, p); })
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("BM_Events20k_Paced115200/") + p.name),
                                     [p](benchmark::State& s) { Events(s, p); })
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("BM_SaveConfig500Numbers_Paced115200/") + p.name),
                                     [p](benchmark::State& s) { SaveConfig(s, p); })
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
