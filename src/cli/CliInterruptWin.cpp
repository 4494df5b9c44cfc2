#include "cli/CliInterrupt.h"

#include <QMetaObject>

#include <windows.h>

#include <atomic>

#include "cli/CliConsole.h"
#include "session/Session.h"

namespace corvex {

namespace {

std::atomic<int> eventCount{0};
std::atomic<bool> installed{false};
std::atomic<Session*> target{nullptr};

// Runs on a thread the system starts for the event: the first one is handed to the session's
// thread, a second quits at once.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            break;
        default:
            return FALSE;
    }
    Session* session = target.load();
    if (eventCount.fetch_add(1) > 0 || !session) CliConsole::QuitNow(130);
    QMetaObject::invokeMethod(
        session, [session] { CliInterrupt::FirstInterrupt(*session); }, Qt::QueuedConnection);
    // Closing the console ends the process when the handler returns: give the operation its
    // moment to stop after its request.
    if (event == CTRL_CLOSE_EVENT) ::Sleep(4000);
    return TRUE;
}

}  // namespace

void CliInterrupt::Install(Session& session) {
    if (installed.exchange(true)) return;
    target.store(&session);
    // A parent may have started the program with Ctrl+C ignored; it is ours to handle.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool CliInterrupt::Interrupted() {
    return eventCount.load() > 0;
}

}  // namespace corvex
