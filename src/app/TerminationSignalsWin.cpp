#include "app/TerminationSignals.h"

#include <QMetaObject>
#include <QPointer>

#include <windows.h>

#include <atomic>

#include "app/TQVServMainF.h"

namespace corvex {

namespace {

QPointer<TQVServMainF> target;
std::atomic<bool> closing{false};
std::atomic<bool> closed{false};

// Runs on a thread of its own; the window is closed on its thread. A console being closed ends
// the process when the handler returns, so that case waits for the window to be gone.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (!closing.exchange(true)) {
        TQVServMainF* window = target.data();
        if (!window) return FALSE;
        QMetaObject::invokeMethod(
            window,
            [window] {
                window->CloseDiscardingEdits();
                closed = true;
            },
            Qt::QueuedConnection);
    }
    if (event == CTRL_CLOSE_EVENT)
        for (int i = 0; i < 40 && !closed; ++i) ::Sleep(100);
    return TRUE;
}

}  // namespace

// A window program has no console unless it was started from one that it shares (a console
// program built for tests): only then do console events reach it.
void TerminationSignals::Install(TQVServMainF* window) {
    target = window;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace corvex
