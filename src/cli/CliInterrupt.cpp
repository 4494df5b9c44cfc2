#include "cli/CliInterrupt.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "cli/CliCommand.h"
#include "session/Operation.h"
#include "session/Session.h"

namespace corvex {

namespace {

int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalCount = 0;
// Set per thread: the run over many units has its own, and so may each unit's command.
thread_local std::function<void()> fallback;

void OnSignal(int) {
    signalCount = signalCount + 1;  // a compound assignment to a volatile is deprecated in C++20
    if (signalCount > 1) std::_Exit(130);
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

void CliInterrupt::Install(Session& session) {
    if (pipeFds[0] >= 0) return;
    if (::pipe(pipeFds) != 0) return;
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, &session);
    QObject::connect(notifier, &QSocketNotifier::activated, &session, [&session] {
        char buffer[16];
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        if (Operation* op = session.CurrentOperation()) {
            CliErr(QStringLiteral("stopping %1 after the current request (Ctrl+C again quits at once)").arg(op->Name()));
            op->Cancel();
            return;
        }
        RunFallback();
        std::fflush(stdout);
        std::_Exit(130);
    });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A parent that had them blocked passes its mask on through exec.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
}

void CliInterrupt::SetFallback(std::function<void()> handler) { fallback = std::move(handler); }

bool CliInterrupt::RunFallback() {
    if (!fallback) return false;
    const std::function<void()> handler = std::move(fallback);
    fallback = {};
    handler();
    return true;
}

bool CliInterrupt::Interrupted() { return signalCount > 0; }

}  // namespace corvex
