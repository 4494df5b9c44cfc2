/*
 * Turns SIGTERM and SIGINT into a call of the window's CloseDiscardingEdits on the event loop. The
 * handler writes one byte into a socket pair, and a QSocketNotifier on the other end wakes the
 * loop to do the closing.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include "app/TQVServMainF.h"

namespace corvex {

namespace {

// The handler only writes a byte, which the event loop picks up.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void TerminationSignals::Install(TQVServMainF* window) {
    // Without the pair no handler is set, and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        // Only the first signal acts; later bytes stay unread.
        notifier->setEnabled(false);
        window->CloseDiscardingEdits();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace corvex
