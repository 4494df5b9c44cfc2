// "Read all" of 500 phone slots one by one (firmware 2.12, hardware 2.2: slots 1-5 by their own
// commands, 6-500 by index) through the real serial code against the simulated unit served on
// a pseudo-terminal in this process; and, for scale, a raw line write/echo round trip over a
// pseudo-terminal, between this process and a child process and within this process.
#include "BenchSupport.h"
#include "PtyEcho.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cstring>
#include <memory>

#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimNumbers.h"

namespace {

void BM_ReadAllNumbersOverPty(benchmark::State& state) {
    corvex::sim::SimOptions options;
    options.firmware = 2.12;
    options.hardware = 2.2;
    corvex::sim::SimDevice device(options);
    for (int slot = 1; slot <= corvex::sim::SimNumbers::kSlots; slot += 7)
        device.Numbers().At(slot).number = "+35988" + QByteArray::number(100000 + slot);
    corvex::sim::PtySimHost host(device);
    QString error;
    if (!host.Start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    corvex::bench::SilentPrompts prompts;
    corvex::ServiceTool sessionTool(prompts);
    corvex::Session& session = sessionTool.GetSession();
    session.SetConfigurationLoader(nullptr);
    if (!session.OpenComLink(host.SlavePath())) {
        state.SkipWithError("no link to the simulated unit");
        return;
    }
    for (auto _ : state) {
        if (!sessionTool.Numbers().ReadAll() || sessionTool.Numbers().Model().Count() != 500) {
            state.SkipWithError("read all failed");
            break;
        }
    }
    session.CloseLink();
    state.SetItemsProcessed(state.iterations() * corvex::sim::SimNumbers::kSlots);
    state.counters["requests/s"] = benchmark::Counter(
        double(state.iterations()) * corvex::sim::SimNumbers::kSlots, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAllNumbersOverPty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK(corvex::bench::RawPtyEchoTwoProcesses)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same line written on the tool's side, read and written back on the device's side, read
// again on the tool's side, all in this process: the topology of the read-all figure above.
void BM_RawPtyEchoInProcess(benchmark::State& state) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    static const char kLine[] = "$$154,4711,123,*40613\r\n";
    const size_t lineLen = std::strlen(kLine);
    char buf[512];
    size_t len = 0;
    for (auto _ : state) {
        if (::write(slave, kLine, lineLen) != ssize_t(lineLen) || !corvex::bench::ReadLine(master, buf, sizeof buf, &len) ||
            ::write(master, buf, len) != ssize_t(len) || !corvex::bench::ReadLine(slave, buf, sizeof buf, &len)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(slave);
    ::close(master);
    state.SetItemsProcessed(state.iterations());
    state.counters["round trips/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawPtyEchoInProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return corvex::bench::RunBenchmarks(argc, argv); }
