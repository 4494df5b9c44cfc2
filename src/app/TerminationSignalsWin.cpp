#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <windows.h>

#include <atomic>

#include "app/TQVServMainF.h"

namespace corvex {

namespace {

const QEvent::Type kCloseEvent = QEvent::Type(QEvent::registerEventType());

// A child of the window, on its thread: the handler posts it a plain event, never a queued call,
// which would make Qt adopt the system's handler thread and watch it from a thread of its own
// that outlives main.
class CloseReceiver : public QObject {
public:
    explicit CloseReceiver(TQVServMainF* window) : QObject(window), window_(window) {}

protected:
    bool event(QEvent* e) override;

private:
    TQVServMainF* window_;
};

QPointer<CloseReceiver> target;
std::atomic<bool> closing{false};
std::atomic<bool> closed{false};

bool CloseReceiver::event(QEvent* e) {
    if (e->type() != kCloseEvent) return QObject::event(e);
    window_->CloseDiscardingEdits();
    closed = true;
    return true;
}

// Runs on a thread of its own; the window is closed on its thread. A console being closed ends
// the process when the handler returns, so that case waits for the window to be gone.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (!closing.exchange(true)) {
        CloseReceiver* receiver = target.data();
        if (!receiver) return FALSE;
        QCoreApplication::postEvent(receiver, new QEvent(kCloseEvent));
    }
    if (event == CTRL_CLOSE_EVENT)
        for (int i = 0; i < 40 && !closed; ++i) ::Sleep(100);
    return TRUE;
}

}  // namespace

// A window program has no console unless it was started from one that it shares (a console
// program built for tests): only then do console events reach it.
void TerminationSignals::Install(TQVServMainF* window) {
    target = new CloseReceiver(window);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace corvex
