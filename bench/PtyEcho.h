#pragma once

// The raw pseudo-terminal echo that the tool's serial figures are compared with.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace corvex::bench {

inline bool ReadLine(int fd, char* buf, size_t cap, size_t* len) {
    size_t n = 0;
    while (n < cap) {
        const ssize_t r = ::read(fd, buf + n, cap - n);
        if (r <= 0) return false;
        n += size_t(r);
        if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n') {
            *len = n;
            return true;
        }
    }
    return false;
}

// The child plays a device that answers instantly: every line read on the slave side goes
// straight back. The parent writes a line of a request's size and waits for it.
inline void RawPtyEchoTwoProcesses(benchmark::State& state) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string slavePath = ::ptsname(master);
    const pid_t child = ::fork();
    if (child == 0) {
        const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        (void)!::write(slave, "ready\r\n", 7);
        char buf[512];
        size_t len = 0;
        while (ReadLine(slave, buf, sizeof buf, &len))
            if (::write(slave, buf, len) != ssize_t(len)) break;
        _exit(0);
    }
    char buf[512];
    size_t len = 0;
    if (child < 0 || !ReadLine(master, buf, sizeof buf, &len)) {
        state.SkipWithError("echo process did not start");
        return;
    }
    static const char kLine[] = "$$154,4711,123,*40613\r\n";
    const size_t lineLen = std::strlen(kLine);
    for (auto _ : state) {
        if (::write(master, kLine, lineLen) != ssize_t(lineLen) || !ReadLine(master, buf, sizeof buf, &len)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::kill(child, SIGTERM);
    ::close(master);
    ::waitpid(child, nullptr, 0);
    state.SetItemsProcessed(state.iterations());
    state.counters["round trips/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace corvex::bench
