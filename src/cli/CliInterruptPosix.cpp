#include "cli/CliInterrupt.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>

#include "session/Session.h"

namespace corvex {

namespace {

int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalCount = 0;

void OnSignal(int) {
    signalCount = signalCount + 1;  // a compound assignment to a volatile is deprecated in C++20
    if (signalCount > 1) std::_Exit(130);
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

// The handler only writes a byte; the event loop reads it and acts on the session's thread.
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
        FirstInterrupt(session);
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

bool CliInterrupt::Interrupted() {
    return signalCount > 0;
}

}  // namespace corvex
