// Round trip of one request against corvex-sim over a pseudo-terminal, beside the raw round trip
// of a plain write/echo between two processes over a pseudo-terminal, and CRC throughput.
#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "link/Frame.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace {

class SilentPrompts : public corvex::Prompts {
public:
    bool Confirm(const QString&) override { return true; }
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
};

bool ReadExactly(int fd, char* buf, size_t want) {
    size_t got = 0;
    while (got < want) {
        const ssize_t r = ::read(fd, buf + got, want - got);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// A child process echoes every byte it reads on the slave side; the parent writes a line the
// size of a request to the master and waits until it is back.
void BM_RawPtyEcho(benchmark::State& state) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    const std::string slavePath = ::ptsname(master);
    const pid_t child = ::fork();
    if (child == 0) {
        const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        (void)!::write(slave, "R", 1);
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(slave, buf, sizeof buf);
            if (n <= 0) _exit(0);
            (void)!::write(slave, buf, size_t(n));
        }
    }
    char ready;
    ReadExactly(master, &ready, 1);
    const QByteArray line = corvex::AppendCrc("$$91,2,") + "\r\n";
    std::vector<char> back(size_t(line.size()));
    for (auto _ : state) {
        (void)!::write(master, line.constData(), size_t(line.size()));
        if (!ReadExactly(master, back.data(), back.size())) {
            state.SkipWithError("echo lost");
            break;
        }
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    ::close(master);
}
BENCHMARK(BM_RawPtyEcho)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    SilentPrompts prompts;
    corvex::Session session(prompts);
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
