#include "cli/CliInterrupt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "cli/CliConsole.h"
#include "session/Session.h"

namespace corvex {

namespace {

const QEvent::Type kInterruptEvent = QEvent::Type(QEvent::registerEventType());

// On the session's thread, a child of the session: the first event is posted to it as a plain
// event, never a queued call, which would make Qt adopt the system's handler thread and watch it
// from a thread of its own that outlives main.
class InterruptReceiver : public QObject {
public:
    explicit InterruptReceiver(Session& session);
    ~InterruptReceiver() override;

protected:
    bool event(QEvent* e) override {
        if (e->type() != kInterruptEvent) return QObject::event(e);
        CliInterrupt::FirstInterrupt(session_);
        return true;
    }

private:
    Session& session_;
};

std::atomic<int> eventCount{0};
std::atomic<bool> installed{false};
std::atomic<InterruptReceiver*> target{nullptr};

InterruptReceiver::InterruptReceiver(Session& session) : QObject(&session), session_(session) {}
InterruptReceiver::~InterruptReceiver() { target.store(nullptr); }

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
    InterruptReceiver* receiver = target.load();
    if (eventCount.fetch_add(1) > 0 || !receiver) CliConsole::QuitNow(130);
    QCoreApplication::postEvent(receiver, new QEvent(kInterruptEvent));
    // Closing the console ends the process when the handler returns: give the operation its
    // moment to stop after its request.
    if (event == CTRL_CLOSE_EVENT) ::Sleep(4000);
    return TRUE;
}

}  // namespace

void CliInterrupt::Install(Session& session) {
    if (installed.exchange(true)) return;
    target.store(new InterruptReceiver(session));
    // A parent may have started the program with Ctrl+C ignored; it is ours to handle.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool CliInterrupt::Interrupted() {
    return eventCount.load() > 0;
}

}  // namespace corvex
